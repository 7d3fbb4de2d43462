// Compiled FPU programs run through the real emulation thread until they reach the
// program-exit address: R0 and the result words at 0x8C800000 must equal the same source
// computed on the host. Where qemu-sh4 is a faithful reference, its run of the Linux
// variant must give the host's words too, so that a difference on the emulator is ours.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/sh4/program.h"
#include "tests/sh4/program_runner.h"
#include "tests/support/test_machine.h"

extern "C" {
uint32_t FpuHostMain_float_arithmetic(void);
uint32_t FpuHostMain_conversions(void);
uint32_t FpuHostMain_fmac_flags(void);
uint32_t FpuHostMain_vector_transform(void);
uint32_t FpuHostMain_signed_zeros(void);
}

namespace {

constexpr uint64_t kStepBudget = 5'000'000;

struct Program {
  const char* Name;
  uint32_t (*Host)();
};

const Program kPrograms[] = {
    {"float_arithmetic", FpuHostMain_float_arithmetic},
    {"conversions", FpuHostMain_conversions},
    {"fmac_flags", FpuHostMain_fmac_flags},
    {"vector_transform", FpuHostMain_vector_transform},
};

// The programs that qemu-sh4 computes faithfully (it has no FTRV, and with DN = 1 it
// raises no inexact or underflow for a result rounded to zero).
const Program kQemuPrograms[] = {
    {"float_arithmetic", FpuHostMain_float_arithmetic},
    {"conversions", FpuHostMain_conversions},
    {"signed_zeros", FpuHostMain_signed_zeros},
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.Name; }

std::string ProgramPath(const Program& p, const char* suffix) {
  return std::string(FPU_PROGRAM_DIR) + "/fpu_" + p.Name + suffix;
}

class FpuProgramTest : public ::testing::TestWithParam<Program> {};
class FpuQemuTest : public ::testing::TestWithParam<Program> {};

std::string ParamName(const ::testing::TestParamInfo<Program>& info) { return info.param.Name; }

TEST_P(FpuProgramTest, EmulatorComputesWhatTheHostComputes) {
  const Program& p = GetParam();
  ASSERT_TRUE(LoadAndRunProgram(ProgramPath(p, ".bin"), kStepBudget));
  ExpectSameOutcome(HostOutcome(p.Host), EmulatedOutcome(), "emulator");
}

TEST_P(FpuQemuTest, QemuComputesWhatTheHostComputes) {
  const Program& p = GetParam();
  if (std::string(QEMU_SH4).empty()) GTEST_SKIP() << "qemu-sh4 not installed";
  ExpectSameOutcome(HostOutcome(p.Host), QemuOutcome(QEMU_SH4, ProgramPath(p, "-linux")),
                    "qemu-sh4");
}

// Signed zeros through the windowless runner as a user runs a program: its exit status
// (R0 AND 0xFF) and the dumped result words against the host's.
TEST(FpuKestrovaRunTest, SignedZerosComeOutAsOnTheHost) {
  SetUpTestMachine();  // for the temporary directory
  std::string dump = TestDirectory() + "/signed_zeros.words";
  std::string command = std::string(KESTROVA_RUN) + " --quiet --settings /dev/null --load " +
                        FPU_PROGRAM_DIR + "/fpu_signed_zeros.bin@0x" +
                        "8C010000 --pc 0x8C010000 --max-steps 1000000 --dump-memory 0x8C800000:" +
                        std::to_string(4 * PROGRAM_RESULT_WORDS) + ":" + dump + " 2>/dev/null";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << command;
  std::vector<uint32_t> outcome(1 + PROGRAM_RESULT_WORDS);
  outcome[0] = uint32_t(WEXITSTATUS(status));
  std::ifstream in(dump, std::ios::binary);
  in.read(reinterpret_cast<char*>(outcome.data() + 1), 4 * PROGRAM_RESULT_WORDS);
  ASSERT_EQ(in.gcount(), 4 * PROGRAM_RESULT_WORDS) << command;
  std::vector<uint32_t> host = HostOutcome(FpuHostMain_signed_zeros);
  host[0] &= 0xFF;
  ExpectSameOutcome(host, outcome, "kestrova-run");
}

INSTANTIATE_TEST_SUITE_P(Programs, FpuProgramTest, ::testing::ValuesIn(kPrograms), ParamName);
INSTANTIATE_TEST_SUITE_P(Programs, FpuQemuTest, ::testing::ValuesIn(kQemuPrograms), ParamName);

}  // namespace
