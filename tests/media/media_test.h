// Shared fixture of the media tests: a fresh machine, media state as at start-up,
// and small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "machine/memory.h"
#include "media/bios_services.h"
#include "media/boot_file.h"
#include "media/images.h"
#include "media/ip_bin.h"
#include "platform/platform.h"
#include "tests/support/test_machine.h"

std::string TestFile(const std::string& name);
void WriteTestFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadTestFile(const std::string& path);
// Bytes whose value depends on position and seed, so that misplaced bytes show.
std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed);
std::vector<std::string> DebugLines();
// Lines from the first one equal to `first` on (empty when it is absent).
std::vector<std::string> DebugLinesFrom(const std::string& first);
bool AnyDebugLineStartsWith(const std::string& prefix);
std::vector<std::string> StatusTexts();
uint8_t* Ram(uint32_t address);

class MediaTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The last caption LoadIpBin set.
  static std::string Caption;
};
