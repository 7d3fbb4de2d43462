// Compiled FPU programs run through the real emulation thread until they reach the
// program-exit address: R0 and the result words at 0x8C800000 must equal the same source
// computed on the host. Where qemu-sh4 is a faithful reference, its run of the Linux
// variant must give the host's words too, so that a difference on the emulator is ours.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cpu/cpu_state.h"
#include "machine/memory.h"
#include "tests/sh4/program.h"
#include "tests/support/test_machine.h"

extern "C" {
uint32_t ProgramResults[PROGRAM_RESULT_WORDS];
uint32_t FpuHostMain_float_arithmetic(void);
uint32_t FpuHostMain_conversions(void);
uint32_t FpuHostMain_fmac_flags(void);
uint32_t FpuHostMain_vector_transform(void);
}

namespace {

constexpr uint32_t LoadAddress = 0x8C010000;
constexpr uint32_t ResultAddress = 0x8C800000;
constexpr uint64_t StepBudget = 5'000'000;

struct Program {
  const char* Name;
  uint32_t (*Host)();
};

const Program Programs[] = {
    {"float_arithmetic", FpuHostMain_float_arithmetic},
    {"conversions", FpuHostMain_conversions},
    {"fmac_flags", FpuHostMain_fmac_flags},
    {"vector_transform", FpuHostMain_vector_transform},
};

// The programs that qemu-sh4 computes faithfully (it has no FTRV, and with DN = 1 it
// raises no inexact or underflow for a result rounded to zero).
const Program QemuPrograms[] = {
    {"float_arithmetic", FpuHostMain_float_arithmetic},
    {"conversions", FpuHostMain_conversions},
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.Name; }

std::string ProgramPath(const Program& p, const char* suffix) {
  return std::string(FPU_PROGRAM_DIR) + "/fpu_" + p.Name + suffix;
}

// R0 followed by the result words.
std::vector<uint32_t> HostOutcome(const Program& p) {
  std::memset(ProgramResults, 0, sizeof ProgramResults);
  std::vector<uint32_t> outcome{p.Host()};
  outcome.insert(outcome.end(), std::begin(ProgramResults), std::end(ProgramResults));
  return outcome;
}

void ExpectSameWords(const std::vector<uint32_t>& actual, const std::vector<uint32_t>& expected,
                     const char* who) {
  ASSERT_EQ(actual.size(), expected.size()) << who;
  int reported = 0;
  for (size_t i = 0; i < actual.size() && reported < 8; ++i) {
    if (actual[i] == expected[i]) continue;
    ++reported;
    ADD_FAILURE() << who << (i == 0 ? ": R0" : ": word ") << (i == 0 ? "" : std::to_string(i - 1))
                  << std::hex << " is 0x" << actual[i] << ", the host computes 0x" << expected[i];
  }
}

class FpuProgramTest : public ::testing::TestWithParam<Program> {};
class FpuQemuTest : public ::testing::TestWithParam<Program> {};

std::string ParamName(const ::testing::TestParamInfo<Program>& info) { return info.param.Name; }

TEST_P(FpuProgramTest, EmulatorComputesWhatTheHostComputes) {
  const Program& p = GetParam();
  std::ifstream file(ProgramPath(p, ".bin"), std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty()) << ProgramPath(p, ".bin");
  SetUpTestMachine();
  uint8_t* ram = RegionPointer(LoadAddress, uint32_t(bytes.size()));
  ASSERT_NE(ram, nullptr);
  std::memcpy(ram, bytes.data(), bytes.size());
  CpuState.PC = LoadAddress;
  ASSERT_TRUE(RunUntilProgramExit(StepBudget)) << "PC " << std::hex << CpuState.PC;

  std::vector<uint32_t> emulated{CpuState.R[CpuState.RB][0]};
  for (int i = 0; i < PROGRAM_RESULT_WORDS; ++i)
    emulated.push_back(ReadLongWord(ResultAddress + 4 * uint32_t(i)));
  ExpectSameWords(emulated, HostOutcome(p), "emulator");
}

TEST_P(FpuQemuTest, QemuComputesWhatTheHostComputes) {
  const Program& p = GetParam();
  if (std::string(QEMU_SH4).empty()) GTEST_SKIP() << "qemu-sh4 not installed";
  std::string command = std::string(QEMU_SH4) + " " + ProgramPath(p, "-linux");
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<uint32_t> words;
  unsigned value;
  while (words.size() <= PROGRAM_RESULT_WORDS && std::fscanf(pipe, "%x", &value) == 1)
    words.push_back(value);
  EXPECT_EQ(pclose(pipe), 0) << command;
  ExpectSameWords(words, HostOutcome(p), "qemu-sh4");
}

INSTANTIATE_TEST_SUITE_P(Programs, FpuProgramTest, ::testing::ValuesIn(Programs), ParamName);
INSTANTIATE_TEST_SUITE_P(Programs, FpuQemuTest, ::testing::ValuesIn(QemuPrograms), ParamName);

}  // namespace
