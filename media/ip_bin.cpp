/*
 * Loads a disc boot sector into emulated RAM, splits its header into zero-terminated text fields
 * and looks up the game's settings under the title found there. LoadIpBin runs the whole sequence:
 * the file goes to a host buffer, then to RAM, and the header is parsed from RAM. The results stay
 * in globals. ResolveGameScrambleMode works on the profile a load left behind, so it belongs after
 * a successful load.
 */
#include "media/ip_bin.h"

#include <cstddef>
#include <cstring>

#include "machine/memory.h"
#include "media/boot_file.h"
#include "media/media_file.h"
#include "platform/host.h"
#include "services/message_output.h"
#include "services/settings.h"

IpBinHeaderRecord IpBinHeader = {};
GameProfileRecord GameProfile;
uint32_t IpBinSize = 0;
uint32_t IpBinLoaded = 0;

#define IP_BIN_FIELD(label, offset, width, member) \
  { label, offset, width, offsetof(IpBinHeaderRecord, member) }
// Each record member must hold Width + 1 bytes, because CopyHeaderFromRam puts a zero at
// text[Width]; the 128-byte title therefore has a 129-byte member. Entries follow the record's
// order, so disc count (0x2D) precedes disc number (0x2B).
const IpBinFieldInfo IpBinFields[IpBinFieldCount] = {
    IP_BIN_FIELD("Hardware ID:", 0x00, 16, hardwareId),
    IP_BIN_FIELD("Maker ID:", 0x10, 16, makerId),
    IP_BIN_FIELD("Checksum:", 0x20, 4, checksum),
    IP_BIN_FIELD("Disc Type:", 0x24, 7, discType),
    IP_BIN_FIELD("Number of Discs:", 0x2D, 1, discCount),
    IP_BIN_FIELD("Current Disc:", 0x2B, 1, discNumber),
    IP_BIN_FIELD("Area:", 0x30, 8, areaSymbols),
    IP_BIN_FIELD("Peripherals:", 0x38, 8, peripherals),
    IP_BIN_FIELD("Product Number:", 0x40, 10, productNumber),
    IP_BIN_FIELD("Product Version:", 0x4A, 6, productVersion),
    IP_BIN_FIELD("Release Date:", 0x50, 16, releaseDate),
    IP_BIN_FIELD("Bootfile Name:", 0x60, 16, bootFileName),
    IP_BIN_FIELD("Company:", 0x70, 16, company),
    IP_BIN_FIELD("Title:", 0x80, 128, title),
};
#undef IP_BIN_FIELD

// The result points into `header` itself, so writing through it changes the record. `field` must
// lie in 0 to IpBinFieldCount - 1.
char* IpBinFieldText(IpBinHeaderRecord& header, int field) {
  return reinterpret_cast<char*>(&header) + IpBinFields[field].RecordOffset;
}

namespace {

constexpr uint32_t kIpBinCapacity = SystemRamSize - IpBinLoadOffset;  // 16,744,448

void CopyHeaderFromRam(IpBinHeaderRecord& header) {
  const uint8_t* ram = MachineMemory.SystemRam + IpBinLoadOffset;
  for (int i = 0; i < IpBinFieldCount; ++i) {
    const IpBinFieldInfo& f = IpBinFields[i];
    char* text = IpBinFieldText(header, i);
    std::memcpy(text, ram + f.HeaderOffset, f.Width);
    text[f.Width] = '\0';
  }
}

// Both comparisons cover all 16 bytes, so the blank after "SEGA SEGAKATANA" has to be there too.
bool HeaderIdentifies(const IpBinHeaderRecord& header) {
  if (std::memcmp(header.hardwareId, "SEGA SEGAKATANA ", 16) != 0) return false;
  return std::memcmp(header.makerId, "SEGA ENTERPRISES", 16) == 0;
}

void ReportUnopenable(const char* path, const char* what) {
  DebugPrint("*IP.BIN '%s' could not be %s", path, what);
  ShowMessage("File I/O Error", MessageBoxIconStop | MessageBoxOk, "IP.BIN '%s' could not be %s",
              path, what);
}

}  // namespace

int LoadIpBin(const char* path) {
  if (MachineMemory.SystemRam == nullptr) {
    DebugPrint("*system RAM is not allocated");
    return 0;
  }
  PlatformFile* file = PlatformOpenFileForReading(path);
  if (file == nullptr) {
    ReportUnopenable(path, "opened");
    return 0;
  }
  uint64_t size = MediaFileSize(file);
  // A 20,971,520-byte file is cut to 16,744,448 bytes here, which keeps the copy below inside
  // system RAM.
  uint64_t placed = size < kIpBinCapacity ? size : kIpBinCapacity;
  DebugPrint("Loading IP.BIN into system RAM at 0x8c008000...");
  SetStatusText(0, "Loading IP.BIN into system RAM...");
  // Read aside first, so that a failed read changes nothing.
  auto buffer = AllocateMediaBuffer(placed);
  // A failed allocation counts as a failed read, so the file is closed in one place for both
  // cases.
  bool read = buffer && ReadMediaFile(file, buffer.get(), placed);
  PlatformCloseFile(file);
  if (!read) {
    ReportUnopenable(path, "read");
    SetStatusText(0, "Ready");
    return 0;
  }
  uint8_t* ram = MachineMemory.SystemRam + IpBinLoadOffset;
  std::memcpy(ram, buffer.get(), size_t(placed));
  IpBinSize = uint32_t(placed);
  if (placed < size)
    DebugPrint("@IP.BIN is larger than system RAM from 0x8c008000: %llu of %llu bytes loaded",
               static_cast<unsigned long long>(placed), static_cast<unsigned long long>(size));

  DebugPrint("Reading IP.BIN header...");
  // The fields come from RAM, so a file shorter than the header leaves the rest of
  // each field as RAM held it.
  IpBinHeaderRecord header;
  CopyHeaderFromRam(header);
  IpBinHeader = header;
  if (!HeaderIdentifies(header)) {
    DebugPrint("@IP.BIN header is invalid");
    int answer = ShowMessage("IP.BIN Error",
                             MessageBoxYesNo | MessageBoxDefaultButton2 | MessageBoxIconExclamation,
                             "IP.BIN header is invalid - Continue?");
    if (answer != MessageBoxResultYes) {
      // Declining clears just the bytes placed by this call; what RAM held there before is not
      // brought back. GameProfile and IpBinLoaded keep their earlier values.
      std::memset(ram, 0, size_t(placed));
      IpBinHeader = IpBinHeaderRecord{};
      SetStatusText(0, "Ready");
      return 0;
    }
  }

  DebugPrint("!IP.BIN header read");
  DebugPrint("Reading private profile for \" %s \"...", header.title);
  // The title is passed with its blank padding, both as the profile's section and as the fallback
  // display title.
  GameProfile.displayTitle = ReadSettingText(header.title, "Alttitle", header.title, 300);
  GameProfile.scrambleMode = ReadSettingInt(header.title, "Scrambled", ScrambleUseDefault);
  DebugPrint("!private profile read");
  IpBinLoaded = 1;
  DebugPrint("!IP.BIN \"%s\" loaded", path);
  SetStatusText(0, "IP.BIN \"%s\" loaded", path);

  if (SetCaptionHook) {
    // Header fields are padded with blanks; the caption shows the title without them.
    const std::string& title = GameProfile.displayTitle;
    // "  GAME  " gives first 2 and last 5, so substr(2, 4) yields "GAME". An all-blank title gives
    // npos, which substr would reject with an exception, hence the empty text.
    size_t first = title.find_first_not_of(' ');
    size_t last = title.find_last_not_of(' ');
    std::string caption =
        "Kestrova - " + (first == std::string::npos ? "" : title.substr(first, last - first + 1));
    SetCaptionHook(caption.c_str());
  }
  return 1;
}

// Storing the result means a later change of the default setting does not reach this game until
// its profile is read again.
int ResolveGameScrambleMode() {
  if (GameProfile.scrambleMode == ScrambleUseDefault)
    GameProfile.scrambleMode = Settings.DefaultScrambleMode;
  return GameProfile.scrambleMode;
}
