// kestrova-bench: runs compiled SH-4 workloads and the bundled demo through the real
// emulation thread on a headless machine and reports millions of SH-4 instructions per
// second, for the unmapped-access flood the debug lines per second it sustains, and,
// where qemu-sh4 is installed, the speed against qemu-sh4 on the same workloads.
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
#include "display/display.h"
#include "display/frame_rows.h"
#include "machine/debug_points.h"
#include "machine/memory.h"
#include "machine/registers.h"
#include "machine/run_loop.h"
#include "media/boot_file.h"
#include "media/images.h"
#include "media/ip_bin.h"
#include "platform/platform.h"
#include "services/message_output.h"
#include "services/settings.h"
#include "tests/sh4/program.h"

extern "C" {
// C linkage gives the array its plain name, the same one that bench/qemu/main.c defines for the
// Linux builds.
uint32_t ProgramResults[PROGRAM_RESULT_WORDS];
#include "bench_hosts.inc"
}

namespace {

// Instructions and DebugLines load and run alike; DebugLines only fills the lines-per-second
// column. Demo takes its own load path and has a default step limit.
enum class WorkloadKind { Instructions, DebugLines, Demo };

struct Workload {
  const char* Name;
  // A flat program image, or for the demo a directory; empty when the demo was not built in.
  const char* Binary;
  WorkloadKind Kind;
  uint32_t (*Host)();  // the same source built for the host, or null
  const char* Linux;   // its Linux build for qemu-sh4, or empty
};

// Generated from the kestrova_bench_workload lines of bench/CMakeLists.txt, and the
// demo: its IP.BIN, boot file and disc, run for kDemoSteps steps with frames presented.
const Workload kWorkloads[] = {
#include "bench_workloads.inc"
    {"demo", DEMO_DIR, WorkloadKind::Demo, nullptr, ""},
};
constexpr uint64_t kDemoSteps = 20000000;

// Both the copy target and the first PC, so a workload binary must have its entry point at its
// first byte.
constexpr uint32_t kLoadAddress = 0x8C010000;

// Unmapped-access reports seen in the debug list. Every line is also written to a file,
// as kestrova-run writes them to its standard output.
std::atomic<uint64_t> s_linesSeen{0};
// May stay null when the file cannot be opened; the lines are then counted but not written.
FILE* s_lineFile = nullptr;
// Echo callback of the debug list. The unlocked write takes no stream lock, so nothing else may
// use s_lineFile during a run; Load and main touch it only between runs.
void CountLine(const char* text, size_t size) {
  if (s_lineFile) fwrite_unlocked(text, 1, size, s_lineFile);
  // Relaxed order is enough for a bare counter: RunOnce takes its difference only after
  // WaitForEmulationEnd.
  if (!std::strncmp(text, "UMA:", 4)) s_linesSeen.fetch_add(1, std::memory_order_relaxed);
}

// Running totals over the RunOnce calls for one workload: Steps, Lines and Seconds are sums,
// BestMips is a maximum and Result belongs to the latest successful run.
struct Measurement {
  uint64_t Runs = 0;
  uint64_t Steps = 0;
  uint64_t Lines = 0;
  double Seconds = 0;
  double BestMips = 0;  // of the fastest single run, the least disturbed by other load
  uint32_t Result = 0;
  bool Consistent = true;
};

// Called once, before the first Load. The directory must already exist, and memory is allocated
// before the register cells are bound. The echo goes in last, so CountLine sees nothing from the
// setup itself.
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

// Loads the workload into a freshly reset machine.
bool Load(const Workload& w, const std::vector<uint8_t>& program) {
  // Keeps the file to the output of one run. The flush comes first so that buffered bytes do not
  // land after the truncation, and the rewind is needed because truncating leaves the file offset
  // where it was, which would put a hole before the next write.
  if (s_lineFile) {
    std::fflush(s_lineFile);
    if (ftruncate(fileno(s_lineFile), 0) != 0) std::perror("kestrova-bench: line file");
    std::rewind(s_lineFile);
  }
  // Clearing and resetting must come before the program is copied in, or they would wipe it and
  // its PC.
  ClearMachineMemory();
  ResetMachine();
  PlatformDebugListClear();
  ResetDebugLineCount();
  if (w.Kind != WorkloadKind::Demo) {
    std::memcpy(RegionPointer(kLoadAddress, uint32_t(program.size())), program.data(),
                program.size());
    CpuState.PC = kLoadAddress;
    return true;
  }
  // The demo ignores `program`, which main leaves empty for it, and reads its two files from the
  // directory again for each run.
  std::string dir = w.Binary;
  if (!LoadIpBin((dir + "/IP.BIN").c_str()) ||
      !LoadBootFile((dir + "/1ST_READ.BIN").c_str(), ScrambleAlways))
    return false;
  SetStartAfterLoad();
  return true;
}

// One run from a fresh load, to the program exit or for `limit` steps (0: no limit):
// true when it got there.
bool RunOnce(const Workload& w, const std::vector<uint8_t>& program, uint64_t limit,
             Measurement& m) {
  if (!Load(w, program)) return false;
  // Read after Load, so that only what the run itself executes is in the difference.
  uint64_t steps = ExecutedSteps.load();
  uint64_t lines = s_linesSeen.load();
  // The limit is an absolute value of the step counter, not a length: with 45,000,000 steps
  // already counted and a limit of 20,000,000, it becomes 65,000,000.
  StepLimit = limit ? steps + limit : 0;
  // Loading is not timed, but starting the emulation and waiting for its end are.
  auto start = std::chrono::steady_clock::now();
  StartEmulation(false);
  WaitForEmulationEnd();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  StepLimit = 0;
  steps = ExecutedSteps.load() - steps;
  // The totals are updated before the stop reason is checked, so a failed run leaves its time and
  // steps in `m` without counting in Runs. Callers must drop `m` on false, as both do.
  m.Seconds += seconds;
  m.Steps += steps;
  if (seconds > 0 && double(steps) / seconds / 1e6 > m.BestMips)
    m.BestMips = double(steps) / seconds / 1e6;
  m.Lines += s_linesSeen.load() - lines;
  StopReason reason = LastStopReason.load();
  // A stop at the step limit is a success only when a limit was asked for; a program exit before
  // the limit counts too.
  if (reason != StopReason::ProgramExit && !(limit && reason == StopReason::StepLimit))
    return false;
  // R0 holds a result only after an exit. Runs cut off by the limit report 0, so they agree with
  // each other.
  uint32_t r0 = reason == StopReason::ProgramExit ? Reg(0) : 0;
  if (m.Runs > 0 && r0 != m.Result) m.Consistent = false;
  m.Result = r0;
  ++m.Runs;
  return true;
}

// Sets of debug points the program never meets, for --debug-points.
struct DebugPointConfig {
  const char* Name;
  // Takes no state, so the captureless lambdas below convert to it. Each one removes the other
  // kind of debug point.
  void (*Set)();
};
// The order matters: the first entry is the baseline of the ratios, and it also clears the
// breakpoints before the second entry adds them again on the next round.
const DebugPointConfig kDebugPointConfigs[] = {
    {"none set",
     [] {
       ClearBreakpointSet();
       ClearWatchpointSet();
     }},
    {"64 breakpoints",
     [] {
       ClearWatchpointSet();
       // One breakpoint on each 16-bit instruction slot from 0x8C900000 to 0x8C90007E.
       for (uint32_t i = 0; i < 64; ++i) AddBreakpoint(0x8C900000 + 2 * i);
     }},
    {"16 watchpoints",
     [] {
       ClearBreakpointSet();
       // Four bytes watched at every sixteenth, from 0x8C910000 to 0x8C9100F0.
       for (uint32_t i = 0; i < 16; ++i) AddWatchpoint(0x8C910000 + 16 * i, 4, WatchAccess);
     }},
};
constexpr int kDebugPointConfigCount =
    int(sizeof kDebugPointConfigs / sizeof kDebugPointConfigs[0]);

// The configurations in turn, run after run, so that load on the machine falls on all
// of them alike; false when a run did not reach the exit.
bool RunDebugPointConfigs(const Workload& w, const std::vector<uint8_t>& program,
                          uint64_t limit, double minSeconds) {
  Measurement m[kDebugPointConfigCount];
  // Only the baseline's time ends the loop, so each configuration gets the same number of runs and
  // the whole takes about three times minSeconds or more when points slow the run.
  do {
    for (int c = 0; c < kDebugPointConfigCount; ++c) {
      kDebugPointConfigs[c].Set();
      if (!RunOnce(w, program, limit, m[c])) return false;
    }
  } while (m[0].Seconds < minSeconds);
  // Leaves no debug points behind for the next workload.
  kDebugPointConfigs[0].Set();
  auto mips = [](const Measurement& x) {
    return x.Seconds > 0 ? double(x.Steps) / x.Seconds / 1e6 : 0;
  };
  for (int c = 0; c < kDebugPointConfigCount; ++c)
    std::printf("%-18s %-16s %5" PRIu64 " %8.1f %9.1f %8.3f %8.3f\n", w.Name,
                kDebugPointConfigs[c].Name, m[c].Runs, mips(m[c]), m[c].BestMips,
                mips(m[0]) > 0 ? mips(m[c]) / mips(m[0]) : 0,
                m[0].BestMips > 0 ? m[c].BestMips / m[0].BestMips : 0);
  std::fflush(stdout);
  return true;
}

// The workload's Linux build under qemu-sh4 for about `seconds`: seconds per run, or 0.
double QemuSecondsPerRun(const Workload& w, double seconds, uint32_t& result) {
  if (!*QEMU_SH4 || !*w.Linux || access(QEMU_SH4, X_OK) != 0) return 0;
  // The argument is in milliseconds, as BenchMain parses it: 3.0 seconds becomes "3000".
  std::string command = std::string(QEMU_SH4) + " " + w.Linux + " " +
                        std::to_string(uint64_t(seconds * 1000)) + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return 0;
  unsigned long long runs = 0, nanoseconds = 0;
  unsigned value = 0;
  // Matches the line BenchMain writes: two decimal numbers and eight hexadecimal digits.
  int fields = std::fscanf(pipe, "%llu %llu %x", &runs, &nanoseconds, &value);
  pclose(pipe);
  // BenchMain prints a run count of 0 when its runs disagreed, so that case yields no measurement,
  // and the division below cannot be by zero.
  if (fields != 3 || runs == 0) return 0;
  result = value;
  return double(nanoseconds) / 1e9 / double(runs);
}

// Collected while the workloads run and printed as a second table at the end. The times are
// seconds per run.
struct QemuRow {
  const char* Name;
  double Mips, QemuSeconds, KestrovaSeconds, BestKestrovaSeconds;
  uint64_t StepsPerRun;
  uint32_t Result, QemuResult;
};

// Frame conversion alone: a 640 x 480 frame of random pixels in each format, converted
// by each row kernel the host has, for about `seconds` each.
void BenchFrameConversion(double seconds) {
  const FramePixelFormat formats[] = {FrameRgb555, FramePacked888, FrameRgb0888};
  const char* const formatNames[] = {"5-5-5", "packed 24-bit", "32-bit"};
  // The scalar kernel must stay first, since its rate is the base of the ratios, and the order
  // must follow the RowKernel values, because BestRowKernel() indexes the names at the end.
  const RowKernel kernels[] = {RowKernel::Scalar, RowKernel::Sse2, RowKernel::Avx2};
  const char* const kernelNames[] = {"plain", "SSE2", "AVX2"};
  constexpr int Width = 640, Height = 480;
  // Sized for the widest format, 4 bytes a pixel or 1,228,800 bytes; 5-5-5 reads only the first
  // 614,400.
  std::vector<uint8_t> frame(size_t(Width) * Height * 4);
  uint32_t seed = 1;
  // The fixed seed gives the same frame on each call. The top byte is taken because the low bits
  // of such a generator repeat after short periods.
  for (uint8_t& b : frame) b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
  std::vector<uint16_t> pixels(size_t(Width) * Height);
  std::printf("\nframe conversion, 640 x 480 (frames per second; the ratio is against the plain code):\n");
  for (int f = 0; f < 3; ++f) {
    int bytes = formats[f] == FrameRgb0888 ? 4 : formats[f] == FramePacked888 ? 3 : 2;
    double plain = 0;
    std::printf("%-14s", formatNames[f]);
    for (int k = 0; k < 3; ++k) {
      if (!RowKernelAvailable(kernels[k])) continue;
      uint64_t frames = 0;
      auto start = std::chrono::steady_clock::now();
      double elapsed = 0;
      // Converts at least one whole frame even for zero seconds, and reads the clock once a frame
      // to keep its cost out of the row loop.
      do {
        for (int y = 0; y < Height; ++y)
          ConvertFrameRowWith(kernels[k], formats[f], frame.data() + size_t(y) * Width * bytes,
                              pixels.data() + size_t(y) * Width, Width);
        ++frames;
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      } while (elapsed < seconds);
      double rate = double(frames) / elapsed;
      if (k == 0) plain = rate;
      std::printf("  %s %8.0f (%5.2fx)", kernelNames[k], rate, rate / plain);
    }
    std::printf("\n");
  }
  std::printf("the emulator uses %s\n", kernelNames[int(BestRowKernel())]);
}

void Usage() {
  std::fprintf(stderr,
               "usage: kestrova-bench [--seconds S] [--only NAME] [--steps N]\n"
               "                      [--hardware simple|console] [--debug-points] [--per-step]\n"
               "  --seconds S     run each workload again until S seconds have passed (default 3)\n"
               "  --only NAME     run only the named workload\n"
               "  --steps N       run each workload once, for at most N steps (for callgrind)\n"
               "  --only frames   converts frames only, with each row kernel\n"
               "  --hardware M    the machine model (default simple)\n"
               "  --debug-points  run each workload in turn with no debug points, with 64\n"
               "                  breakpoints and with 16 watchpoints it never meets\n"
               "  --per-step      run step by step, without decoded blocks\n"
               "workloads:");
  for (const Workload& w : kWorkloads) std::fprintf(stderr, " %s", w.Name);
  std::fprintf(stderr, "\n");
}

}  // namespace

// Returns 2 for bad arguments, 1 when the setup or a workload fails, and 0 otherwise. A failing
// workload sets the status but does not keep the later ones from running.
int main(int argc, char** argv) {
  double minSeconds = 3.0;
  const char* only = nullptr;
  const char* hardware = "Simple";
  bool debugPoints = false;
  uint64_t fixedSteps = 0;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
      char* end = nullptr;
      minSeconds = std::strtod(argv[++i], &end);
      // The negated comparison also rejects NaN. Zero is allowed and means a single run of each
      // workload.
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
    } else if (!std::strcmp(argv[i], "--per-step")) {
      BlockDispatchEnabled = false;
    } else if (!std::strcmp(argv[i], "--steps") && i + 1 < argc) {
      char* end = nullptr;
      fixedSteps = std::strtoull(argv[++i], &end, 10);
      // Zero is refused because fixedSteps == 0 stands for the option not being given.
      if (!end || *end || fixedSteps == 0) {
        Usage();
        return 2;
      }
    } else {
      Usage();
      return 2;
    }
  }
  // Handled before the name check, as "frames" is not in kWorkloads, and before the temporary
  // directory and the machine are set up. With 3 seconds, each pair of format and kernel gets 1
  // second.
  if (only && !std::strcmp(only, "frames")) {
    BenchFrameConversion(minSeconds / 3);
    return 0;
  }
  bool known = !only;
  for (const Workload& w : kWorkloads) known = known || !std::strcmp(w.Name, only);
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
  std::string lineFile = std::string(directory) + "/lines.txt";
  s_lineFile = std::fopen(lineFile.c_str(), "w");
  if (!SetUpMachine(directory)) {
    std::fprintf(stderr, "kestrova-bench: the machine could not be set up\n");
    return 1;
  }

  int status = 0;
  std::vector<QemuRow> qemuRows;
  if (debugPoints)
    std::printf("%-18s %-16s %5s %8s %9s %8s %8s\n", "workload", "debug points", "runs", "MIPS",
                "best run", "ratio", "best");
  else
    std::printf("%-18s %5s %13s %8s %8s %9s %14s  %s\n", "workload", "runs", "instructions",
                "seconds", "MIPS", "best run", "debug lines/s", "result");
  for (const Workload& w : kWorkloads) {
    if (only && std::strcmp(w.Name, only)) continue;
    std::vector<uint8_t> program;
    if (w.Kind == WorkloadKind::Demo) {
      // Skipped without touching the status.
      if (!*w.Binary) continue;  // built without the demo
      if (!DisplayObjects.Back) SetUpDisplay(nullptr, 640, 480);
      // The disc is loaded once and stays loaded for the demo's further runs.
      if (!IsoLoaded && !LoadIsoImage((std::string(w.Binary) + "/kestrova-demo.iso").c_str())) {
        std::fprintf(stderr, "kestrova-bench: cannot load the demo disc from %s\n", w.Binary);
        status = 1;
        continue;
      }
    } else if (!PlatformReadWholeFile(w.Binary, program) || program.empty()) {
      std::fprintf(stderr, "kestrova-bench: cannot read %s\n", w.Binary);
      status = 1;
      continue;
    }
    // --steps overrides the demo's own limit; other workloads run to their exit.
    uint64_t limit = fixedSteps ? fixedSteps : w.Kind == WorkloadKind::Demo ? kDemoSteps : 0;
    if (debugPoints) {
      if (!RunDebugPointConfigs(w, program, limit, minSeconds)) {
        std::fprintf(stderr, "kestrova-bench: %s stopped at PC 0x%08X without reaching the exit\n",
                     w.Name, CpuState.PC);
        status = 1;
      }
      continue;
    }
    Measurement m;
    bool ok = RunOnce(w, program, limit, m);
    while (ok && !fixedSteps && m.Seconds < minSeconds) ok = RunOnce(w, program, limit, m);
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
    // False for a run cut off by the limit, which has no result to compare, so both the host check
    // and qemu are left out.
    bool exited = LastStopReason.load() == StopReason::ProgramExit;
    const char* check = "";
    if (w.Host && exited) {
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
    char result[48] = "step limit";
    if (exited) std::snprintf(result, sizeof result, "R0 0x%08X%s", m.Result, check);
    std::printf("%-18s %5" PRIu64 " %13" PRIu64 " %8.3f %8.1f %9.1f %14s  %s\n", w.Name, m.Runs,
                m.Steps, m.Seconds, mips, m.BestMips, lines, result);
    std::fflush(stdout);

    // The same workload under qemu-sh4 right after, for as long.
    if (!fixedSteps && exited && *w.Linux) {
      uint32_t qemuResult = 0;
      double qemuSeconds = QemuSecondsPerRun(w, minSeconds, qemuResult);
      // A successful run has been counted by now, so Runs is at least 1.
      uint64_t perRun = m.Steps / m.Runs;
      // The best time is worked back from the best rate: 50,000,000 steps a run at 200 MIPS give
      // 0.25 s.
      if (qemuSeconds > 0)
        qemuRows.push_back({w.Name, mips, qemuSeconds, m.Seconds / double(m.Runs),
                            double(perRun) / (m.BestMips * 1e6), perRun, m.Result, qemuResult});
    }
  }

  if (!qemuRows.empty()) {
    std::printf("\nqemu-sh4 on the Linux build of the same object (run by run, after its first run):\n");
    std::printf("%-18s %10s %10s %11s %14s %9s  %s\n", "workload", "ms a run", "qemu ms",
                "qemu MIPS*", "speed vs qemu", "best run", "qemu result");
    for (const QemuRow& r : qemuRows) {
      // Speeds are qemu's time over the emulator's, so 50 ms against 25 ms prints 2.00x and a
      // value above 1 means the emulator is faster.
      std::printf("%-18s %10.2f %10.2f %11.1f %13.2fx %8.2fx  0x%08X%s\n", r.Name,
                  r.KestrovaSeconds * 1e3, r.QemuSeconds * 1e3,
                  double(r.StepsPerRun) / r.QemuSeconds / 1e6, r.QemuSeconds / r.KestrovaSeconds,
                  r.QemuSeconds / r.BestKestrovaSeconds, r.QemuResult,
                  r.QemuResult == r.Result ? ", the same" : ", DIFFERENT");
      if (r.QemuResult != r.Result) status = 1;
    }
    std::printf("* the emulator's instructions per run over qemu's time per run\n");
  }

  if (!only && !fixedSteps) BenchFrameConversion(minSeconds / 3);

  // The echo is removed before the file is closed, so that no late line is written to a closed
  // stream.
  PlatformDebugListSetEcho(nullptr);
  if (s_lineFile) std::fclose(s_lineFile);
  std::error_code error;
  // Takes the dumps and the line file along. With the error_code overload a failed removal neither
  // throws nor changes the status.
  std::filesystem::remove_all(directory, error);
  return status;
}
