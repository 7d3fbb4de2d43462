// kestrova-bench: runs compiled SH-4 workloads through the real emulation thread on a
// headless machine and reports millions of SH-4 instructions per second, and for the
// unmapped-access flood the debug lines per second it sustains.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cpu/cpu_state.h"
#include "cpu/decode.h"
#include "machine/debug_points.h"
#include "machine/memory.h"
#include "machine/registers.h"
#include "machine/run_loop.h"
#include "platform/platform.h"
#include "services/message_output.h"
#include "services/settings.h"
#include "tests/sh4/program.h"

extern "C" {
uint32_t ProgramResults[PROGRAM_RESULT_WORDS];
#include "bench_hosts.inc"
}

namespace {

enum class WorkloadKind { Instructions, DebugLines };

struct Workload {
  const char* Name;
  const char* Binary;
  WorkloadKind Kind;
  uint32_t (*Host)();  // the same source built for the host, or null
};

// Generated from the kestrova_bench_workload lines of bench/CMakeLists.txt.
const Workload Workloads[] = {
#include "bench_workloads.inc"
};

constexpr uint32_t LoadAddress = 0x8C010000;

// Unmapped-access reports seen in the debug list.
std::atomic<uint64_t> LinesSeen{0};
void CountLine(const char* line) {
  if (!std::strncmp(line, "UMA:", 4)) LinesSeen.fetch_add(1, std::memory_order_relaxed);
}

struct Measurement {
  uint64_t Runs = 0;
  uint64_t Steps = 0;
  uint64_t Lines = 0;
  double Seconds = 0;
  double BestMips = 0;  // of the fastest single run, the least disturbed by other load
  uint32_t Result = 0;
  bool Consistent = true;
};

bool SetUpMachine(const std::string& directory) {
  PlatformMarkGuiThread();
  HeadlessSetMessageBoxesWait(false);
  HeadlessScriptMessageBoxAnswers({});
  SetProgramDirectory(directory.c_str());
  BuildDecodeTables();
  if (!AllocateMachineMemory()) return false;
  BindRegisterCells();
  PlatformCreateStatusBar();
  PlatformDebugListSetOpen(true);
  PlatformDebugListSetEcho(CountLine);
  return true;
}

// One run from a fresh load: true when the program reached the program-exit address.
bool RunOnce(const std::vector<uint8_t>& program, Measurement& m) {
  ClearMachineMemory();
  ResetMachine();
  PlatformDebugListClear();
  ResetDebugLineCount();
  std::memcpy(RegionPointer(LoadAddress, uint32_t(program.size())), program.data(), program.size());
  CpuState.PC = LoadAddress;

  uint64_t steps = ExecutedSteps.load();
  uint64_t lines = LinesSeen.load();
  auto start = std::chrono::steady_clock::now();
  StartEmulation(false);
  WaitForEmulationEnd();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  steps = ExecutedSteps.load() - steps;
  m.Seconds += seconds;
  m.Steps += steps;
  if (seconds > 0 && double(steps) / seconds / 1e6 > m.BestMips)
    m.BestMips = double(steps) / seconds / 1e6;
  m.Lines += LinesSeen.load() - lines;
  if (LastStopReason.load() != StopReason::ProgramExit) return false;
  uint32_t r0 = Reg(0);
  if (m.Runs > 0 && r0 != m.Result) m.Consistent = false;
  m.Result = r0;
  ++m.Runs;
  return true;
}

// Sets of debug points the program never meets, for --debug-points.
struct DebugPointConfig {
  const char* Name;
  void (*Set)();
};
const DebugPointConfig DebugPointConfigs[] = {
    {"none set",
     [] {
       ClearBreakpointSet();
       ClearWatchpointSet();
     }},
    {"64 breakpoints",
     [] {
       ClearWatchpointSet();
       for (uint32_t i = 0; i < 64; ++i) AddBreakpoint(0x8C900000 + 2 * i);
     }},
    {"16 watchpoints",
     [] {
       ClearBreakpointSet();
       for (uint32_t i = 0; i < 16; ++i) AddWatchpoint(0x8C910000 + 16 * i, 4, WatchAccess);
     }},
};
constexpr int DebugPointConfigCount = int(sizeof DebugPointConfigs / sizeof DebugPointConfigs[0]);

// The configurations in turn, run after run, so that load on the machine falls on all
// of them alike; false when a run did not reach the exit.
bool RunDebugPointConfigs(const Workload& w, const std::vector<uint8_t>& program,
                          double minSeconds) {
  Measurement m[DebugPointConfigCount];
  do {
    for (int c = 0; c < DebugPointConfigCount; ++c) {
      DebugPointConfigs[c].Set();
      if (!RunOnce(program, m[c])) return false;
    }
  } while (m[0].Seconds < minSeconds);
  DebugPointConfigs[0].Set();
  auto mips = [](const Measurement& x) {
    return x.Seconds > 0 ? double(x.Steps) / x.Seconds / 1e6 : 0;
  };
  for (int c = 0; c < DebugPointConfigCount; ++c)
    std::printf("%-16s %-16s %5" PRIu64 " %8.1f %9.1f %8.3f %8.3f\n", w.Name,
                DebugPointConfigs[c].Name, m[c].Runs, mips(m[c]), m[c].BestMips,
                mips(m[0]) > 0 ? mips(m[c]) / mips(m[0]) : 0,
                m[0].BestMips > 0 ? m[c].BestMips / m[0].BestMips : 0);
  std::fflush(stdout);
  return true;
}

void Usage() {
  std::fprintf(stderr,
               "usage: kestrova-bench [--seconds S] [--only NAME] [--hardware simple|console]\n"
               "                      [--debug-points]\n"
               "  --seconds S     run each workload again until S seconds have passed (default 3)\n"
               "  --only NAME     run only the named workload\n"
               "  --hardware M    the machine model (default simple)\n"
               "  --debug-points  run each workload in turn with no debug points, with 64\n"
               "                  breakpoints and with 16 watchpoints it never meets\n"
               "workloads:");
  for (const Workload& w : Workloads) std::fprintf(stderr, " %s", w.Name);
  std::fprintf(stderr, "\n");
}

}  // namespace

int main(int argc, char** argv) {
  double minSeconds = 3.0;
  const char* only = nullptr;
  const char* hardware = "Simple";
  bool debugPoints = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
      char* end = nullptr;
      minSeconds = std::strtod(argv[++i], &end);
      if (!end || *end || !(minSeconds >= 0)) {
        Usage();
        return 2;
      }
    } else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) {
      only = argv[++i];
    } else if (!std::strcmp(argv[i], "--hardware") && i + 1 < argc) {
      hardware = argv[++i];
    } else if (!std::strcmp(argv[i], "--debug-points")) {
      debugPoints = true;
    } else {
      Usage();
      return 2;
    }
  }
  bool known = !only;
  for (const Workload& w : Workloads) known = known || !std::strcmp(w.Name, only);
  if (!known) {
    std::fprintf(stderr, "kestrova-bench: no workload named %s\n", only);
    Usage();
    return 2;
  }

  // Settings at their defaults (no settings file): the debug list is emptied, after a
  // dump into this directory, every 32,767 lines, as in kestrova-debug.
  char pattern[] = "/tmp/kestrova-bench-XXXXXX";
  const char* directory = mkdtemp(pattern);
  if (!directory) {
    std::perror("kestrova-bench: temporary directory");
    return 1;
  }
  Settings.HardwareModel = hardware;  // taken by each run's ResetMachine
  if (!SetUpMachine(directory)) {
    std::fprintf(stderr, "kestrova-bench: the machine could not be set up\n");
    return 1;
  }

  int status = 0;
  if (debugPoints)
    std::printf("%-16s %-16s %5s %8s %9s %8s %8s\n", "workload", "debug points", "runs", "MIPS",
                "best run", "ratio", "best");
  else
    std::printf("%-16s %5s %13s %8s %8s %9s %14s  %s\n", "workload", "runs", "instructions",
                "seconds", "MIPS", "best run", "debug lines/s", "result");
  for (const Workload& w : Workloads) {
    if (only && std::strcmp(w.Name, only)) continue;
    std::vector<uint8_t> program;
    if (!PlatformReadWholeFile(w.Binary, program) || program.empty()) {
      std::fprintf(stderr, "kestrova-bench: cannot read %s\n", w.Binary);
      status = 1;
      continue;
    }
    if (debugPoints) {
      if (!RunDebugPointConfigs(w, program, minSeconds)) {
        std::fprintf(stderr, "kestrova-bench: %s stopped at PC 0x%08X without reaching the exit\n",
                     w.Name, CpuState.PC);
        status = 1;
      }
      continue;
    }
    Measurement m;
    bool ok = RunOnce(program, m);
    while (ok && m.Seconds < minSeconds) ok = RunOnce(program, m);
    if (!ok) {
      std::fprintf(stderr, "kestrova-bench: %s stopped at PC 0x%08X without reaching the exit\n",
                   w.Name, CpuState.PC);
      status = 1;
      continue;
    }
    if (!m.Consistent) {
      std::fprintf(stderr, "kestrova-bench: %s returned different results\n", w.Name);
      status = 1;
    }
    const char* check = "";
    if (w.Host) {
      uint32_t expected = w.Host();
      check = m.Result == expected ? ", as on the host" : ", WRONG";
      if (m.Result != expected) {
        std::fprintf(stderr, "kestrova-bench: %s returned 0x%08X, the host computes 0x%08X\n",
                     w.Name, m.Result, expected);
        status = 1;
      }
    }
    double mips = m.Seconds > 0 ? double(m.Steps) / m.Seconds / 1e6 : 0;
    char lines[32] = "-";
    if (w.Kind == WorkloadKind::DebugLines && m.Seconds > 0)
      std::snprintf(lines, sizeof lines, "%.0f", double(m.Lines) / m.Seconds);
    std::printf("%-16s %5" PRIu64 " %13" PRIu64 " %8.3f %8.1f %9.1f %14s  R0 0x%08X%s\n", w.Name,
                m.Runs, m.Steps, m.Seconds, mips, m.BestMips, lines, m.Result, check);
    std::fflush(stdout);
  }

  PlatformDebugListSetEcho(nullptr);
  std::error_code error;
  std::filesystem::remove_all(directory, error);
  return status;
}
