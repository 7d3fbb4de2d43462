// kestrova-run: runs emulated software without a window, on the headless backend,
// through the same emulation thread as the emulator. Debug lines go to standard
// output, message boxes to standard error.

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cpu/cpu_state.h"
#include "cpu/decode.h"
#include "display/display.h"
#include "machine/memory.h"
#include "machine/registers.h"
#include "machine/run_loop.h"
#include "machine/serial.h"
#include "media/boot_file.h"
#include "media/elf_loader.h"
#include "media/images.h"
#include "media/ip_bin.h"
#include "platform/display_surface.h"
#include "platform/keyboard_device.h"
#include "platform/platform.h"
#include "platform/serial_line.h"
#include "plugins/host/controller_host.h"
#include "services/message_output.h"
#include "services/settings.h"
#ifdef KESTROVA_HAVE_DEBUGGER
#include "debugger/gdb_server.h"
#include "debugger/listing.h"
#endif

namespace {

// Exit statuses other than the program's own return code.
constexpr int kExitBadArguments = 2;
constexpr int kExitBreakpoint = 200;
constexpr int kExitUnhandled = 201;
constexpr int kExitStepLimit = 202;
constexpr int kExitStopped = 203;
constexpr int kExitMachineError = 204;
constexpr int kExitDumpFailed = 205;

const char kUsage[] =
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
    "  --elf FILE                load an SH ELF executable and start at its entry point\n"
    "  --gdb PORT                wait for gdb on PORT (0: any free port, printed on stderr)\n"
    "                            and run the program under its control\n"
    "  --gdb-address ADDR        listen on ADDR instead of 127.0.0.1; UNSAFE: the protocol\n"
    "                            has no authentication, whoever reaches the port controls\n"
    "                            the program\n"
    "  --hardware simple|console the machine model (default: HardwareModel of the settings)\n"
    "  --per-step                run every instruction through the step-by-step path, without\n"
    "                            decoded blocks (the same results, slower)\n"
    "  --serial-out FILE         bytes the serial port sends go to FILE ('-': standard\n"
    "                            output, unbuffered; debug lines then go to standard error)\n"
    "  --serial-in FILE          the serial port receives FILE ('-': standard input)\n"
    "  --serial-pty              connect the serial port to a new pseudo-terminal (raw)\n"
    "                            and print its path on standard error\n"
    "  --help                    print this text and exit\n"
    "  PC after loading: 0x8C008300 with an IP.BIN, 0xAC010000 for a boot file alone,\n"
    "  0xA0000000 otherwise; --pc overrides\n"
    "exit status: the program's return code (R0 & 0xFF) when it reaches 0xAC00E0B2;\n"
    "  200 breakpoint or watchpoint, 201 unhandled instruction, 202 step limit, 203 stopped,\n"
    "  204 machine error, 205 a dump could not be written, 2 bad arguments or\n"
    "  unreadable file\n"
    "addresses and scan codes are hexadecimal (0x optional), counts decimal\n";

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
  bool PerStep = false;  // no decoded blocks
  std::string Disassemble;  // FILE@ADDR
  std::string DumpFrame;
  std::string Plugin;
  std::vector<int> Keys;
  std::string Bios, IpBin, Boot, Iso, Elf;
  std::optional<uint16_t> GdbPort;
  std::string GdbAddress;
  bool AcceptInvalidHeader = false;
  int Scramble = -1;  // -1: from the profile and the settings
  std::string Hardware;  // "simple" or "console"; empty: from the settings
  std::string SerialOut, SerialIn;  // "-": the standard stream
  bool SerialPty = false;
};

// The options whose value is a file name (or FILE@ADDR); only --settings may be empty.
struct FileOption {
  const char* Name;
  std::string Options::*Field;
  const char* Needs;
  bool MayBeEmpty;
};
const FileOption kFileOptions[] = {
    {"--disassemble", &Options::Disassemble, "FILE@ADDR", false},
    {"--dump-frame", &Options::DumpFrame, "a file name", false},
    {"--plugin", &Options::Plugin, "a file name", false},
    {"--bios", &Options::Bios, "a file name", false},
    {"--ipbin", &Options::IpBin, "a file name", false},
    {"--boot", &Options::Boot, "a file name", false},
    {"--iso", &Options::Iso, "a file name", false},
    {"--serial-out", &Options::SerialOut, "a file name or -", false},
    {"--serial-in", &Options::SerialIn, "a file name or -", false},
    {"--elf", &Options::Elf, "a file name", false},
    {"--gdb-address", &Options::GdbAddress, "an address", false},
    {"--settings", &Options::SettingsFile, "a file name", true},
};

const FileOption* FindFileOption(const std::string& arg) {
  for (const FileOption& option : kFileOptions)
    if (arg == option.Name) return &option;
  return nullptr;
}

// Addresses (and scan codes) are hexadecimal, with or without 0x, as the debugger
// writes them; counts are decimal unless they start with 0x. A leading 0 is never octal.
bool ParseDigits(const std::string& text, int base, uint64_t limit, uint64_t& value) {
  std::string digits = text;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits = digits.substr(2);
    base = 16;
  }
  if (digits.empty() || !std::isxdigit(static_cast<unsigned char>(digits[0]))) return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(digits.c_str(), &end, base);
  if (errno || *end || v > limit) return false;
  value = v;
  return true;
}

bool ParseCount(const std::string& text, uint64_t limit, uint64_t& value) {
  return ParseDigits(text, 10, limit, value);
}

bool ParseAddress(const std::string& text, uint32_t& address) {
  uint64_t v;
  if (!ParseDigits(text, 16, 0xFFFFFFFFull, v)) return false;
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
  return kExitBadArguments;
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
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (const FileOption* file = FindFileOption(arg)) {
      std::string& field = o.*file->Field;
      if (!value(field) || (field.empty() && !file->MayBeEmpty))
        return Fail("%s needs %s", name, file->Needs);
    } else if (arg == "--quiet") {
      o.Quiet = true;
    } else if (arg == "--per-step") {
      o.PerStep = true;
    } else if (arg == "--serial-pty") {
      o.SerialPty = true;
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
    } else if (arg == "--gdb") {
      uint64_t port;
      if (!value(v) || !ParseCount(v, 65535, port))
        return Fail("bad --gdb port '%s' (0-65535)", v.c_str());
      o.GdbPort = uint16_t(port);
    } else if (arg == "--max-steps") {
      if (!value(v) || !ParseCount(v, ~0ull, o.MaxSteps) || o.MaxSteps == 0)
        return Fail("bad --max-steps count '%s'", v.c_str());
    } else if (arg == "--dump-memory") {
      if (!value(v)) return Fail("%s needs ADDR:LEN:FILE", name);
      size_t c1 = v.find(':'), c2 = c1 == std::string::npos ? c1 : v.find(':', c1 + 1);
      DumpRequest d;
      uint64_t len = 0;
      if (c2 == std::string::npos || !ParseAddress(v.substr(0, c1), d.Address) ||
          !ParseCount(v.substr(c1 + 1, c2 - c1 - 1), 0xFFFFFFFFull, len) || len == 0 ||
          c2 + 1 >= v.size())
        return Fail("bad --dump-memory argument '%s' (expected ADDR:LEN:FILE)", v.c_str());
      d.Length = uint32_t(len);
      d.File = v.substr(c2 + 1);
      o.Dumps.push_back(d);
    } else if (arg == "--keys") {
      if (!value(v)) return Fail("%s needs scan codes", name);
      for (size_t start = 0; start <= v.size();) {
        size_t comma = std::min(v.find(',', start), v.size());
        uint32_t code;
        if (!ParseAddress(v.substr(start, comma - start), code) || code > 255)
          return Fail("bad --keys list '%s' (expected scan codes 0-255, comma-separated)",
                      v.c_str());
        o.Keys.push_back(int(code));
        start = comma + 1;
      }
    } else if (arg == "--scramble") {
      uint64_t mode;
      if (!value(v) || !ParseCount(v, 2, mode))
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

// Standard output, unless the serial port's output goes there.
FILE* s_debugStream = stdout;

// A settings file that is not there, a folder, or one that cannot be read is refused.
// A special file (/dev/null, a FIFO) is never opened here: the settings reader takes
// it as an empty file.
bool SettingsFileReadable(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  if (!S_ISREG(info.st_mode)) return true;
  PlatformFile* file = PlatformOpenFileForReading(path.c_str());
  if (!file) return false;
  PlatformCloseFile(file);
  return true;
}

// While the machine runs, everything written to standard output comes through here,
// under the debug list's lock, so the line goes out in one unlocked write. Standard
// error is shared with the message boxes' echo, so it keeps its lock.
void EchoDebugLine(const char* text, size_t size) {
  if (s_debugStream == stdout)
    fwrite_unlocked(text, 1, size, stdout);
  else
    std::fwrite(text, 1, size, s_debugStream);
}

// Standard output that is a file or a pipe, which stdio would buffer fully too: the lines
// collect here, under the debug list's lock as well, and go out by one write(2) per
// buffer. On a terminal the lines go through stdio, line by line.
constexpr size_t kLineBufferSize = size_t(1) << 16;
char s_lineBuffer[kLineBufferSize];
size_t s_lineBufferUsed = 0;

void WriteOut(const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(STDOUT_FILENO, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // as stdio does, the lines are dropped
    data += n;
    size -= size_t(n);
  }
}

void FlushLineBuffer() {
  WriteOut(s_lineBuffer, s_lineBufferUsed);
  s_lineBufferUsed = 0;
}

void BufferDebugLine(const char* text, size_t size) {
  if (size > kLineBufferSize - s_lineBufferUsed) {
    FlushLineBuffer();
    if (size > kLineBufferSize) return WriteOut(text, size);
  }
  std::memcpy(s_lineBuffer + s_lineBufferUsed, text, size);
  s_lineBufferUsed += size;
}

// The lines that come later go through stdio; those buffered go out first. The echo is
// replaced under the list's lock, so no line is being buffered meanwhile.
bool s_lineBufferStopped = false;

void StopBufferingDebugLines() {
  if (s_lineBufferStopped) return;
  s_lineBufferStopped = true;
  PlatformDebugListSetEcho(EchoDebugLine);
  FlushLineBuffer();
}

void StartDebugEcho() {
  if (s_debugStream != stdout || isatty(STDOUT_FILENO)) {
    PlatformDebugListSetEcho(EchoDebugLine);
    return;
  }
  std::fflush(stdout);
  PlatformDebugListSetEcho(BufferDebugLine);
  // Also on an exit before the end of main; static destructors that print come later
  // and find stdio.
  std::atexit(StopBufferingDebugLines);
}

// The serial port's host end: the files named, standard streams, or a
// pseudo-terminal for both directions (a file named as well takes its direction).
struct SerialEnds {
  int Out = -1, In = -1, Pty = -1;
  bool OutOwned = false, InOwned = false;
};

bool OpenSerialEnds(const Options& o, SerialEnds& ends) {
  if (o.SerialPty) {
    std::string path;
    ends.Pty = PlatformOpenPseudoTerminal(path);
    if (ends.Pty < 0) {
      Fail("cannot open a pseudo-terminal: %s", path.c_str());
      return false;
    }
    std::fprintf(stderr, "kestrova-run: serial port on %s\n", path.c_str());
    std::fflush(stderr);
    ends.Out = ends.In = ends.Pty;
  }
  if (o.SerialOut == "-") {
    ends.Out = 1;
    s_debugStream = stderr;
  } else if (!o.SerialOut.empty()) {
    ends.Out = PlatformOpenSerialFile(o.SerialOut.c_str(), true);
    if (ends.Out < 0) {
      Fail("cannot write '%s'", o.SerialOut.c_str());
      return false;
    }
    ends.OutOwned = true;
  }
  if (o.SerialIn == "-") {
    ends.In = 0;
  } else if (!o.SerialIn.empty()) {
    ends.In = PlatformOpenSerialFile(o.SerialIn.c_str(), false);
    if (ends.In < 0) {
      Fail("cannot read '%s'", o.SerialIn.c_str());
      return false;
    }
    ends.InOwned = true;
  }
  if (ends.Out >= 0 || ends.In >= 0) SetSerialFileEnds(ends.Out, ends.In);
  return true;
}

void CloseSerialEnds(SerialEnds& ends) {
  // A terminal may still be reading what the program sent last: closing the
  // pseudo-terminal would throw away what it has not read. The kernel passes
  // written bytes on to the terminal side a little later, so the terminal side
  // must stay empty for a while.
  constexpr uint32_t kTerminalGrace = 5000, kQuietTime = 200;
  uint32_t start = PlatformMilliseconds();
  DrainSerialOutput(ends.Pty >= 0 ? kTerminalGrace : 0);
  uint32_t quietSince = PlatformMilliseconds();
  while (ends.Pty >= 0 && PlatformMilliseconds() - start < kTerminalGrace &&
         PlatformMilliseconds() - quietSince < kQuietTime) {
    if (PlatformSerialUnread(ends.Pty) > 0) quietSince = PlatformMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  SetSerialHostEnd(nullptr);
  if (ends.OutOwned) PlatformCloseSerialFile(ends.Out);
  if (ends.InOwned) PlatformCloseSerialFile(ends.In);
  PlatformCloseSerialFile(ends.Pty);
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
    } else if (!LoadHeaderBootFile(o.IpBin.c_str(), headerBootFile.c_str(), mode)) {
      DebugPrint("*warning: bootfile not loaded");
    }
  }
  if (!o.Iso.empty() && !LoadIsoImage(o.Iso.c_str())) return false;
  if (IpBinLoaded || BootFileLoaded) SetStartAfterLoad();
  // The ELF program's entry point, set by its loader, wins over the others.
  if (!o.Elf.empty() && !LoadElfProgram(o.Elf.c_str())) return false;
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

#ifdef KESTROVA_HAVE_DEBUGGER
void PrintGdbPort(const char* address, uint16_t port) {
  std::fprintf(stderr, "kestrova-run: GDB server listening on %s:%u\n", address, unsigned(port));
  std::fflush(stderr);
}

// Runs the program under gdb's control; false when the server could not start.
bool RunUnderGdb(const Options& o, bool& killed) {
  GdbServerOptions server;
  server.Port = *o.GdbPort;
  if (!o.GdbAddress.empty()) server.Address = o.GdbAddress;
  server.Listening = PrintGdbPort;
  std::string error;
  GdbServerEnd end = RunGdbServer(server, error);
  if (end == GdbServerEnd::Failed) {
    Fail("cannot listen for gdb on %s:%u: %s", server.Address.c_str(), unsigned(server.Port),
         error.c_str());
    return false;
  }
  killed = end == GdbServerEnd::Killed;
  if (end == GdbServerEnd::Detached) WaitForEmulationEnd();
  return true;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (int status = ParseOptions(argc, argv, options)) return status;
#ifndef KESTROVA_HAVE_DEBUGGER
  if (options.GdbPort) return Fail("%s: built without the debugger", "--gdb");
#endif
  if (!options.GdbAddress.empty() && !options.GdbPort) return Fail("--gdb-address needs --gdb");

  // Listing mode: no machine, and nothing but the listing on standard output.
  if (!options.Disassemble.empty()) {
#ifdef KESTROVA_HAVE_DEBUGGER
    return PrintDisassemblyListingOfFile(options.Disassemble.c_str(), stdout, stderr)
               ? 0
               : kExitBadArguments;
#else
    return Fail("%s: built without the debugger", "--disassemble");
#endif
  }

  // A reader of the serial output that goes away must not end the run.
  signal(SIGPIPE, SIG_IGN);
  SerialEnds serialEnds;
  if (!OpenSerialEnds(options, serialEnds)) return kExitBadArguments;

  PlatformMarkGuiThread();
  HeadlessSetMessageBoxEcho(EchoMessageBox);
  if (!options.Quiet) StartDebugEcho();
  PlatformDebugListSetOpen(true);

  SetProgramDirectory();
  if (!options.SettingsFile.empty()) {
    if (!SettingsFileReadable(options.SettingsFile))
      return Fail("cannot read settings file '%s'", options.SettingsFile.c_str());
    Settings.SettingsFile = options.SettingsFile;
    PlatformSetSettingsFile(Settings.SettingsFile.c_str());
  }
  SetSettingsReadOnly(true);
  ReadSettings();
  // The lines are on standard output already: the list is never dumped, and it is
  // emptied at the limit so that a long run keeps no more than that many.
  Settings.DumpOnLimit = 0;
  Settings.LimitDebugOutput = 1;
  if (!options.Hardware.empty()) Settings.HardwareModel = options.Hardware;
  if (options.PerStep) BlockDispatchEnabled = false;

  BuildDecodeTables();
  if (!AllocateMachineMemory()) return kExitMachineError;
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

  if (!LoadMedia(options)) return kExitBadArguments;
  for (const LoadRequest& r : options.Loads)
    if (!LoadRawFile(r)) return kExitBadArguments;
  if (options.Pc) CpuState.PC = *options.Pc;
  if (options.Breakpoint) BreakpointAddress = *options.Breakpoint;
  StepLimit = options.MaxSteps;

  auto start = std::chrono::steady_clock::now();
  bool killed = false;
  if (options.GdbPort) {
#ifdef KESTROVA_HAVE_DEBUGGER
    if (!RunUnderGdb(options, killed)) return kExitBadArguments;
#endif
  } else {
    StartEmulation(true);
    WaitForEmulationEnd();
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!options.Quiet) StopBufferingDebugLines();
  std::fflush(stdout);
  CloseSerialEnds(serialEnds);

  bool dumped = true;
  for (const DumpRequest& d : options.Dumps) dumped = WriteDump(d) && dumped;
  if (!options.DumpFrame.empty() && !DumpFrame(options.DumpFrame)) dumped = false;
  Controller_CloseInputObject();
  UnloadControllerPlugin();
  FreeIsoImage();

  uint64_t steps = ExecutedSteps.load();
  std::fprintf(stderr, "%" PRIu64 " steps, %.1f MIPS\n", steps,
               seconds > 0 ? double(steps) / seconds / 1e6 : 0.0);

  int status = kExitStopped;
  switch (LastStopReason.load()) {
    case StopReason::ProgramExit: status = int(Reg(0) & 0xFF); break;
    case StopReason::Breakpoint: status = kExitBreakpoint; break;
    case StopReason::Unhandled: status = kExitUnhandled; break;
    case StopReason::StepLimit: status = kExitStepLimit; break;
    case StopReason::BreakpointSet:
    case StopReason::Watchpoint: status = kExitBreakpoint; break;
    default: break;
  }
  if (killed) status = kExitStopped;
  // A run whose results could not be saved has not done its job, whatever it returned.
  if (!dumped) status = kExitDumpFailed;
  return status;
}
