// kestrova-run: runs emulated software without a window, on the headless backend,
// through the same emulation thread as the emulator. Debug lines go to standard
// output, message boxes to standard error.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <strings.h>
#include <vector>

#include "cpu/cpu_state.h"
#include "cpu/decode.h"
#include "display/display.h"
#include "machine/memory.h"
#include "machine/registers.h"
#include "machine/run_loop.h"
#include "media/boot_file.h"
#include "media/images.h"
#include "media/ip_bin.h"
#include "platform/display_surface.h"
#include "platform/keyboard_device.h"
#include "platform/platform.h"
#include "plugins/host/controller_host.h"
#include "services/message_output.h"
#include "services/settings.h"
#ifdef KESTROVA_HAVE_DEBUGGER
#include "debugger/listing.h"
#endif

namespace {

// Exit statuses other than the program's own return code.
constexpr int ExitBadArguments = 2;
constexpr int ExitBreakpoint = 200;
constexpr int ExitUnhandled = 201;
constexpr int ExitStepLimit = 202;
constexpr int ExitStopped = 203;
constexpr int ExitMachineError = 204;

const char Usage[] =
    "usage: kestrova-run [options]\n"
    "  --load FILE@ADDR          load a raw file into emulated memory (repeatable)\n"
    "  --pc ADDR                 start at ADDR\n"
    "  --breakpoint ADDR         stop before executing ADDR\n"
    "  --max-steps N             stop after N steps\n"
    "  --dump-memory ADDR:LEN:FILE  after the run, write LEN bytes from ADDR (repeatable)\n"
    "  --settings FILE           read settings from FILE instead of ./Kestrova.ini\n"
    "  --quiet                   do not print debug lines\n"
    "  --disassemble FILE@ADDR   print the disassembly listing of FILE loaded at ADDR and exit\n"
    "  --dump-frame FILE.png     after the run, present the frame and write it as PNG\n"
    "  --plugin FILE.so          load a controller plug-in and open its input object\n"
    "  --keys CODE,...           hold these keyboard scan codes during the run (0x2F = V)\n"
    "  --bios FILE               load a BIOS image into the boot ROM\n"
    "  --ipbin FILE              load an IP.BIN at 0x8C008000; without --boot, its boot file\n"
    "                            is loaded from its folder when AutoLoadBootFile is on\n"
    "  --accept-invalid-header   answer Yes when the IP.BIN header is invalid (default No)\n"
    "  --boot FILE               load a boot file at 0x8C010000\n"
    "  --scramble 0|1|2          boot file plain, scrambled, or scrambled if named 1ST_READ.BIN\n"
    "                            (default: the game's profile, else the settings' default mode)\n"
    "  --iso FILE                load an ISO9660 image for the GD-ROM services\n"
    "  --hardware simple|console the machine model (default: HardwareModel of the settings)\n"
    "  PC after loading: 0x8C008300 with an IP.BIN, 0xAC010000 for a boot file alone,\n"
    "  0xA0000000 otherwise; --pc overrides\n"
    "exit status: the program's return code (R0 & 0xFF) when it reaches 0xAC00E0B2;\n"
    "  200 breakpoint, 201 unhandled instruction, 202 step limit, 203 stopped,\n"
    "  204 machine error, 2 bad arguments or unreadable file\n";

struct LoadRequest {
  std::string File;
  uint32_t Address;
};
struct DumpRequest {
  uint32_t Address;
  uint32_t Length;
  std::string File;
};

struct Options {
  std::vector<LoadRequest> Loads;
  std::vector<DumpRequest> Dumps;
  std::optional<uint32_t> Pc, Breakpoint;
  uint64_t MaxSteps = 0;
  std::string SettingsFile;
  bool Quiet = false;
  std::string Disassemble;  // FILE@ADDR
  std::string DumpFrame;
  std::string Plugin;
  std::vector<int> Keys;
  std::string Bios, IpBin, Boot, Iso;
  bool AcceptInvalidHeader = false;
  int Scramble = -1;  // -1: from the profile and the settings
  std::string Hardware;  // "simple" or "console"; empty: from the settings
};

// The options whose value is a file name (or FILE@ADDR); only --settings may be empty.
struct FileOption {
  const char* Name;
  std::string Options::*Field;
  const char* Needs;
  bool MayBeEmpty;
};
const FileOption FileOptions[] = {
    {"--disassemble", &Options::Disassemble, "FILE@ADDR", false},
    {"--dump-frame", &Options::DumpFrame, "a file name", false},
    {"--plugin", &Options::Plugin, "a file name", false},
    {"--bios", &Options::Bios, "a file name", false},
    {"--ipbin", &Options::IpBin, "a file name", false},
    {"--boot", &Options::Boot, "a file name", false},
    {"--iso", &Options::Iso, "a file name", false},
    {"--settings", &Options::SettingsFile, "a file name", true},
};

const FileOption* FindFileOption(const std::string& arg) {
  for (const FileOption& option : FileOptions)
    if (arg == option.Name) return &option;
  return nullptr;
}

bool ParseNumber(const std::string& text, uint64_t limit, uint64_t& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (errno || *end || text[0] == '-' || v > limit) return false;
  value = v;
  return true;
}

bool ParseAddress(const std::string& text, uint32_t& address) {
  uint64_t v;
  if (!ParseNumber(text, 0xFFFFFFFFull, v)) return false;
  address = uint32_t(v);
  return true;
}

// One line on standard error; returns the exit status of a bad argument.
[[gnu::format(printf, 1, 2)]] int Fail(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::fputs("kestrova-run: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  return ExitBadArguments;
}

int ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* name = arg.c_str();
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      std::fputs(Usage, stdout);
      std::exit(0);
    } else if (const FileOption* file = FindFileOption(arg)) {
      std::string& field = o.*file->Field;
      if (!value(field) || (field.empty() && !file->MayBeEmpty))
        return Fail("%s needs %s", name, file->Needs);
    } else if (arg == "--quiet") {
      o.Quiet = true;
    } else if (arg == "--accept-invalid-header") {
      o.AcceptInvalidHeader = true;
    } else if (arg == "--load") {
      if (!value(v)) return Fail("%s needs FILE@ADDR", name);
      size_t at = v.rfind('@');
      LoadRequest r;
      if (at == std::string::npos || at == 0 || !ParseAddress(v.substr(at + 1), r.Address))
        return Fail("bad --load argument '%s' (expected FILE@ADDR)", v.c_str());
      r.File = v.substr(0, at);
      o.Loads.push_back(r);
    } else if (arg == "--pc" || arg == "--breakpoint") {
      uint32_t address;
      if (!value(v) || !ParseAddress(v, address))
        return Fail("bad %s address '%s'", name, v.c_str());
      (arg == "--pc" ? o.Pc : o.Breakpoint) = address;
    } else if (arg == "--max-steps") {
      if (!value(v) || !ParseNumber(v, ~0ull, o.MaxSteps) || o.MaxSteps == 0)
        return Fail("bad --max-steps count '%s'", v.c_str());
    } else if (arg == "--dump-memory") {
      if (!value(v)) return Fail("%s needs ADDR:LEN:FILE", name);
      size_t c1 = v.find(':'), c2 = c1 == std::string::npos ? c1 : v.find(':', c1 + 1);
      DumpRequest d;
      uint64_t len = 0;
      if (c2 == std::string::npos || !ParseAddress(v.substr(0, c1), d.Address) ||
          !ParseNumber(v.substr(c1 + 1, c2 - c1 - 1), 0xFFFFFFFFull, len) || len == 0 ||
          c2 + 1 >= v.size())
        return Fail("bad --dump-memory argument '%s' (expected ADDR:LEN:FILE)", v.c_str());
      d.Length = uint32_t(len);
      d.File = v.substr(c2 + 1);
      o.Dumps.push_back(d);
    } else if (arg == "--keys") {
      if (!value(v)) return Fail("%s needs scan codes", name);
      for (size_t start = 0; start <= v.size();) {
        size_t comma = std::min(v.find(',', start), v.size());
        uint64_t code;
        if (!ParseNumber(v.substr(start, comma - start), 255, code))
          return Fail("bad --keys list '%s' (expected scan codes 0-255, comma-separated)",
                      v.c_str());
        o.Keys.push_back(int(code));
        start = comma + 1;
      }
    } else if (arg == "--scramble") {
      uint64_t mode;
      if (!value(v) || !ParseNumber(v, 2, mode))
        return Fail("bad --scramble mode '%s' (0, 1 or 2)", v.c_str());
      o.Scramble = int(mode);
    } else if (arg == "--hardware") {
      if (!value(v) || (strcasecmp(v.c_str(), "simple") != 0 && strcasecmp(v.c_str(), "console") != 0))
        return Fail("bad --hardware model '%s' (simple or console)", v.c_str());
      o.Hardware = v;
    } else {
      return Fail("unknown option '%s' (see --help)", name);
    }
  }
  return 0;
}

void EchoDebugLine(const char* line) {
  std::fputs(line, stdout);
  std::fputc('\n', stdout);
}

void EchoMessageBox(const HeadlessMessageBoxRecord& box) {
  std::fprintf(stderr, "[%s] %s\n", box.Caption.c_str(), box.Text.c_str());
}

bool LoadRawFile(const LoadRequest& r) {
  std::vector<uint8_t> data;
  if (!PlatformReadWholeFile(r.File.c_str(), data)) {
    Fail("cannot read '%s'", r.File.c_str());
    return false;
  }
  uint8_t* target = RegionPointer(r.Address, uint32_t(data.size()));
  if (data.size() > 0xFFFFFFFFu || !target) {
    Fail("'%s' (%zu bytes) does not fit in one memory region at 0x%08X", r.File.c_str(),
         data.size(), r.Address);
    return false;
  }
  std::memcpy(target, data.data(), data.size());
  return true;
}

// BIOS, IP.BIN, boot file and ISO image as the menu commands load them, and the start
// address they set.
bool LoadMedia(const Options& o) {
  if (!o.Bios.empty() && LoadBiosImage(o.Bios.c_str(), BiosLoadVerbose) != 1) return false;
  std::string headerBootFile;
  if (!o.IpBin.empty()) {
    HeadlessScriptMessageBoxAnswers(
        {o.AcceptInvalidHeader ? MessageBoxResultYes : MessageBoxResultNo});
    int loaded = LoadIpBin(o.IpBin.c_str());
    HeadlessScriptMessageBoxAnswers({});
    if (!loaded) {
      Fail("IP.BIN '%s' not loaded", o.IpBin.c_str());
      return false;
    }
    if (o.Boot.empty() && Settings.AutoLoadBootFile) headerBootFile = IpBinHeader.bootFileName;
  }
  if (!o.Boot.empty() || !headerBootFile.empty()) {
    int mode = o.Scramble >= 0 ? o.Scramble
               : IpBinLoaded   ? ResolveGameScrambleMode()
                               : Settings.DefaultScrambleMode;
    if (!o.Boot.empty()) {
      if (!LoadBootFile(o.Boot.c_str(), mode)) return false;
    } else {
      // The header names the file relative to the IP.BIN's folder.
      std::string saved = PlatformGetWorkingDirectory();
      size_t slash = o.IpBin.rfind('/');
      std::string folder = slash == std::string::npos ? "." : o.IpBin.substr(0, slash + 1);
      bool moved = PlatformSetWorkingDirectory(folder.c_str());
      if (!LoadBootFile(headerBootFile.c_str(), mode)) DebugPrint("*warning: bootfile not loaded");
      if (moved) PlatformSetWorkingDirectory(saved.c_str());
    }
  }
  if (!o.Iso.empty() && !LoadIsoImage(o.Iso.c_str())) return false;
  if (IpBinLoaded || BootFileLoaded) SetStartAfterLoad();
  return true;
}

bool WriteDump(const DumpRequest& d) {
  const uint8_t* source = RegionPointer(d.Address, d.Length);
  if (!source) {
    Fail("0x%08X + %u bytes is not inside one memory region", d.Address, d.Length);
    return false;
  }
  FILE* f = std::fopen(d.File.c_str(), "wb");
  bool ok = f && std::fwrite(source, 1, d.Length, f) == d.Length;
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) Fail("cannot write '%s'", d.File.c_str());
  return ok;
}

// Presents the frame as the run left it, with the back surface the run loop would
// have chosen for its Screen Look, and writes the window picture.
bool DumpFrame(const std::string& file) {
  FollowScreenLook();
  PresentFrame(nullptr);
  if (PlatformSaveWindowPicture(file.c_str())) return true;
  Fail("cannot write the frame to '%s'", file.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (int status = ParseOptions(argc, argv, options)) return status;

  // Listing mode: no machine, and nothing but the listing on standard output.
  if (!options.Disassemble.empty()) {
#ifdef KESTROVA_HAVE_DEBUGGER
    return PrintDisassemblyListingOfFile(options.Disassemble.c_str(), stdout, stderr)
               ? 0
               : ExitBadArguments;
#else
    return Fail("%s: built without the debugger", "--disassemble");
#endif
  }

  PlatformMarkGuiThread();
  HeadlessSetMessageBoxEcho(EchoMessageBox);
  if (!options.Quiet) PlatformDebugListSetEcho(EchoDebugLine);
  PlatformDebugListSetOpen(true);

  SetProgramDirectory();
  if (!options.SettingsFile.empty()) Settings.SettingsFile = options.SettingsFile;
  SetSettingsReadOnly(true);
  ReadSettings();
  Settings.DumpOnLimit = 0;  // the lines are on standard output already
  if (!options.Hardware.empty()) Settings.HardwareModel = options.Hardware;

  BuildDecodeTables();
  if (!AllocateMachineMemory()) return ExitMachineError;
  BindRegisterCells();
  ResetMachine();
  // As the emulator's start-up does, but only when a frame is wanted, so that other
  // runs print no display lines.
  if (!options.DumpFrame.empty()) SetUpDisplay(nullptr, 640, 480);
  if (!options.Plugin.empty()) {
    LoadControllerPlugin(options.Plugin.c_str());
    Controller_CreateInputObject(nullptr, nullptr);
  }
  if (!options.Keys.empty()) {
    // The first poll acquires the keyboard, the second reads the keys.
    PlatformKeyboardHoldKeys(options.Keys);
    ControllerKeyDown();
    ControllerKeyDown();
  }

  if (!LoadMedia(options)) return ExitBadArguments;
  for (const LoadRequest& r : options.Loads)
    if (!LoadRawFile(r)) return ExitBadArguments;
  if (options.Pc) CpuState.PC = *options.Pc;
  if (options.Breakpoint) BreakpointAddress = *options.Breakpoint;
  StepLimit = options.MaxSteps;

  auto start = std::chrono::steady_clock::now();
  StartEmulation(true);
  WaitForEmulationEnd();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fflush(stdout);

  bool dumped = true;
  for (const DumpRequest& d : options.Dumps) dumped = WriteDump(d) && dumped;
  if (!options.DumpFrame.empty() && !DumpFrame(options.DumpFrame)) dumped = false;
  Controller_CloseInputObject();
  UnloadControllerPlugin();
  FreeIsoImage();

  uint64_t steps = ExecutedSteps.load();
  std::fprintf(stderr, "%" PRIu64 " steps, %.1f MIPS\n", steps,
               seconds > 0 ? double(steps) / seconds / 1e6 : 0.0);

  int status = ExitStopped;
  switch (LastStopReason.load()) {
    case StopReason::ProgramExit: status = int(Reg(0) & 0xFF); break;
    case StopReason::Breakpoint: status = ExitBreakpoint; break;
    case StopReason::Unhandled: status = ExitUnhandled; break;
    case StopReason::StepLimit: status = ExitStepLimit; break;
    default: break;
  }
  if (!dumped && status == 0) status = ExitBadArguments;
  return status;
}
