// Compiled SH-4 programs run through the real emulation thread until they reach the
// program-exit address; R0 and the result words at 0x8C800000 are compared with the
// same C source computed on the host. The Linux variants run under qemu-sh4 show that
// the cross compiler's output computes those values too, so a difference on the
// emulator is the emulator's.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "cpu/cpu_state.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "platform/platform.h"
#include "tests/sh4/program_runner.h"
#include "tests/support/test_machine.h"

extern "C" {
uint32_t HostMain_calls(void);
uint32_t HostMain_switch_tables(void);
uint32_t HostMain_multiply(void);
uint32_t HostMain_division(void);
uint32_t HostMain_shifts(void);
uint32_t HostMain_load_store(void);
uint32_t HostMain_mac(void);
}

namespace {

constexpr uint64_t kStepBudget = 20'000'000;

struct CompiledProgram {
  const char* Name;
  uint32_t (*Host)();  // the same source built for the host
  bool Linux;          // has a qemu-sh4 variant
};

const CompiledProgram kPrograms[] = {
    {"calls", HostMain_calls, true},
    {"switch_tables", HostMain_switch_tables, true},
    {"multiply", HostMain_multiply, true},
    {"division", HostMain_division, true},
    {"division_div1", HostMain_division, true},
    {"shifts", HostMain_shifts, true},
    {"load_store", HostMain_load_store, true},
    {"mac", HostMain_mac, false},
};

void PrintTo(const CompiledProgram& program, std::ostream* out) { *out << program.Name; }

std::string ProgramPath(const std::string& name, const char* suffix) {
  return std::string(SH4_PROGRAM_DIR) + "/sh4_" + name + suffix;
}

// Runs the program to its exit; no access on the way may be unmapped or unhandled.
bool RunProgram(const std::string& name) {
  bool exited = LoadAndRunProgram(ProgramPath(name, ".bin"), kStepBudget);
  for (const std::string& line : PlatformDebugListLines()) {
    EXPECT_NE(line.rfind("UMA:", 0), 0u) << line;
    EXPECT_NE(line.rfind("Unhandled", 0), 0u) << line;
  }
  return exited;
}

std::string ExitLine(uint32_t r0) {
  char line[64];
  std::snprintf(line, sizeof line, "program terminated, return code 0x%x", r0);
  return line;
}

class CompiledProgramTest : public ::testing::TestWithParam<CompiledProgram> {};

TEST_P(CompiledProgramTest, EmulatorComputesWhatTheHostComputes) {
  const CompiledProgram& program = GetParam();
  std::vector<uint32_t> expected = HostOutcome(program.Host);
  ASSERT_TRUE(RunProgram(program.Name));
  std::vector<uint32_t> emulated = EmulatedOutcome();
  EXPECT_TRUE(DebugListContains(ExitLine(emulated[0])));
  ExpectSameOutcome(expected, emulated, "emulator");
}

TEST_P(CompiledProgramTest, CompiledCodeComputesWhatTheHostComputesUnderQemu) {
  const CompiledProgram& program = GetParam();
  if (!program.Linux) GTEST_SKIP() << "no qemu-sh4 variant";
  if (std::strlen(QEMU_SH4) == 0) GTEST_SKIP() << "qemu-sh4 not installed";
  ExpectSameOutcome(HostOutcome(program.Host),
                    QemuOutcome(QEMU_SH4, ProgramPath(program.Name, "-linux")), "qemu-sh4");
}

INSTANTIATE_TEST_SUITE_P(Programs, CompiledProgramTest, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<CompiledProgram>& info) {
                           return std::string(info.param.Name);
                         });

// trapa.S: three traps through VBR + 0x100 from bank 0; see the program for the layout.
TEST(TrapaProgram, HandlerReachedThroughVbrReturnsWithRte) {
  ASSERT_TRUE(RunProgram("trapa"));
  std::vector<uint32_t> outcome = EmulatedOutcome();
  EXPECT_EQ(outcome[0], 3u);
  std::vector<uint32_t> r(outcome.begin() + 1, outcome.end());  // the result words
  EXPECT_EQ(r[0], 3u) << "traps taken";

  // What the handler saw, per trap: TRA, EXPEVT, SPC, SSR, SGR, SR, bank 0's R0 and R7.
  const uint32_t tra[3] = {0x20 << 2, 0xFF << 2, 0};
  const uint32_t spc[3] = {r[10], r[15], r[16]};
  for (int i = 0; i < 3; ++i) {
    const uint32_t* seen = &r[32 + 8 * i];
    SCOPED_TRACE("trap " + std::to_string(i + 1));
    EXPECT_EQ(seen[0], tra[i]) << "TRA";
    EXPECT_EQ(seen[1], 0x160u) << "EXPEVT";
    EXPECT_EQ(seen[2], spc[i]) << "SPC: the instruction after TRAPA";
    EXPECT_EQ(seen[4], r[11]) << "SGR: R15 at the trap";
    EXPECT_EQ(seen[5] & 0x70000000, 0x70000000u) << "MD, RB, BL in the handler";
  }
  // SR at each trap: MD = BL = 1, bank 0, IMASK 15, T as set before the TRAPA.
  EXPECT_EQ(r[32 + 3], 0x500000F1u) << "SSR of trap 1";
  EXPECT_EQ(r[40 + 3], 0x500000F0u) << "SSR of trap 2";
  EXPECT_EQ(r[32 + 6], 0x10u) << "bank 0 R0 seen from the handler";
  EXPECT_EQ(r[32 + 7], 0x17u) << "bank 0 R7 seen from the handler";

  // After trap 1: T restored from SSR, bank 0's registers kept except R1, which the
  // handler wrote with LDC R3,R1_BANK; SR back to bank 0.
  EXPECT_EQ(r[1], 1u) << "T after RTE";
  const uint32_t registers[8] = {0x10, 0xC0FFEE11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(r[2 + i], registers[i]) << "R" << i << " after trap 1";
  EXPECT_EQ(r[12], 0x500000F1u) << "SR after RTE";

  // After trap 2: the handler moved SPC past the next MOV and set T in SSR.
  EXPECT_EQ(r[13], 0u) << "the skipped MOV #1,R8 ran";
  EXPECT_EQ(r[14], 1u) << "T from the modified SSR";
  EXPECT_TRUE(DebugListContains(ExitLine(3)));
}

// simple_timer_poll.S: the timer unit polled in the simple model, where the run loop
// works the counts out when the program looks (see the program for the layout). The
// reference is the debugger's single step, which ticks the timer after every
// instruction. The loop's run is also cut into pieces of many sizes: at the end of each
// the whole timer block must equal the reference's after as many steps.
TEST(SimpleTimerProgram, PollsSeeTheCountsOfTheStepByStepTimer) {
  const std::string path = ProgramPath("simple_timer_poll", ".bin");
  auto timerBlock = [] {
    const uint8_t* block = MachineMemory.Blocks[BlockTmu];
    return std::vector<uint8_t>(block, block + RegisterBlocks[BlockTmu].Size);
  };
  ASSERT_TRUE(LoadProgramImage(path));
  std::vector<std::vector<uint8_t>> stepped{timerBlock()};  // after 0, 1, 2 ... steps
  while (CpuState.PC != ProgramExitAddress && stepped.size() < 100'000) {
    PerformCpuStep();
    stepped.push_back(timerBlock());
  }
  ASSERT_EQ(CpuState.PC, ProgramExitAddress);
  const std::vector<uint32_t> expected = EmulatedOutcome();
  const uint64_t total = stepped.size() - 1;

  ASSERT_TRUE(RunProgram("simple_timer_poll"));
  ExpectSameOutcome(expected, EmulatedOutcome(), "run loop");

  ASSERT_TRUE(LoadProgramImage(path));
  const uint64_t pieces[] = {1, 2, 3, 7, 64, 999, 4'095, 4'096, 4'097, 5};
  uint64_t done = 0;
  for (int k = 0; done < total; ++k) {
    const uint64_t before = ExecutedSteps.load();
    RunUntilProgramExit(pieces[k % std::size(pieces)]);
    done += ExecutedSteps.load() - before;
    ASSERT_LE(done, total);
    ASSERT_EQ(timerBlock(), stepped[done]) << "after " << done << " steps";
  }
  ExpectSameOutcome(expected, EmulatedOutcome(), "run loop in pieces");

  // A few counts worked out by hand, so that both sides cannot go wrong alike. The step
  // that writes TSTR counts already; a read sees the counts of the steps before it.
  const uint32_t* r = &expected[1];
  EXPECT_EQ(expected[0], 186u) << "result words";
  // A: two counts from 0x250000, a reload to 0xF00000 at the third, then 9 steps a pass.
  EXPECT_EQ(r[0], 0x50000u);
  EXPECT_EQ(r[1], 0x100u) << "TCR0.UNF";
  EXPECT_EQ(r[2], 0x700000u);
  // C: with TCOR0 = 0x100000 the count reloads to 0 and then at every step; with
  // TCOR0 = 0, 13 counts are five down, a reload to 0xFFF00000 and seven down.
  EXPECT_EQ(r[141], 0u);
  EXPECT_EQ(r[142], 0x100u) << "set again by the next step's reload";
  EXPECT_EQ(r[145], 0xFF800000u);
  EXPECT_EQ(r[146], 0u) << "cleared and no reload since";
  // E: channel 1 counted 52 steps, up to the write that stopped it; the word read of
  // TCNT0's upper half comes 15 steps after its long-word read.
  EXPECT_EQ(r[168], 0x12345678u - 52) << "TCNT1";
  EXPECT_EQ(r[174], 7u) << "TSTR";
  EXPECT_EQ(r[176], (r[170] - 15 * 0x100000) >> 16);
}

}  // namespace
