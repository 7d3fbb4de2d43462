/*
 * Puts a boot executable into system RAM, plain or descrambled, and picks the address where
 * execution starts. LoadBootFile uses its name as the path, while LoadHeaderBootFile first vets
 * the name and joins it to the IP.BIN's folder; both end in LoadBootFileAt. That function reads
 * into a temporary buffer and touches RAM and the two globals only once the read succeeded, so
 * after a failure they still describe the previous load. SetStartAfterLoad looks at the load flags
 * and therefore has to run after the loads.
 */
#include "media/boot_file.h"

#include <cctype>
#include <cstring>
#include <string>

#include "cpu/cpu_state.h"
#include "media/ip_bin.h"
#include "media/media_file.h"
#include "services/message_output.h"

uint32_t BootFileSize = 0;
uint32_t BootFileLoaded = 0;

namespace {

// Has to match the largest block of the descrambler: slices move only within their block, so a
// byte placed below the capacity comes from less than this far beyond it.
constexpr uint64_t kLargestScrambledBlock = 0x200000;

void ReportUnreadable(const char* name, bool noMemory) {
  if (noMemory)
    DebugPrint("*not enough memory to load boot file '%s'", name);
  else
    DebugPrint("*boot file '%s' could not be read", name);
  ShowMessage("File I/O Error", MessageBoxIconStop | MessageBoxOk,
              "boot file '%s' could not be read", name);
}

}  // namespace

bool IsFirstReadName(const char* name) {
  const char* last = std::strrchr(name, '/');
  last = last ? last + 1 : name;
  size_t length = std::strlen(last);
  while (length > 0 && last[length - 1] == ' ') --length;
  static const char wanted[] = "1st_read.bin";
  // sizeof counts the terminating zero, so the name must have exactly 12 characters.
  if (length != sizeof(wanted) - 1) return false;
  for (size_t i = 0; i < length; ++i)
    if (std::tolower(static_cast<unsigned char>(last[i])) != wanted[i]) return false;
  return true;
}

namespace {

void ReportNotFound(const char* name) {
  DebugPrint("@boot file '%s' could not found", name);
  ShowMessage("File I/O Error", MessageBoxIconStop | MessageBoxOk, "boot file '%s' could not found",
              name);
}

// Loads the file at `path`; the messages and the 1ST_READ.BIN test use `name`.
int LoadBootFileAt(const char* name, const char* path, ScrambleMode mode) {
  if (MachineMemory.SystemRam == nullptr) {
    DebugPrint("*system RAM is not allocated");
    return 0;
  }
  PlatformFile* file = PlatformOpenFileForReading(path);
  if (file == nullptr) {
    ReportNotFound(name);
    return 0;
  }
  uint64_t size = MediaFileSize(file);
  // ScrambleUseDefault matches neither test and so loads the file plain.
  bool unscramble = mode == ScrambleAlways || (mode == ScrambleByName && IsFirstReadName(name));
  uint64_t placed = size < BootFileCapacity ? size : BootFileCapacity;
  uint8_t* target = MachineMemory.SystemRam + BootFileLoadOffset;

  if (!unscramble) {
    DebugPrint("loading boot file into system ram...");
    SetStatusText(0, "Loading Boot File...");
    // Read aside first, so that a failed read leaves system RAM as it was.
    auto buffer = AllocateMediaBuffer(placed);
    bool read = buffer && ReadMediaFile(file, buffer.get(), placed);
    PlatformCloseFile(file);
    if (!read) {
      ReportUnreadable(name, !buffer);
      return 0;
    }
    std::memcpy(target, buffer.get(), size_t(placed));
  } else {
    DebugPrint("descrambling boot file...");
    SetStatusText(0, "Descrambling Boot File...");
    // For a file of 20,000,000 bytes this reads 16,711,680 + 2,097,152 = 18,808,832 bytes; a
    // smaller file is read whole.
    uint64_t needed = BootFileCapacity + kLargestScrambledBlock;
    if (needed > size) needed = size;
    auto buffer = AllocateMediaBuffer(needed);
    bool read = buffer && ReadMediaFile(file, buffer.get(), needed);
    PlatformCloseFile(file);
    if (!read) {
      ReportUnreadable(name, !buffer);
      return 0;
    }
    // The full file size goes in besides the bytes at hand, because it seeds the permutation and
    // fixes the block layout. Passing the shortened length instead would scramble the result for a
    // larger file.
    DescrambleBootFilePart(buffer.get(), size_t(needed), size, target, BootFileCapacity);
    DebugPrint("loading boot file into system ram...");
    SetStatusText(0, "Loading Boot File...");
  }
  if (placed < size)
    DebugPrint("@boot file is larger than system RAM from 0x8c010000: %llu of %llu bytes loaded",
               static_cast<unsigned long long>(placed), static_cast<unsigned long long>(size));

  BootFileSize = uint32_t(placed);
  BootFileLoaded = 1;
  DebugPrint("!Boot file \"%s\" loaded", name);
  SetStatusText(0, "Boot file \"%s\" loaded", name);
  return 1;
}

}  // namespace

int LoadBootFile(const char* name, ScrambleMode mode) {
  DebugPrint("searching for boot file \"%s\"", name);
  return LoadBootFileAt(name, name, mode);
}

bool IsPlainBootFileName(const char* name) {
  // A null name becomes empty and is refused, which lets LoadHeaderBootFile build a string from
  // the name afterwards.
  std::string plain = name ? name : "";
  while (!plain.empty() && plain.back() == ' ') plain.pop_back();
  return !plain.empty() && plain != "." && plain != ".." && plain.find('/') == std::string::npos;
}

int LoadHeaderBootFile(const char* ipBinPath, const char* name, ScrambleMode mode) {
  DebugPrint("searching for boot file \"%s\"", name);
  if (!IsPlainBootFileName(name)) {
    ReportNotFound(name);
    return 0;
  }
  std::string path = ipBinPath ? ipBinPath : "";
  size_t slash = path.rfind('/');
  // The slash is kept: "discs/a/IP.BIN" yields "discs/a/" plus the name.
  path = slash == std::string::npos ? std::string(name) : path.substr(0, slash + 1) + name;
  return LoadBootFileAt(name, path.c_str(), mode);
}

void SetStartAfterLoad() {
  // An IP.BIN wins when both are loaded, and its address also serves when neither is.
  CpuState.PC = BootFileLoaded && !IpBinLoaded ? BootFileStartAddress : IpBinStartAddress;
}
