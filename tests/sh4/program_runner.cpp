/*
 * Gets the outcome of a test program from the emulator, the host build or qemu in one shape, the
 * return value at index 0 and the result words after it, so that two outcomes can be compared
 * index by index. The emulator path goes through shared machine state: loading prepares the
 * machine and sets PC, running changes it, and the outcome must be read after the run and before
 * the next load. The host path goes through one global result array instead, and the qemu path
 * parses a child process's output.
 */
#include "tests/sh4/program_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "cpu/cpu_state.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "services/settings.h"
#include "tests/sh4/program.h"
#include "tests/support/test_machine.h"

extern "C" {
uint32_t ProgramResults[PROGRAM_RESULT_WORDS];
}

std::vector<uint32_t> HostOutcome(uint32_t (*host)()) {
  // Host programs share this array, so words that one leaves unwritten would otherwise keep an
  // earlier program's values.
  std::memset(ProgramResults, 0, sizeof ProgramResults);
  std::vector<uint32_t> outcome{host()};
  outcome.insert(outcome.end(), std::begin(ProgramResults), std::end(ProgramResults));
  return outcome;
}

bool LoadProgramImage(const std::string& path, HardwareModelKind model) {
  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
  EXPECT_FALSE(bytes.empty()) << path;
  if (bytes.empty()) return false;
  SetUpTestMachine();
  if (model != HardwareModelKind::Simple) {
    Settings.HardwareModel = HardwareModelName(model);
    ResetMachine();
  }
  uint8_t* ram = RegionPointer(ProgramLoadAddress, uint32_t(bytes.size()));
  EXPECT_NE(ram, nullptr) << path;
  if (!ram) return false;
  std::memcpy(ram, bytes.data(), bytes.size());
  CpuState.PC = ProgramLoadAddress;
  return true;
}

bool LoadAndRunProgram(const std::string& path, uint64_t maxSteps, HardwareModelKind model) {
  if (!LoadProgramImage(path, model)) return false;
  bool exited = RunUntilProgramExit(maxSteps);
  EXPECT_TRUE(exited) << path << " stopped at PC 0x" << std::hex << CpuState.PC
                      << " without reaching the program exit";
  return exited;
}

std::vector<uint32_t> EmulatedOutcome() {
  std::vector<uint32_t> outcome(1 + PROGRAM_RESULT_WORDS);
  outcome[0] = CpuState.R[CpuState.RB][0];
  std::memcpy(outcome.data() + 1, RegionPointer(ProgramResultAddress, 4 * PROGRAM_RESULT_WORDS),
              4 * PROGRAM_RESULT_WORDS);
  return outcome;
}

std::vector<uint32_t> QemuOutcome(const std::string& qemu, const std::string& program) {
  std::string command = "timeout 60 '" + qemu + "' '" + program + "'";
  std::vector<uint32_t> words;
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr) << command;
  if (!pipe) return words;
  // Parsing stops at the end of the output or at text that is not hexadecimal, so a run cut short
  // yields a short vector, which the size check in ExpectSameOutcome reports.
  unsigned value;
  while (std::fscanf(pipe, "%x", &value) == 1) words.push_back(value);
  EXPECT_EQ(pclose(pipe), 0) << command;
  return words;
}

void ExpectSameOutcome(const std::vector<uint32_t>& expected, const std::vector<uint32_t>& actual,
                       const char* who) {
  ASSERT_EQ(actual.size(), expected.size()) << who;
  for (size_t i = 0; i < expected.size(); ++i) {
    std::string place = i == 0 ? "R0" : "result word " + std::to_string(i - 1);
    EXPECT_EQ(actual[i], expected[i]) << who << ": " << place << std::hex << " is 0x"
                                      << actual[i] << ", the host computes 0x" << expected[i];
  }
}
