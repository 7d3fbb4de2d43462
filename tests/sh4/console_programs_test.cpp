// Console model: compiled SH-4 programs that poll the beam, time the timer unit, take
// timer interrupts and exceptions through VBR, run through the real emulation thread.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cpu/cpu_state.h"
#include "machine/hardware_model.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "platform/platform.h"
#include "services/settings.h"
#include "tests/sh4/program_runner.h"
#include "tests/support/test_machine.h"

namespace {

std::string ProgramPath(const char* name) {
  return std::string(SH4_PROGRAM_DIR) + "/sh4_" + name + ".bin";
}

// Runs the program to its exit in the console model; nothing on the way may be
// unmapped or unhandled. Returns R0 and the result words.
std::vector<uint32_t> RunConsoleProgram(const char* name, uint64_t maxSteps = 20'000'000) {
  EXPECT_TRUE(LoadAndRunProgram(ProgramPath(name), maxSteps, HardwareModelKind::Console));
  EXPECT_TRUE(ConsoleHardware());
  for (const std::string& line : PlatformDebugListLines()) {
    EXPECT_NE(line.rfind("UMA:", 0), 0u) << line;
    EXPECT_NE(line.rfind("Unhandled", 0), 0u) << line;
  }
  return EmulatedOutcome();
}

int CountDebugLinesStartingWith(const std::string& start) {
  int n = 0;
  for (const std::string& line : PlatformDebugListLines()) n += line.rfind(start, 0) == 0;
  return n;
}

TEST(ConsolePrograms, PollingLoopsOfEveryLengthSeeLineZero) {
  std::vector<uint32_t> outcome = RunConsoleProgram("console_beam_poll");
  ASSERT_EQ(outcome[0], 17u) << "waits done";
  for (int n = 0; n <= 16; ++n) {
    SCOPED_TRACE(n == 0 ? std::string("VGA timing, 8 steps") : "loop of " + std::to_string(n));
    uint32_t status = outcome[1 + n];
    EXPECT_EQ(status & 0x3FF, 0u) << std::hex << status;
    EXPECT_NE(status & (1u << 13), 0u) << "line 0 lies in the vertical blank";
  }
}

TEST(ConsolePrograms, TimerChannelsCountAtTheirPrescaledRate) {
  std::vector<uint32_t> outcome = RunConsoleProgram("console_timer_rates");
  ASSERT_EQ(outcome[0], 8u);
  const uint32_t* r = &outcome[1];
  // Pφ = CPU / 4; TCR bits 2-0 = 0 ... 4 divide it by 4, 16, 64, 256, 1024.
  const uint64_t cyclesPerCount[5] = {16, 64, 256, 1024, 4096};
  for (int p = 0; p < 5; ++p)
    EXPECT_EQ(r[p], uint32_t(0xFFFFFFFFu - 10000 / cyclesPerCount[p])) << "prescaler " << p;

  // Channel 1, count by count: from 5 with TCOR1 = 100, counting below 0 reloads.
  uint32_t count = 5;
  bool underflow = false;
  for (uint64_t i = 0; i < 10000 / 16; ++i) {
    if (count == 0) {
      count = 100;
      underflow = true;
    } else {
      --count;
    }
  }
  EXPECT_EQ(r[5], count) << "TCNT1 through its underflows";
  EXPECT_EQ((r[6] >> 8) & 1, underflow ? 1u : 0u) << "TCR1.UNF";
  EXPECT_EQ(r[7], 0xFFFFFFFFu - 5000 / 64) << "TCNT2 keeps its count once stopped";
}

TEST(ConsolePrograms, TimerInterruptHandlerCountsTicksAndSrDecidesWhen) {
  std::vector<uint32_t> outcome = RunConsoleProgram("console_interrupts");
  const uint32_t* r = &outcome[1];
  uint32_t loop = r[14], slot = r[15];

  // Ten ticks while the loop ran: 16,000 cycles of a three-step loop.
  EXPECT_EQ(r[2], 10u);
  EXPECT_GT(r[1], 4500u) << "the main loop ran between the interrupts";
  EXPECT_LT(r[1], 5400u);
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE("interrupt " + std::to_string(k));
    uint32_t spc = r[64 + 2 * k], intevt = r[65 + 2 * k];
    EXPECT_EQ(intevt, 0x400u) << "TUNI0";
    EXPECT_GE(spc, loop);
    EXPECT_LT(spc, slot) << "SPC is never the delay slot of the loop's BF/S";
  }

  EXPECT_EQ(r[4], r[3]) << "IMASK = 5 holds back a priority-5 request";
  EXPECT_EQ(r[5], r[4] + 1) << "IMASK = 4 takes it before the next instruction";
  EXPECT_EQ(r[7], r[6]) << "BL = 1 blocks it";
  EXPECT_EQ(r[8], r[7] + 1) << "BL = 0 takes it at once";
  EXPECT_GT(r[10], r[9]) << "an interrupt ended SLEEP";
  EXPECT_EQ(r[12], r[11]) << "SPC of the waking interrupt: the instruction after SLEEP";
  EXPECT_EQ(outcome[0], r[0]);
}

TEST(ConsolePrograms, IllegalInstructionsAndTrapaEnterTheHandlerAtVbrPlus0x100) {
  std::vector<uint32_t> outcome = RunConsoleProgram("console_exceptions");
  const uint32_t* r = &outcome[1];
  ASSERT_EQ(outcome[0], 4u);
  const uint32_t expevt[4] = {0x180, 0x1A0, 0x1A0, 0x160};
  const char* what[4] = {"general illegal", "undefined word in a slot", "branch in a slot",
                         "TRAPA"};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(what[k]);
    EXPECT_EQ(r[1 + k], expevt[k]);
    EXPECT_EQ(r[5 + k], r[9 + k]) << "SPC";
  }
  EXPECT_EQ(r[13], 0u) << "a branch with an illegal slot is not taken";
  EXPECT_EQ(CountDebugLinesStartingWith("@Exception 0x180 (general illegal instruction H'FFFD)"),
            1);
  EXPECT_EQ(CountDebugLinesStartingWith("@Exception 0x1A0 (slot illegal instruction H'FFFD)"), 1);
  EXPECT_EQ(CountDebugLinesStartingWith("@Exception 0x1A0 (slot illegal instruction H'000B)"), 1);
}

// Everything a run leaves: the CPU, the result words, the timer unit, the ASIC's status
// and the beam's position.
std::vector<uint32_t> MachineSnapshot() {
  std::vector<uint32_t> words(sizeof(CpuState) / 4);
  std::memcpy(words.data(), &CpuState, sizeof(CpuState));
  const uint8_t* results = RegionPointer(ProgramResultAddress, 1024);
  words.insert(words.end(), reinterpret_cast<const uint32_t*>(results),
               reinterpret_cast<const uint32_t*>(results + 1024));
  for (uint32_t address = 0xFFD80000; address < 0xFFD80030; address += 4)
    words.push_back(ReadLongWord(address));
  words.push_back(ReadLongWord(0xA05F6900));
  words.push_back(ReadLongWord(0xA05F810C));
  return words;
}

// The same program and step count give the same machine, whether it ran in one go or
// was stopped and started again on the way.
TEST(ConsolePrograms, SameStepCountGivesTheSameState) {
  constexpr uint64_t kSteps = 23'456;  // in the middle of the interrupt program
  std::vector<uint32_t> runs[3];
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(LoadProgramImage(ProgramPath("console_interrupts"), HardwareModelKind::Console));
    uint64_t start = ExecutedSteps.load();
    if (run == 2) {
      EXPECT_FALSE(RunUntilProgramExit(10'000));
    }
    EXPECT_FALSE(RunUntilProgramExit(kSteps - (ExecutedSteps.load() - start)));
    EXPECT_EQ(ExecutedSteps.load() - start, kSteps);
    runs[run] = MachineSnapshot();
  }
  EXPECT_GT(runs[0][sizeof(CpuState) / 4], 3u) << "interrupts were taken on the way";
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_EQ(runs[0], runs[2]);
}

}  // namespace
