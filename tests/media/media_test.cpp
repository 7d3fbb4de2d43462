/*
 * Puts the machine and the global media state back to a known start before each test, and gives
 * the tests helpers for files, debug lines, status texts and RAM. SetUp installs a hook that
 * copies each caption into the static Caption, where a test reads it after a load. TearDown
 * removes the hook and frees the ISO image, so neither outlives the test.
 */
#include "tests/media/media_test.h"

#include <fstream>
#include <iterator>

#include "platform/host.h"
#include "services/settings.h"

std::string MediaTest::Caption;

std::string TestFile(const std::string& name) { return TestDirectory() + "/" + name; }

void WriteTestFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

std::vector<uint8_t> ReadTestFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  // A xorshift generator whose state is 0 stays at 0; the + 1 lets seed 0 start from 1.
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bytes[i] = uint8_t(x >> 8);
  }
  return bytes;
}

std::vector<std::string> DebugLines() { return PlatformDebugListLines(); }

std::vector<std::string> DebugLinesFrom(const std::string& first) {
  std::vector<std::string> lines = DebugLines();
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == first) return std::vector<std::string>(lines.begin() + long(i), lines.end());
  return {};
}

bool AnyDebugLineStartsWith(const std::string& prefix) {
  for (const std::string& line : DebugLines())
    if (line.rfind(prefix, 0) == 0) return true;
  return false;
}

std::vector<std::string> StatusTexts() {
  std::vector<std::string> texts;
  for (const HeadlessStatusRecord& r : HeadlessStatusHistory())
    if (r.Pane == 0) texts.push_back(r.Text);
  return texts;
}

uint8_t* Ram(uint32_t address) {
  // The mask drops the top four bits, so 0x8C008000 becomes 0x0C008000 before the base is taken
  // off. The address must lie in system RAM, since the offset is used unchecked.
  return MachineMemory.SystemRam + ((address & 0x0FFFFFFF) - SystemRamBase);
}

void MediaTest::SetUp() {
  SetUpTestMachine();
  IpBinHeader = IpBinHeaderRecord{};
  GameProfile = GameProfileRecord{};
  IpBinSize = 0;
  IpBinLoaded = 0;
  BootFileSize = 0;
  BootFileLoaded = 0;
  FreeIsoImage();
  IsoLoaded = 0;
  PendingDiscCommand = {0, 0};
  Caption.clear();
  SetCaptionHook = [](const char* caption) { Caption = caption; };
  Settings.DumpOnLimit = 0;
}

void MediaTest::TearDown() {
  SetCaptionHook = nullptr;
  FreeIsoImage();
}
