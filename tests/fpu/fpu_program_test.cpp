// Compiled FPU programs run through the real emulation thread until they reach the
// program-exit address: R0 and the result words at 0x8C800000 must equal the same source
// computed on the host. Where qemu-sh4 is a faithful reference, its run of the Linux
// variant must give the host's words too, so that a difference on the emulator is ours.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/sh4/program_runner.h"

extern "C" {
uint32_t FpuHostMain_float_arithmetic(void);
uint32_t FpuHostMain_conversions(void);
uint32_t FpuHostMain_fmac_flags(void);
uint32_t FpuHostMain_vector_transform(void);
}

namespace {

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

class FpuProgramTest : public ::testing::TestWithParam<Program> {};
class FpuQemuTest : public ::testing::TestWithParam<Program> {};

std::string ParamName(const ::testing::TestParamInfo<Program>& info) { return info.param.Name; }

TEST_P(FpuProgramTest, EmulatorComputesWhatTheHostComputes) {
  const Program& p = GetParam();
  ASSERT_TRUE(LoadAndRunProgram(ProgramPath(p, ".bin"), StepBudget));
  ExpectSameOutcome(HostOutcome(p.Host), EmulatedOutcome(), "emulator");
}

TEST_P(FpuQemuTest, QemuComputesWhatTheHostComputes) {
  const Program& p = GetParam();
  if (std::string(QEMU_SH4).empty()) GTEST_SKIP() << "qemu-sh4 not installed";
  ExpectSameOutcome(HostOutcome(p.Host), QemuOutcome(QEMU_SH4, ProgramPath(p, "-linux")),
                    "qemu-sh4");
}

INSTANTIATE_TEST_SUITE_P(Programs, FpuProgramTest, ::testing::ValuesIn(Programs), ParamName);
INSTANTIATE_TEST_SUITE_P(Programs, FpuQemuTest, ::testing::ValuesIn(QemuPrograms), ParamName);

}  // namespace
