// LoadIpBin on arbitrary files, answered Yes or No, with a settings-file profile for
// the title the file carries.
#include <cstring>
#include <string>

#include "machine/memory.h"
#include "media/ip_bin.h"
#include "platform/platform.h"
#include "services/settings.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpFuzzMachine();
  // The file's length picks the answer (bit 0: Yes) and whether a profile exists (bit 1).
  unsigned flags = unsigned(size & 3);

  std::string path = FuzzDirectory() + "/IP.BIN";
  WriteFuzzFile(path, data, size);
  // A profile section named by the title, with values from the end of the input.
  std::string ini;
  if (flags & 2 && size >= 0x100) {
    std::string title(reinterpret_cast<const char*>(data) + 0x80, 128);
    title.resize(std::strlen(title.c_str()));
    std::string tail(reinterpret_cast<const char*>(data) + 0x100,
                     size - 0x100 < 64 ? size - 0x100 : 64);
    ini = "[" + title + "]\nAlttitle=" + tail + "\nScrambled=" + tail + "\n";
  }
  WriteFuzzFile(Settings.SettingsFile, reinterpret_cast<const uint8_t*>(ini.data()), ini.size());

  HeadlessScriptMessageBoxAnswers({flags & 1 ? MessageBoxResultYes : MessageBoxResultNo});
  HeadlessClearMessageBoxes();
  int result = LoadIpBin(path.c_str());
  HeadlessScriptMessageBoxAnswers({});

  if (IpBinSize > SystemRamSize - IpBinLoadOffset) __builtin_trap();
  for (int f = 0; f < IpBinFieldCount; ++f)
    if (std::strlen(IpBinFieldText(IpBinHeader, f)) > IpBinFields[f].Width) __builtin_trap();
  if (result == 1 && GameProfile.displayTitle.size() > 299) __builtin_trap();
  ResolveGameScrambleMode();
  return 0;
}
