// The settings-file reader and writer on arbitrary file contents: reads never fail or
// overrun, and a write that is accepted reads back as written while every other key
// keeps its value.
#include <strings.h>

#include <cstring>
#include <string>

#include "platform/platform.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
// Blanks around names and values are not part of them.
std::string Trim(const std::string& s) {
  size_t first = s.find_first_not_of(" \t"), last = s.find_last_not_of(" \t");
  return first == std::string::npos ? "" : s.substr(first, last - first + 1);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpFuzzMachine();
  std::string path = FuzzDirectory() + "/fuzz.ini";
  // The first bytes choose a section, key and value; the rest is the file.
  size_t split = size < 24 ? size : 24;
  std::string head(reinterpret_cast<const char*>(data), split);
  WriteFuzzFile(path, data + split, size - split);
  const char* file = path.c_str();

  // Names and values end at a NUL, as C strings do.
  auto text = [&](size_t from, size_t count) {
    return std::string(head.substr(from, count).c_str());
  };
  std::string section = text(0, head.size() / 3);
  std::string key = text(head.size() / 3, head.size() / 3);
  std::string value = text(2 * (head.size() / 3), std::string::npos);
  for (size_t room : {1u, 2u, 16u, 300u})
    if (PlatformProfileReadText(file, section.c_str(), key.c_str(), "x", room).size() >= room)
      __builtin_trap();
  PlatformProfileReadInt(file, section.c_str(), key.c_str(), 7);

  std::string other = PlatformProfileReadText(file, "Settings", "BIOSImage", "", 4096);
  if (PlatformProfileWriteText(file, section.c_str(), key.c_str(), value.c_str())) {
    std::string back = PlatformProfileReadText(file, section.c_str(), key.c_str(), "", 4096);
    if (back != Trim(value)) __builtin_trap();
    bool same = strcasecmp(Trim(section).c_str(), "Settings") == 0 &&
                strcasecmp(Trim(key).c_str(), "BIOSImage") == 0;
    if (!same && PlatformProfileReadText(file, "Settings", "BIOSImage", "", 4096) != other)
      __builtin_trap();
  }
  return 0;
}
