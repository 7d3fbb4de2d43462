// kestrova-run: runs emulated software without a window, on the headless backend,
// through the same emulation thread as the emulator. Debug lines go to standard
// output, message boxes to standard error.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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
#include "shell/message_output.h"
#include "shell/settings.h"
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
  bool HavePc = false;
  uint32_t Pc = 0;
  bool HaveBreakpoint = false;
  uint32_t Breakpoint = 0;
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
};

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

int Fail(const char* format, const std::string& detail) {
  std::fprintf(stderr, "kestrova-run: ");
  std::fprintf(stderr, format, detail.c_str());
  std::fputc('\n', stderr);
  return ExitBadArguments;
}

int ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      std::fputs(Usage, stdout);
      std::exit(0);
    } else if (arg == "--quiet") {
      o.Quiet = true;
    } else if (arg == "--load") {
      if (!value(v)) return Fail("%s needs FILE@ADDR", arg);
      size_t at = v.rfind('@');
      LoadRequest r;
      if (at == std::string::npos || at == 0 || !ParseAddress(v.substr(at + 1), r.Address))
        return Fail("bad --load argument '%s' (expected FILE@ADDR)", v);
      r.File = v.substr(0, at);
      o.Loads.push_back(r);
    } else if (arg == "--pc") {
      if (!value(v) || !ParseAddress(v, o.Pc)) return Fail("bad --pc address '%s'", v);
      o.HavePc = true;
    } else if (arg == "--breakpoint") {
      if (!value(v) || !ParseAddress(v, o.Breakpoint))
        return Fail("bad --breakpoint address '%s'", v);
      o.HaveBreakpoint = true;
    } else if (arg == "--max-steps") {
      if (!value(v) || !ParseNumber(v, ~0ull, o.MaxSteps) || o.MaxSteps == 0)
        return Fail("bad --max-steps count '%s'", v);
    } else if (arg == "--dump-memory") {
      if (!value(v)) return Fail("%s needs ADDR:LEN:FILE", arg);
      size_t c1 = v.find(':'), c2 = c1 == std::string::npos ? c1 : v.find(':', c1 + 1);
      DumpRequest d;
      uint64_t len = 0;
      if (c2 == std::string::npos || !ParseAddress(v.substr(0, c1), d.Address) ||
          !ParseNumber(v.substr(c1 + 1, c2 - c1 - 1), 0xFFFFFFFFull, len) || len == 0 ||
          c2 + 1 >= v.size())
        return Fail("bad --dump-memory argument '%s' (expected ADDR:LEN:FILE)", v);
      d.Length = uint32_t(len);
      d.File = v.substr(c2 + 1);
      o.Dumps.push_back(d);
    } else if (arg == "--disassemble") {
      if (!value(o.Disassemble) || o.Disassemble.empty()) return Fail("%s needs FILE@ADDR", arg);
    } else if (arg == "--dump-frame") {
      if (!value(o.DumpFrame) || o.DumpFrame.empty()) return Fail("%s needs a file name", arg);
    } else if (arg == "--plugin") {
      if (!value(o.Plugin) || o.Plugin.empty()) return Fail("%s needs a file name", arg);
    } else if (arg == "--keys") {
      if (!value(v)) return Fail("%s needs scan codes", arg);
      for (size_t start = 0; start <= v.size();) {
        size_t comma = std::min(v.find(',', start), v.size());
        uint64_t code;
        if (!ParseNumber(v.substr(start, comma - start), 255, code))
          return Fail("bad --keys list '%s' (expected scan codes 0-255, comma-separated)", v);
        o.Keys.push_back(int(code));
        start = comma + 1;
      }
    } else if (arg == "--bios" || arg == "--ipbin" || arg == "--boot" || arg == "--iso") {
      std::string& file = arg == "--bios"    ? o.Bios
                          : arg == "--ipbin" ? o.IpBin
                          : arg == "--boot"  ? o.Boot
                                             : o.Iso;
      if (!value(file) || file.empty()) return Fail("%s needs a file name", arg);
    } else if (arg == "--accept-invalid-header") {
      o.AcceptInvalidHeader = true;
    } else if (arg == "--scramble") {
      uint64_t mode;
      if (!value(v) || !ParseNumber(v, 2, mode))
        return Fail("bad --scramble mode '%s' (0, 1 or 2)", v);
      o.Scramble = int(mode);
    } else if (arg == "--settings") {
      if (!value(v)) return Fail("%s needs a file name", arg);
      o.SettingsFile = v;
    } else {
      return Fail("unknown option '%s' (see --help)", arg);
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
    std::fprintf(stderr, "kestrova-run: cannot read '%s'\n", r.File.c_str());
    return false;
  }
  uint8_t* target = RegionPointer(r.Address, uint32_t(data.size()));
  if (data.size() > 0xFFFFFFFFu || !target) {
    std::fprintf(stderr,
                 "kestrova-run: '%s' (%zu bytes) does not fit in one memory region at 0x%08X\n",
                 r.File.c_str(), data.size(), r.Address);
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
      std::fprintf(stderr, "kestrova-run: IP.BIN '%s' not loaded\n", o.IpBin.c_str());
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
  if (IpBinLoaded)
    CpuState.PC = IpBinStartAddress;
  else if (BootFileLoaded)
    CpuState.PC = BootFileStartAddress;
  return true;
}

bool WriteDump(const DumpRequest& d) {
  const uint8_t* source = RegionPointer(d.Address, d.Length);
  if (!source) {
    std::fprintf(stderr, "kestrova-run: 0x%08X + %u bytes is not inside one memory region\n",
                 d.Address, d.Length);
    return false;
  }
  FILE* f = std::fopen(d.File.c_str(), "wb");
  bool ok = f && std::fwrite(source, 1, d.Length, f) == d.Length;
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) std::fprintf(stderr, "kestrova-run: cannot write '%s'\n", d.File.c_str());
  return ok;
}

// Presents the frame as the run left it, with the back surface the run loop would
// have chosen for its Screen Look, and writes the window picture.
bool DumpFrame(const std::string& file) {
  uint32_t look = ScreenLookCell();
  if (look != LastScreenLook) {
    bool small = ((look >> 10) & 0x3FF) + 1 == 240;
    ReleaseDisplay();
    SetUpDisplay(nullptr, small ? 320 : 640, small ? 240 : 480);
    LastScreenLook = look;
  }
  PresentFrame(nullptr);
  if (PlatformSaveWindowPicture(file.c_str())) return true;
  std::fprintf(stderr, "kestrova-run: cannot write the frame to '%s'\n", file.c_str());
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
  if (options.HavePc) CpuState.PC = options.Pc;
  if (options.HaveBreakpoint) BreakpointAddress = options.Breakpoint;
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
    case StopReason::ProgramExit: status = int(CpuState.R[CpuState.RB][0] & 0xFF); break;
    case StopReason::Breakpoint: status = ExitBreakpoint; break;
    case StopReason::Unhandled: status = ExitUnhandled; break;
    case StopReason::StepLimit: status = ExitStepLimit; break;
    default: break;
  }
  if (!dumped && status == 0) status = ExitBadArguments;
  return status;
}
