// The disc boot sector: IP.BIN loaded at 0x8C008000, its header record and the
// game's profile from the settings file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t IpBinLoadOffset = 0x8000;  // into SystemRam: 0x8C008000
constexpr uint32_t IpBinLoadAddress = 0x8C008000;
constexpr uint32_t IpBinStartAddress = 0x8C008300;  // bootstrap at file offset 0x300
constexpr uint32_t IpBinHeaderSize = 256;

// The fourteen text fields, each its header bytes and a terminating zero.
struct IpBinHeaderRecord {
  char hardwareId[17];
  char makerId[17];
  char checksum[5];
  char discType[8];
  char discCount[2];
  char discNumber[2];
  char areaSymbols[9];
  char peripherals[9];
  char productNumber[11];
  char productVersion[7];
  char releaseDate[17];
  char bootFileName[17];
  char company[17];
  char title[129];
};
extern IpBinHeaderRecord IpBinHeader;

// The fields in record order, with where they sit in the header.
struct IpBinFieldInfo {
  const char* Label;  // as the header viewer shows it
  uint32_t HeaderOffset;
  uint32_t Width;
  size_t RecordOffset;
};
constexpr int IpBinFieldCount = 14;
extern const IpBinFieldInfo IpBinFields[IpBinFieldCount];
char* IpBinFieldText(IpBinHeaderRecord& header, int field);

struct GameProfileRecord {
  std::string displayTitle;  // "Alttitle", at most 299 characters
  int scrambleMode = 0;      // "Scrambled"; 3: the default mode
};
extern GameProfileRecord GameProfile;

extern uint32_t IpBinSize;    // bytes placed by the last read
extern uint32_t IpBinLoaded;  // never cleared once set

// 1: loaded (valid header, or the user chose to continue); 0: declined, or the
// file could not be opened or read.
int LoadIpBin(const char* path);

// The scramble mode for the loaded game's boot file: a profile value of 3 is
// replaced by the settings' default mode and stored back.
int ResolveGameScrambleMode();

// Fields of an IP.BIN made by our own builder (make-ipbin); texts are blank-padded
// to their width. The bootstrap at 0x300 jumps to 0x8C010000.
struct IpBinBuildFields {
  std::string HardwareId = "SEGA SEGAKATANA";
  std::string MakerId = "SEGA ENTERPRISES";
  std::string Checksum;  // empty: computed from product number and version
  std::string DeviceInfo = "GD-ROM";
  std::string DiscNumber = "1";
  std::string DiscCount = "1";
  std::string AreaSymbols = "JUE";
  std::string Peripherals = "E000F10";
  std::string ProductNumber = "T0000";
  std::string ProductVersion = "V1.000";
  std::string ReleaseDate = "20000101";
  std::string BootFileName = "1ST_READ.BIN";
  std::string Company = "KESTROVA";
  std::string Title = "KESTROVA TEST";
  uint32_t Size = 32768;
};
// false (with `error` set) when a text does not fit its field or the size is below 256.
bool BuildIpBin(const IpBinBuildFields& fields, std::vector<uint8_t>& out, std::string& error);
// The four-digit check value of the device information.
std::string IpBinCheckValue(const std::string& productNumber, const std::string& productVersion);
