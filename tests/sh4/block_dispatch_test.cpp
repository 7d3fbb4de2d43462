// The run loop's decoded blocks against the plain per-step path (BlockDispatchEnabled):
// every scenario runs twice from the same start, once each way, and must stop at the
// same places with the same machine state (CPU registers, all RAM, the on-chip blocks,
// the register cells, the loop's counters), the same LastStopReason and the same
// ExecutedSteps. The stops: step limits at odd counts (single steps, primes, long runs),
// the breakpoint inside a straight-line run, the breakpoint set, watchpoints, the
// program exit, an unhandled word, the debugger's single step; each run after a stop
// starts again from there. The code changes under the blocks: stores of the program
// into its own straight line and into a function in another page, sectors read over
// code by the GD-ROM services, the debugger's memory writes, a loader.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cpu/cpu_state.h"
#include "machine/debug_points.h"
#include "machine/hardware_model.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "media/boot_file.h"
#include "media/images.h"
#include "media/ip_bin.h"
#include "services/settings.h"
#include "tests/sh4/machine_state.h"
#include "tests/sh4/program_runner.h"
#include "tests/support/test_machine.h"

namespace {

#ifdef KESTROVA_SANITIZER_BUILD
constexpr uint64_t kLongRun = 200'003;
constexpr uint64_t kToTheEnd = 600'000;
#else
constexpr uint64_t kLongRun = 1'000'003;
constexpr uint64_t kToTheEnd = 2'000'000;  // the programs end within 500,000 steps
#endif
// The demo never ends: it runs this far.
constexpr uint64_t kDemoRun = kLongRun;

constexpr HardwareModelKind kModels[] = {HardwareModelKind::Simple, HardwareModelKind::Console};

const char* ModelName(HardwareModelKind model) {
  return model == HardwareModelKind::Console ? "console" : "simple";
}

const char* ReasonName(StopReason reason) {
  static const char* const kNames[] = {"none",      "requested",  "breakpoint",     "program exit",
                                       "unhandled", "step limit", "breakpoint set", "watchpoint"};
  return kNames[int(reason)];
}

struct Stop {
  std::string What;
  MachineState State;
  StopReason Reason;
  uint64_t Steps;  // ExecutedSteps since the scenario began
  bool Watched;    // what PerformCpuStep answered (single steps)
};

// The stops of one scenario, made under one setting of BlockDispatchEnabled.
class Trace {
 public:
  std::vector<Stop> Stops;

  Trace() : Base(ExecutedSteps.load()) {}

  // One emulation thread of at most `steps` steps from where the machine stands.
  void Run(uint64_t steps, const std::string& what) {
    uint64_t saved = StepLimit;
    StepLimit = ExecutedSteps.load() + steps;
    StartEmulation(false);
    WaitForEmulationEnd();
    StepLimit = saved;
    Record("run " + std::to_string(steps) + " " + what, false);
  }

  // `count` single steps as the debugger takes them, each one a stop.
  void Step(int count, const std::string& what) {
    for (int i = 0; i < count; ++i) {
      bool watched = PerformCpuStep();
      Record("step " + what, watched);
    }
  }

  void Record(const std::string& what, bool watched) {
    Stops.push_back(
        {what, CaptureMachineState(), LastStopReason.load(), ExecutedSteps.load() - Base, watched});
  }

 private:
  uint64_t Base;
};

bool SameStop(const Stop& a, const Stop& b) {
  return a.State == b.State && a.Reason == b.Reason && a.Steps == b.Steps && a.Watched == b.Watched;
}

// Runs `scenario` on the per-step path and with blocks; the first stop that differs is a
// failure. Returns the per-step path's stops.
std::vector<Stop> ExpectSameStops(const std::string& name,
                                  const std::function<void(Trace&)>& scenario) {
  SCOPED_TRACE(name);
  BlockDispatchEnabled = false;
  Trace plain;
  scenario(plain);
  BlockDispatchEnabled = true;
  Trace blocks;
  scenario(blocks);
  EXPECT_EQ(blocks.Stops.size(), plain.Stops.size());
  size_t count = std::min(plain.Stops.size(), blocks.Stops.size());
  for (size_t i = 0; i < count; ++i) {
    const Stop &p = plain.Stops[i], &b = blocks.Stops[i];
    if (SameStop(p, b)) continue;
    ADD_FAILURE() << "stop " << i << " (" << p.What << "): with blocks PC 0x" << std::hex
                  << b.State.Cpu.PC << ", " << ReasonName(b.Reason) << std::dec << " after "
                  << b.Steps << " steps" << (b.State.Memory != p.State.Memory ? ", memory" : "")
                  << (b.Watched != p.Watched ? ", watch hit" : "") << "; per step PC 0x" << std::hex
                  << p.State.Cpu.PC << ", " << ReasonName(p.Reason) << std::dec << " after "
                  << p.Steps << " steps";
    break;
  }
  return plain.Stops;
}

// Words after which the instruction at the next address is not the next one run (or a
// block may end there).
bool EndsStraightLine(uint16_t w) {
  uint16_t top = w & 0xFF00, nibble = w & 0xF000, reg = w & 0xF0FF;
  return top == 0x8900 || top == 0x8B00 || top == 0x8D00 || top == 0x8F00 || top == 0xC300 ||
         nibble == 0xA000 || nibble == 0xB000 || reg == 0x402B || reg == 0x400B || reg == 0x0023 ||
         reg == 0x0003 || reg == 0x400E || reg == 0x4007 || w == 0x000B || w == 0x002B ||
         w == 0x001B;
}

// The address `count` instructions after `pc` when none of them leaves the straight
// line, else 0.
uint32_t AheadInStraightLine(uint32_t pc, int count) {
  const uint8_t* code = RegionPointer(pc, uint32_t(2 * count));
  if (!code) return 0;
  for (int i = 0; i < count; ++i) {
    uint16_t w;
    std::memcpy(&w, code + 2 * i, 2);
    if (EndsStraightLine(w)) return 0;
  }
  return pc + 2 * uint32_t(count);
}

// The furthest address up to `count` instructions ahead of PC in one straight line with
// it; while PC is on a branch, steps on (recorded runs of one step). 0 when none is found.
uint32_t FindStraightLine(Trace& t, int count) {
  for (int tries = 0; tries < 16; ++tries) {
    for (int n = count; n > 0; --n)
      if (uint32_t a = AheadInStraightLine(CpuState.PC, n)) return a;
    t.Run(1, "to a straight line");
  }
  return 0;
}

struct ProgramCase {
  const char* Name;  // under SH4_PROGRAM_DIR as sh4_<name>.bin, FPU_PROGRAM_DIR as <name>.bin,
                     // or "demo"
  bool Fpu;
};

const ProgramCase kPrograms[] = {
    {"calls", false},
    {"switch_tables", false},
    {"multiply", false},
    {"division", false},
    {"division_div1", false},
    {"shifts", false},
    {"load_store", false},
    {"mac", false},
    {"trapa", false},
    {"console_beam_poll", false},
    {"console_timer_rates", false},
    {"console_interrupts", false},
    {"console_exceptions", false},
    {"self_modifying", false},
    {"gdrom_overlay", false},
    {"maple_over_code", false},
    {"fpu_float_arithmetic", true},
    {"fpu_conversions", true},
    {"fpu_fmac_flags", true},
    {"fpu_vector_transform", true},
    {"fpu_signed_zeros", true},
    {"demo", false},
};

bool IsDemo(const ProgramCase& p) { return std::strcmp(p.Name, "demo") == 0; }

// A fresh machine of `model` with the program loaded and PC on its start. The demo boots
// from its IP.BIN with its disc in the drive; gdrom_overlay gets the overlay disc.
void LoadCase(const ProgramCase& p, HardwareModelKind model) {
  if (IsDemo(p)) {
#ifdef DEMO_DIR
    const std::string dir = DEMO_DIR;
    SetUpTestMachine();
    Settings.HardwareModel = HardwareModelName(model);
    ResetMachine();
    ASSERT_EQ(LoadIsoImage((dir + "/kestrova-demo.iso").c_str()), 1);
    ASSERT_EQ(LoadIpBin((dir + "/IP.BIN").c_str()), 1);
    ASSERT_EQ(LoadBootFile((dir + "/1ST_READ.BIN").c_str(), ScrambleByName), 1);
    CpuState.PC = IpBinStartAddress;
#endif
    return;
  }
  std::string path = p.Fpu ? std::string(FPU_PROGRAM_DIR) + "/" + p.Name + ".bin"
                           : std::string(SH4_PROGRAM_DIR) + "/sh4_" + p.Name + ".bin";
  ASSERT_TRUE(LoadProgramImage(path, model));
  if (std::strcmp(p.Name, "gdrom_overlay") == 0) {
    ASSERT_EQ(LoadIsoImage(OVERLAY_ISO), 1);
  }
}

void FinishCase() {
  FreeIsoImage();
  ClearBreakpointSet();
  ClearWatchpointSet();
  BreakpointAddress = NoBreakpoint;
  Settings.HardwareModel = "Simple";
  ResetMachine();
}

// Runs and single steps from the start, each continuing where the last stopped: single
// instructions at first (through the start-up code's branches and their slots), then
// counts growing through primes to long runs, and to the end; then a fresh start with
// one long run.
struct Leg {
  bool Single;  // PerformCpuStep instead of a run
  uint64_t Count;
};
const Leg kLegs[] = {{false, 1},  {false, 1},     {true, 1},       {false, 2},
                     {false, 3},  {false, 7},     {false, 13},     {true, 2},
                     {false, 31}, {false, 101},   {false, 997},    {false, 4'099},
                     {true, 1},   {false, 7'919}, {false, 65'537}, {false, 100'003}};

TEST(BlockDispatch, ProgramsStopAtEveryStepLimitAsOnThePerStepPath) {
  for (const ProgramCase& p : kPrograms) {
#ifndef DEMO_DIR
    if (IsDemo(p)) continue;
#endif
    for (HardwareModelKind model : kModels) {
      const uint64_t end = IsDemo(p) ? kDemoRun : kToTheEnd;
      ExpectSameStops(std::string(p.Name) + " (" + ModelName(model) + ")", [&](Trace& t) {
        LoadCase(p, model);
        for (const Leg& leg : kLegs) {
          if (leg.Single)
            t.Step(int(leg.Count), "");
          else
            t.Run(leg.Count, "");
        }
        t.Run(end, "to the end");
        t.Run(1, "after the end");
        LoadCase(p, model);
        t.Run(kLongRun, "from the start");
        t.Run(end, "to the end");
      });
    }
  }
  FinishCase();
}

// Programs with the debugger's stops: the single breakpoint a few instructions ahead
// of where it stands (inside the straight line that runs next, often one that ran before),
// at its own PC (no step), and continuing after each; the breakpoint set (there and after
// the return address); a write watch on the stack and an access watch on the results.
struct DebugCase {
  ProgramCase Program;
  HardwareModelKind Model;
};
const DebugCase kDebugCases[] = {
    {{"calls", false}, HardwareModelKind::Simple},
    {{"switch_tables", false}, HardwareModelKind::Console},
    {{"division", false}, HardwareModelKind::Simple},
    {{"load_store", false}, HardwareModelKind::Console},
    {{"console_interrupts", false}, HardwareModelKind::Console},
    {{"console_timer_rates", false}, HardwareModelKind::Console},
    {{"self_modifying", false}, HardwareModelKind::Simple},
    {{"gdrom_overlay", false}, HardwareModelKind::Console},
    {{"maple_over_code", false}, HardwareModelKind::Simple},
    {{"fpu_vector_transform", true}, HardwareModelKind::Simple},
    {{"demo", false}, HardwareModelKind::Simple},
    {{"demo", false}, HardwareModelKind::Console},
};

TEST(BlockDispatch, BreakpointsAndWatchpointsStopWhereThePerStepPathStops) {
  for (const DebugCase& c : kDebugCases) {
    const ProgramCase& p = c.Program;
    const HardwareModelKind model = c.Model;
#ifndef DEMO_DIR
    if (IsDemo(p)) continue;
#endif
    ExpectSameStops(std::string(p.Name) + " (" + ModelName(model) + ")", [&](Trace& t) {
      LoadCase(p, model);
      for (uint64_t steps : {151u, 997u}) {
        t.Run(steps, "to the breakpoint's place");
        for (int ahead : {3, 1, 6}) {
          BreakpointAddress = FindStraightLine(t, ahead);
          t.Run(kLongRun, "to the breakpoint " + std::to_string(ahead) + " ahead");
          t.Run(1, "after the breakpoint");
        }
        BreakpointAddress = CpuState.PC;
        t.Run(kLongRun, "at the breakpoint's own PC");
        BreakpointAddress = NoBreakpoint;
      }
      if (uint32_t a = FindStraightLine(t, 2)) AddBreakpoint(a);
      if (uint32_t a = AheadInStraightLine(CpuState.PR, 1)) AddBreakpoint(a);
      for (int i = 0; i < 4; ++i) t.Run(kLongRun, "to the breakpoint set");
      ClearBreakpointSet();
      uint32_t stack = Reg(15) & ~63u;
      AddWatchpoint(stack - 256, 512, WatchWrite);
      AddWatchpoint(ProgramResultAddress, 4 * 64, WatchAccess);
      for (int i = 0; i < 5; ++i) t.Run(kLongRun, "to a watch hit");
      t.Step(2, "watched");
      for (int i = 0; i < 3; ++i) t.Run(kLongRun, "to a watch hit");
      ClearWatchpointSet();
      t.Run(IsDemo(p) ? kLongRun : kToTheEnd, "to the end");
    });
  }
  FinishCase();
}

// self_modifying's results, as the machine without caches gives them: each store takes
// effect for the very next fetch.
std::vector<uint32_t> SelfModifyingExpected() {
  std::vector<uint32_t> words(1 + 16);
  words[0] = 8;
  for (uint32_t i = 0; i < 8; ++i) {
    uint32_t imm = 7 * i + 3, x = 100 + i;
    words[1 + i] = ((i & 1 ? imm - x : imm + x) << 1) + i + 1;
    words[9 + i] = 6 * i + 7;
  }
  return words;
}

std::vector<uint32_t> FirstWords(std::vector<uint32_t> words, size_t count) {
  words.resize(count);
  return words;
}

// The program's stores into its own code: the results, on both paths, and stops inside
// the rewritten straight lines (breakpoints on the rewritten words, single steps over the
// stores, runs that end between a store and the word it rewrote, write watches on the
// rewritten words).
TEST(BlockDispatch, SelfModifyingCodeRunsTheRewrittenInstructions) {
  const std::string path = std::string(SH4_PROGRAM_DIR) + "/sh4_self_modifying.bin";
  const std::vector<uint32_t> expected = SelfModifyingExpected();
  for (HardwareModelKind model : kModels) {
    for (bool blocks : {false, true}) {
      BlockDispatchEnabled = blocks;
      ASSERT_TRUE(LoadAndRunProgram(path, kToTheEnd, model));
      ExpectSameOutcome(expected, FirstWords(EmulatedOutcome(), 17),
                        blocks ? "with blocks" : "per step");
    }
    uint32_t places[4];
    std::memcpy(places, RegionPointer(ProgramResultAddress + 64, sizeof places), sizeof places);
    ExpectSameStops(std::string("self_modifying (") + ModelName(model) + ")", [&](Trace& t) {
      // Each part from a fresh load, so that it meets all eight rounds.
      LoadProgramImage(path, model);
      // The delay slot is never where a step begins: only the set holds the branch.
      for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 3; ++i) {
          BreakpointAddress = places[i];
          t.Run(kLongRun, "to a rewritten word");
          t.Step(1, "the rewritten word");
          t.Run(3, "after it");
        }
      }
      LoadProgramImage(path, model);
      for (uint32_t place : places) AddBreakpoint(place - 2);
      for (int i = 0; i < 12; ++i) {
        t.Run(kLongRun, "to the word before a rewritten one");
        t.Run(i % 3 + 1, "over the store");
      }
      ClearBreakpointSet();
      // Write watches on the rewritten words: the run stops right after each store.
      LoadProgramImage(path, model);
      AddWatchpoint(places[0], places[3] + 2 - places[0], WatchWrite);
      AddWatchpoint(places[2] - 2, 8, WatchWrite);
      for (int i = 0; i < 12; ++i) t.Run(kLongRun, "to a store into code");
      t.Step(4, "watched");
      ClearWatchpointSet();
      LoadProgramImage(path, model);
      for (int i = 0; i < 40; ++i) t.Run(i % 2 ? 1 : 5, "through the rounds");
      t.Run(kToTheEnd, "to the end");
    });
  }
  BlockDispatchEnabled = true;
  FinishCase();
}

TEST(BlockDispatch, SelfModifyingFunctionComputesWhatQemuComputes) {
  if (std::string(QEMU_SH4).empty()) GTEST_SKIP() << "qemu-sh4 not installed";
  // qemu-sh4 goes on with a stale copy of the straight line that rewrites itself, so only
  // the rewritten function in the other page is compared.
  std::vector<uint32_t> qemu =
      QemuOutcome(QEMU_SH4, std::string(SH4_PROGRAM_DIR) + "/sh4_self_modifying-linux");
  ASSERT_GE(qemu.size(), 9u);
  ExpectSameOutcome(FirstWords(SelfModifyingExpected(), 9), FirstWords(qemu, 9), "qemu-sh4");
}

// Code the machine itself writes over a function that ran, which is then called: sectors
// read from the overlay disc by the GD-ROM services, a Maple DMA reply (simple model:
// the console's empty port answers with a word that is no instruction).
struct WrittenCodeCase {
  const char* Name;
  bool Disc;
  std::vector<HardwareModelKind> Models;
  std::vector<uint32_t> Expected;  // R0, then the result words
};

std::vector<uint32_t> GdromOverlayExpected() {
  std::vector<uint32_t> words{0, 6};
  for (uint32_t k = 0; k < 6; ++k) words.push_back(k & 1 ? 2 * (5 + k) + 3 : 5 + k + 10);
  return words;
}

TEST(BlockDispatch, CodeTheMachineWritesOverCodeThatRanIsRunAsWritten) {
  const WrittenCodeCase cases[] = {
      {"gdrom_overlay", true, {kModels[0], kModels[1]}, GdromOverlayExpected()},
      {"maple_over_code", false, {HardwareModelKind::Simple}, {4, 1, 8, 1, 8, 1, 8, 1, 8}},
  };
  for (const WrittenCodeCase& c : cases) {
    const std::string path = std::string(SH4_PROGRAM_DIR) + "/sh4_" + c.Name + ".bin";
    for (HardwareModelKind model : c.Models) {
      for (bool blocks : {false, true}) {
        SCOPED_TRACE(std::string(c.Name) + " (" + ModelName(model) + ")");
        BlockDispatchEnabled = blocks;
        ASSERT_TRUE(LoadProgramImage(path, model));
        if (c.Disc) {
          ASSERT_EQ(LoadIsoImage(OVERLAY_ISO), 1);
        }
        ASSERT_TRUE(RunUntilProgramExit(kToTheEnd));
        ExpectSameOutcome(c.Expected, FirstWords(EmulatedOutcome(), c.Expected.size()),
                          blocks ? "with blocks" : "per step");
      }
    }
  }
  BlockDispatchEnabled = true;
  FinishCase();
}

// A loop of hand-written words at 0x8C010000: R1 counts the rounds, R2 adds 2 a round
// (the word the debugger patches), R3 counts down from 100; then the exit.
void LoadPatchLoop() {
  SetUpTestMachine();
  LoadProgram(0x8C010000, {
                              0xE364,          // mov #100,r3
                              0x7101,          // loop: add #1,r1
                              0x7202,          //   add #2,r2      (patched)
                              0x7401,          //   add #1,r4      (patched at PC)
                              0x4310,          //   dt r3
                              0x8BFA,          //   bf loop
                              0xD001,          // mov.l exit,r0
                              0x402B,          // jmp @r0
                              0x0009,          // nop
                              0x0009,          // (pad)
                              0xE0B2, 0xAC00,  // exit: .long 0xAC00E0B2
                          });
}

// The debugger's writes while the machine stands: into a word of the loop that ran
// (and runs again), into the word at PC, and between single steps.
TEST(BlockDispatch, DebuggerWritesWhileStoppedAreRunAsWritten) {
  std::vector<Stop> stops = ExpectSameStops("patched loop", [](Trace& t) {
    LoadPatchLoop();
    t.Run(23, "into the loop");
    ASSERT_TRUE(DebuggerWriteByte(0x8C010004, 0x05));  // add #5,r2
    t.Run(40, "patched");
    uint32_t pc = CpuState.PC;
    ASSERT_EQ(pc, 0x8C010006u);
    uint8_t low = 0;
    ASSERT_TRUE(DebuggerReadByte(pc, low));
    ASSERT_TRUE(DebuggerWriteByte(pc, uint8_t(low + 0x10)));  // the word run next
    t.Run(9, "patched at PC");
    ASSERT_TRUE(DebuggerWriteByte(0x8C010006, 0x03));  // add #3,r4
    t.Step(2, "patched");
    ASSERT_TRUE(DebuggerWriteByte(0x8C010004, 0x07));  // add #7,r2
    t.Run(kLongRun, "to the end");
  });
  ASSERT_FALSE(stops.empty());
  const Stop& last = stops.back();
  EXPECT_EQ(last.Reason, StopReason::ProgramExit);
  EXPECT_EQ(last.State.Cpu.R[last.State.Cpu.RB][1], 100u);
  EXPECT_EQ(last.State.Cpu.R[last.State.Cpu.RB][3], 0u);
  FinishCase();
}

// An unhandled word in the middle of a straight line, met again each round: the stop
// there, a start again past it (PC moved on, as the debugger does), and the setting that
// steps over it; the console model raises the illegal-instruction exception instead.
TEST(BlockDispatch, UnhandledWordsStopWhereThePerStepPathStops) {
  for (HardwareModelKind model : kModels) {
    for (int advance : {0, 1}) {
      ExpectSameStops(
          std::string("unhandled word (") + ModelName(model) + (advance ? ", stepped over)" : ")"),
          [&](Trace& t) {
            SetUpTestMachine();
            Settings.HardwareModel = HardwareModelName(model);
            ResetMachine();
            Settings.AdvancePCOnUnhandled = advance;
            LoadProgram(0x8C010000, {
                                        0xE305,  // mov #5,r3
                                        0x7101,  // loop: add #1,r1
                                        0x7101,  //   add #1,r1
                                        0xFFFF,  //   unhandled
                                        0x7202,  //   add #2,r2
                                        0x4310,  //   dt r3
                                        0x8BFA,  //   bf loop
                                        0xAFFE,  // bra .
                                        0x0009,  // nop
                                    });
            for (int i = 0; i < 6; ++i) {
              t.Run(kLongRun / 10, "to the unhandled word");
              if (LastStopReason.load() == StopReason::Unhandled) CpuState.PC += 2;
            }
          });
    }
  }
  Settings.AdvancePCOnUnhandled = 0;
  FinishCase();
}

// A loader over code that ran: another program loaded at 0x8C010000 after the first
// reached its exit, then run from its start.
TEST(BlockDispatch, AProgramLoadedOverOneThatRanRunsAsLoaded) {
  for (HardwareModelKind model : kModels) {
    ExpectSameStops(std::string("calls, then division (") + ModelName(model) + ")", [&](Trace& t) {
      LoadProgramImage(std::string(SH4_PROGRAM_DIR) + "/sh4_calls.bin", model);
      t.Run(kToTheEnd, "calls");
      ASSERT_EQ(
          LoadBootFile((std::string(SH4_PROGRAM_DIR) + "/sh4_division.bin").c_str(), ScramblePlain),
          1);
      CpuState.PC = BootFileLoadAddress;
      t.Run(997, "division");
      t.Run(kToTheEnd, "division to the end");
      EXPECT_EQ(LastStopReason.load(), StopReason::ProgramExit);
    });
  }
  FinishCase();
}

}  // namespace
