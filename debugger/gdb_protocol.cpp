/*
 * Turns the bytes of a gdb connection into packets, and packets into reads and writes of the
 * machine. FeedGdbByte assembles a body in a GdbPacketReader; HandleGdbPacket picks a handler by
 * its first letter or its name and fills in the reply, which FrameGdbPacket wraps for sending. The
 * run loop is not started or stopped here: resume packets at most set PC and return an action for
 * the caller, who asks GdbStopReply or GdbStepReply for the answer once the machine has stopped.
 * The session record carries the last stop reply and the hardware breakpoint list from packet to
 * packet.
 */
#include "debugger/gdb_protocol.h"

#include <cstdio>
#include <cstring>

#include "cpu/cpu_state.h"
#include "machine/debug_points.h"
#include "machine/memory.h"
#include "machine/run_loop.h"

namespace {

int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const char kHex[] = "0123456789abcdef";

void AppendHexByte(std::string& out, uint8_t b) {
  out += kHex[b >> 4];
  out += kHex[b & 15];
}

// Registers go over the wire in target byte order: little-endian.
void AppendHexLong(std::string& out, uint32_t v) {
  // Lowest byte first: 0x8C010000 goes out as "0000018c", and ParseHexLong reads it back the same
  // way.
  for (int i = 0; i < 4; ++i) AppendHexByte(out, uint8_t(v >> (8 * i)));
}

// Reads a big-endian hexadecimal number of at most 8 digits at text[at], up to a
// character that is not a digit; false when there is none or it is too long.
bool ParseHex(const std::string& text, size_t& at, uint32_t& value) {
  // Leading zeros count towards the limit, so nine digits fail even when the value would fit. On
  // failure `at` may already have moved, so the caller has to give up the packet.
  size_t start = at;
  uint64_t v = 0;
  while (at < text.size() && HexDigit(uint8_t(text[at])) >= 0) {
    v = v << 4 | uint64_t(HexDigit(uint8_t(text[at])));
    if (++at - start > 8) return false;
  }
  value = uint32_t(v);
  return at > start;
}

bool Expect(const std::string& text, size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

// "ADDR,LENGTH" at text[at].
bool ParseRange(const std::string& text, size_t& at, uint32_t& address, uint32_t& length) {
  return ParseHex(text, at, address) && Expect(text, at, ',') && ParseHex(text, at, length);
}

// A little-endian register value of 8 hexadecimal digits.
bool ParseHexLong(const std::string& text, size_t at, uint32_t& value) {
  if (at + 8 > text.size()) return false;
  value = 0;
  for (int i = 0; i < 4; ++i) {
    int hi = HexDigit(uint8_t(text[at + 2 * i])), lo = HexDigit(uint8_t(text[at + 2 * i + 1]));
    if (hi < 0 || lo < 0) return false;
    value |= uint32_t(hi << 4 | lo) << (8 * i);
  }
  return true;
}

// Bit 21 of FPSCR picks the bank, so gdb's fr0 to fr15 are those of the bank in use at that
// moment.
uint32_t& FpuRegister(int i) { return CpuState.FR[(CpuState.FPSCR >> 21) & 1][i]; }

// Maps gdb's numbers to the variables behind them: 27 is FpuRegister(2), 54 is entry 3 of bank 1.
// The status register, 22, has no cell and gives null, and a negative number would pass the first
// test, so callers check the range and treat 22 apart before they dereference.
uint32_t* RegisterCell(int n) {
  CpuStateRecord& c = CpuState;
  if (n < 16) return &Reg(uint32_t(n));
  if (n >= 25 && n <= 40) return &FpuRegister(n - 25);
  if (n >= 43 && n <= 50) return &c.R[0][n - 43];
  if (n >= 51 && n <= 58) return &c.R[1][n - 51];
  switch (n) {
    case 16: return &c.PC;
    case 17: return &c.PR;
    case 18: return &c.GBR;
    case 19: return &c.VBR;
    case 20: return &c.MACH;
    case 21: return &c.MACL;
    case 23: return &c.FPUL;
    case 24: return &c.FPSCR;
    case 41: return &c.SSR;
    case 42: return &c.SPC;
  }
  return nullptr;
}

constexpr int kStatusRegister = 22;

std::string Error(int code) {
  char text[4];
  std::snprintf(text, sizeof text, "E%02x", code & 0xFF);
  return text;
}

std::string ReadMemory(const std::string& packet) {
  size_t at = 1;
  uint32_t address, length;
  if (!ParseRange(packet, at, address, length) || at != packet.size()) return Error(1);
  // A byte takes two digits, so one reply holds at most 8190 bytes; gdb gets less than it asked
  // for and can request the rest.
  if (length > (GdbMaxPacket - 4) / 2) length = (GdbMaxPacket - 4) / 2;
  std::string reply;
  for (uint32_t i = 0; i < length; ++i) {
    uint8_t byte;
    // The first unreadable byte ends the loop. If nothing was read before it the answer is E01,
    // while a request for zero bytes gets an empty reply.
    if (!DebuggerReadByte(address + i, byte)) break;
    AppendHexByte(reply, byte);
  }
  // A read that stops at the end of a region returns what it got.
  return reply.empty() && length ? Error(1) : reply;
}

// Checks every byte before writing any, so that a bad range changes nothing.
std::string WriteMemory(uint32_t address, const std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    uint8_t probe;
    if (!DebuggerReadByte(address + uint32_t(i), probe)) return Error(1);
  }
  for (size_t i = 0; i < bytes.size(); ++i)
    DebuggerWriteByte(address + uint32_t(i), uint8_t(bytes[i]));
  return "OK";
}

std::string WriteMemoryHex(const std::string& packet) {
  size_t at = 1;
  uint32_t address, length;
  // There must be exactly two digits per byte, as in "M8c010000,2:0900", which lets the loop below
  // read pairs without testing for the end.
  if (!ParseRange(packet, at, address, length) || !Expect(packet, at, ':') ||
      packet.size() - at != size_t(length) * 2)
    return Error(1);
  std::string bytes;
  for (; at < packet.size(); at += 2) {
    int hi = HexDigit(uint8_t(packet[at])), lo = HexDigit(uint8_t(packet[at + 1]));
    if (hi < 0 || lo < 0) return Error(1);
    bytes += char(hi << 4 | lo);
  }
  return WriteMemory(address, bytes);
}

std::string WriteMemoryBinary(const std::string& packet) {
  size_t at = 1;
  uint32_t address, length;
  if (!ParseRange(packet, at, address, length) || !Expect(packet, at, ':')) return Error(1);
  std::string bytes;
  for (; at < packet.size(); ++at) {
    char c = packet[at];
    // A '}' says that the next byte was XORed with 0x20: '}' and 0x03 stand for '#'. The packet's
    // length counts decoded bytes, so it can be compared only after the loop.
    if (c == '}') {
      if (++at == packet.size()) return Error(1);
      c = char(packet[at] ^ 0x20);
    }
    bytes += c;
  }
  if (bytes.size() != length) return Error(1);
  return WriteMemory(address, bytes);
}

std::string ReadAllRegisters() {
  std::string reply;
  for (int n = 0; n < GdbRegisterCount; ++n) {
    uint32_t v = 0;
    ReadGdbRegister(n, v);
    AppendHexLong(reply, v);
  }
  return reply;
}

// A packet may hold fewer registers than the full set; the rest keep their values. Every value is
// parsed before the first write, so a bad digit changes nothing.
std::string WriteAllRegisters(const std::string& packet) {
  const size_t digits = packet.size() - 1;
  if (digits % 8 != 0 || digits / 8 > size_t(GdbRegisterCount)) return Error(1);
  std::vector<uint32_t> values(digits / 8);
  for (size_t n = 0; n < values.size(); ++n)
    if (!ParseHexLong(packet, 1 + n * 8, values[n])) return Error(1);
  // The ascending order matters: FPSCR (24) goes in before FR0 to FR15 (25 to 40), which so land
  // in the bank the new FPSCR selects.
  for (size_t n = 0; n < values.size(); ++n) WriteGdbRegister(int(n), values[n]);
  return "OK";
}

std::string ReadOneRegister(const std::string& packet) {
  size_t at = 1;
  uint32_t n, v;
  if (!ParseHex(packet, at, n) || at != packet.size()) return Error(1);
  // The cap keeps a huge number from turning negative as an int; 1000 is outside the numbering and
  // is refused. Eight x's tell gdb that the value is unavailable.
  if (!ReadGdbRegister(int(n < 1000 ? n : 1000), v)) return "xxxxxxxx";
  std::string reply;
  AppendHexLong(reply, v);
  return reply;
}

std::string WriteOneRegister(const std::string& packet) {
  size_t at = 1;
  uint32_t n, v;
  // "P10=0000018c" sets PC to 0x8C010000: the number is plain hexadecimal (0x10 is 16), the value
  // is in target byte order.
  if (!ParseHex(packet, at, n) || !Expect(packet, at, '=') || packet.size() - at != 8 ||
      !ParseHexLong(packet, at, v))
    return Error(1);
  return WriteGdbRegister(int(n < 1000 ? n : 1000), v) ? "OK" : Error(1);
}

// Types 0 and 1 share one breakpoint set; the session's list only remembers which addresses came
// with type 1, for BreakReply. The third number is ignored for them, and is the length for a
// watchpoint.
std::string Breakpoint(GdbSessionRecord& session, const std::string& packet) {
  const bool insert = packet[0] == 'Z';
  size_t at = 1;
  uint32_t type, address, kind;
  if (!ParseHex(packet, at, type) || !Expect(packet, at, ',') ||
      !ParseRange(packet, at, address, kind))
    return Error(1);
  // Conditions and commands after ';' are not evaluated here: gdb does it.
  if (at != packet.size() && packet[at] != ';') return Error(1);
  auto& hardware = session.HardwareBreakpoints;
  switch (type) {
    case 0:
    case 1:
      // Removal answers OK even when no breakpoint was there, so a repeated packet does no harm.
      // std::erase drops every copy that repeated Z1 packets left in the list.
      if (!insert) {
        RemoveBreakpoint(address);
        std::erase(hardware, address);
        return "OK";
      }
      if (!AddBreakpoint(address)) return Error(0x0E);
      if (type == 1) hardware.push_back(address);
      return "OK";
    case 2:
    case 3:
    case 4: {
      static const WatchKind kinds[] = {WatchWrite, WatchRead, WatchAccess};
      WatchKind watch = kinds[type - 2];
      if (!insert) return RemoveWatchpoint(address, kind, watch) ? "OK" : Error(1);
      return AddWatchpoint(address, kind, watch) ? "OK" : Error(0x0E);
    }
  }
  return "";  // an unknown type: not supported
}

// qXfer:features:read:ANNEX:OFFSET,LENGTH
std::string ReadFeatures(const std::string& packet) {
  static const std::string prefix = "qXfer:features:read:";
  size_t colon = packet.find(':', prefix.size());
  if (colon == std::string::npos) return Error(1);
  if (packet.compare(prefix.size(), colon - prefix.size(), "target.xml") != 0) return Error(0);
  size_t at = colon + 1;
  uint32_t offset, length;
  if (!ParseRange(packet, at, offset, length) || at != packet.size()) return Error(1);
  const std::string& xml = GdbTargetDescription();
  // An offset at the end or past it gets "l" without data, which ends the transfer; substr would
  // throw for one past the end.
  if (offset >= xml.size()) return "l";
  // Half a packet leaves room for escaping, which can double a character in FrameGdbPacket.
  if (length > GdbMaxPacket / 2) length = GdbMaxPacket / 2;
  std::string part = xml.substr(offset, length);
  return (offset + part.size() >= xml.size() ? "l" : "m") + part;
}

// PC changes only after the whole packet has parsed, so an error leaves the program where it was.
// An error comes back as a reply with GdbAction::None.
GdbAction Resume(GdbAction action, const std::string& packet, std::string& reply) {
  // "c[ADDR]" / "s[ADDR]"; "C SIG[;ADDR]" / "S SIG[;ADDR]" (the signal is not delivered)
  size_t at = 1;
  if (packet[0] == 'C' || packet[0] == 'S') {
    uint32_t signal;
    if (!ParseHex(packet, at, signal)) return reply = Error(1), GdbAction::None;
    if (at < packet.size() && !Expect(packet, at, ';')) return reply = Error(1), GdbAction::None;
  }
  if (at < packet.size()) {
    uint32_t address;
    if (!ParseHex(packet, at, address) || at != packet.size())
      return reply = Error(1), GdbAction::None;
    CpuState.PC = address;
  }
  reply.clear();
  return action;
}

GdbAction ResumeByVCont(const std::string& packet, std::string& reply) {
  // vCont;ACTION[:THREAD][;ACTION[:THREAD]]...: there is one thread, so the first
  // action that applies to it (or to all) decides.
  size_t at = 5;
  // `at` starts on the ';' behind "vCont". In "vCont;s:1;c" the s decides and the rest is not
  // read. A range step (r) makes a single step, and t answers OK without touching the machine.
  while (at < packet.size() && packet[at] == ';') {
    ++at;
    if (at >= packet.size()) break;
    char a = packet[at];
    if (a == 'c' || a == 'C') return reply.clear(), GdbAction::Continue;
    if (a == 's' || a == 'S' || a == 'r') return reply.clear(), GdbAction::Step;
    if (a == 't') return reply = "OK", GdbAction::None;
    break;
  }
  reply = Error(1);
  return GdbAction::None;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The watch stop's address, in the watchpoint's own view of the memory.
uint32_t WatchStopAddress(const WatchHitRecord& hit) {
  constexpr uint32_t physical = 0x1FFFFFFF;
  // Dropping the top three bits makes the mirrors of a location equal. A watch on 0x8C001004 hit
  // by an access at 0x0C001006 gives offset 2, so gdb is told 0x8C001006. An access that begins
  // below the watched address reports the watched address itself.
  uint32_t watched = hit.WatchAddress & physical, accessed = hit.Address & physical;
  return hit.WatchAddress + (accessed > watched ? accessed - watched : 0);
}

std::string WatchReply(const WatchHitRecord& hit) {
  const char* reason = hit.Kind == WatchWrite  ? "watch"
                       : hit.Kind == WatchRead ? "rwatch"
                                               : "awatch";
  char text[64];
  std::snprintf(text, sizeof text, "T05%s:%08x;thread:1;", reason, WatchStopAddress(hit));
  return text;
}

// Decides by PC alone, so PC must still be at the breakpoint. An address set with both Z0 and Z1
// is reported as hwbreak.
std::string BreakReply(GdbSessionRecord& session) {
  const auto& hardware = session.HardwareBreakpoints;
  for (uint32_t a : hardware)
    if (a == CpuState.PC) return "T05hwbreak:;thread:1;";
  return "T05swbreak:;thread:1;";
}

}  // namespace

GdbInput FeedGdbByte(GdbPacketReader& r, uint8_t byte) {
  using S = GdbPacketReader::State;
  switch (r.At) {
    case S::Idle:
      if (byte == '$') {
        r.Body.clear();
        r.Sum = 0;
        r.At = S::Body;
        return GdbInput::None;
      }
      if (byte == 0x03) return GdbInput::Interrupt;
      if (byte == '+') return GdbInput::Ack;
      if (byte == '-') return GdbInput::Nack;
      return GdbInput::None;  // noise between packets
    case S::Body:
      if (byte == '#') {
        r.At = S::Check1;
        return GdbInput::None;
      }
      // A body of exactly GdbMaxPacket bytes still passes, as its '#' is handled above. One byte
      // more drops it, and the Skip states swallow the rest so that it is not taken for new
      // packets.
      if (r.Body.size() == GdbMaxPacket) {
        r.Body.clear();
        r.At = S::Skip;
        return GdbInput::None;
      }
      r.Body += char(byte);
      r.Sum = uint8_t(r.Sum + byte);
      return GdbInput::None;
    case S::Check1:
    case S::Check2: {
      int digit = HexDigit(byte);
      if (r.At == S::Check1) {
        // A digit is at most 15, so 0xFF can mark a bad first character until SkipCheck2 has taken
        // the second one and reports the packet.
        r.Check = uint8_t(digit < 0 ? 0x100 - 1 : digit);
        r.At = digit < 0 ? S::SkipCheck2 : S::Check2;
        return GdbInput::None;
      }
      r.At = S::Idle;
      if (digit < 0 || uint8_t(r.Check << 4 | digit) != r.Sum) {
        r.Body.clear();
        return GdbInput::BadPacket;
      }
      r.Packet.swap(r.Body);
      r.Body.clear();
      return GdbInput::Packet;
    }
    case S::Skip:
      if (byte == '#') r.At = S::SkipCheck1;
      return GdbInput::None;
    case S::SkipCheck1:
      r.At = S::SkipCheck2;
      // Clears a 0xFF left from before, so that SkipCheck2 reports Oversized.
      r.Check = 0;
      return GdbInput::None;
    case S::SkipCheck2:
      // Reached from Check1 with a first checksum character that is no digit (0xFF),
      // or at the end of an oversized packet.
      r.At = S::Idle;
      if (r.Check == 0xFF) {
        r.Check = 0;
        return GdbInput::BadPacket;
      }
      return GdbInput::Oversized;
  }
  return GdbInput::None;
}

std::string FrameGdbPacket(const std::string& body) {
  std::string out = "$";
  uint8_t sum = 0;
  // The checksum covers the escaped form: '*' goes out as '}' and 0x0A and adds 0x7D + 0x0A =
  // 0x87. A bare '*' would be read by gdb as a run-length mark.
  for (char c : body) {
    if (c == '#' || c == '$' || c == '}' || c == '*') {
      out += '}';
      sum = uint8_t(sum + '}');
      c = char(c ^ 0x20);
    }
    out += c;
    sum = uint8_t(sum + uint8_t(c));
  }
  out += '#';
  AppendHexByte(out, sum);
  return out;
}

// R8-R15 are one set in both banks; the step copies them when RB changed, and so
// does every register access here, so that gdb sees and writes the live ones.
bool ReadGdbRegister(int n, uint32_t& value) {
  if (n < 0 || n >= GdbRegisterCount) return false;
  SyncRegisterBanks();
  // The status register has no cell. For the other numbers in range RegisterCell is never null.
  if (n == kStatusRegister) {
    value = ComposedStatusRegister();
    return true;
  }
  value = *RegisterCell(n);
  return true;
}

bool WriteGdbRegister(int n, uint32_t value) {
  if (n < 0 || n >= GdbRegisterCount) return false;
  SyncRegisterBanks();
  if (n == kStatusRegister) {
    // The new value may change RB, so the banks are synced again after it, not just before.
    LoadStatusRegister(value);
    ComposeStatusRegister();
    SyncRegisterBanks();
    return true;
  }
  *RegisterCell(n) = value;
  return true;
}

std::string GdbStopReply(GdbSessionRecord& session) {
  std::string reply;
  switch (LastStopReason.load()) {
    case StopReason::ProgramExit: {
      char text[8];
      std::snprintf(text, sizeof text, "W%02x", Reg(0) & 0xFF);
      reply = text;
      break;
    }
    case StopReason::Breakpoint:
    case StopReason::BreakpointSet: reply = BreakReply(session); break;
    case StopReason::Watchpoint: reply = WatchReply(LastWatchHit); break;
    // The two digits are signal numbers: 02 interrupt, 04 illegal instruction, 05 trap.
    case StopReason::Requested: reply = "T02thread:1;"; break;
    case StopReason::Unhandled: reply = "T04thread:1;"; break;
    default: reply = "T05thread:1;"; break;
  }
  session.StopReply = reply;
  return reply;
}

// `watched` is the result of the step just made. It goes first, so a watch hit is reported even
// when PC has also reached a breakpoint.
std::string GdbStepReply(GdbSessionRecord& session, bool watched) {
  if (watched)
    session.StopReply = WatchReply(LastWatchHit);
  else if (BreakpointSetContains(CpuState.PC) || CpuState.PC == BreakpointAddress)
    session.StopReply = BreakReply(session);
  else
    session.StopReply = "T05thread:1;";
  return session.StopReply;
}

GdbAction HandleGdbPacket(GdbSessionRecord& session, const std::string& packet,
                          std::string& reply) {
  reply.clear();
  if (packet.empty()) return GdbAction::None;
  switch (packet[0]) {
    case '?': reply = session.StopReply; return GdbAction::None;
    case 'g': reply = packet.size() == 1 ? ReadAllRegisters() : Error(1); return GdbAction::None;
    case 'G': reply = WriteAllRegisters(packet); return GdbAction::None;
    case 'p': reply = ReadOneRegister(packet); return GdbAction::None;
    case 'P': reply = WriteOneRegister(packet); return GdbAction::None;
    case 'm': reply = ReadMemory(packet); return GdbAction::None;
    case 'M': reply = WriteMemoryHex(packet); return GdbAction::None;
    case 'X': reply = WriteMemoryBinary(packet); return GdbAction::None;
    case 'c':
    case 'C': return Resume(GdbAction::Continue, packet, reply);
    case 's':
    case 'S': return Resume(GdbAction::Step, packet, reply);
    case 'Z':
    case 'z': reply = Breakpoint(session, packet); return GdbAction::None;
    case 'k': return GdbAction::Kill;
    case 'D': reply = "OK"; return GdbAction::Detach;
    case 'H': reply = "OK"; return GdbAction::None;
    case 'T': reply = "OK"; return GdbAction::None;  // the one thread is alive
  }
  if (StartsWith(packet, "qSupported")) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "PacketSize=%zx;qXfer:features:read+;swbreak+;hwbreak+;QStartNoAckMode+;"
                  "vContSupported+",
                  GdbMaxPacket);
    reply = text;
  } else if (packet == "QStartNoAckMode") {
    reply = "OK";
    // The server acknowledges a packet before handling it, so this one still gets its '+' and the
    // silence begins with the next.
    session.NoAck = true;
  } else if (StartsWith(packet, "qXfer:features:read:")) {
    reply = ReadFeatures(packet);
  } else if (packet == "qAttached" || StartsWith(packet, "qAttached:")) {
    // 1 means gdb attached to an existing program, so on quitting it detaches by default rather
    // than kills.
    reply = "1";
  } else if (packet == "qC") {
    reply = "QC1";
  } else if (packet == "qOffsets") {
    reply = "Text=0;Data=0;Bss=0";
  } else if (packet == "qfThreadInfo") {
    reply = "m1";
  } else if (packet == "qsThreadInfo") {
    reply = "l";
  } else if (packet == "qSymbol::") {
    reply = "OK";
  } else if (packet == "vCont?") {
    reply = "vCont;c;C;s;S";
  } else if (StartsWith(packet, "vCont;")) {
    return ResumeByVCont(packet, reply);
  } else if (StartsWith(packet, "vKill")) {
    reply = "OK";
    return GdbAction::Kill;
  }
  return GdbAction::None;  // not supported: the empty reply
}

const std::string& GdbTargetDescription() {
  // Built on the first call and kept. The numbers must agree with RegisterCell, or gdb would show
  // one register's value under another's name.
  static const std::string xml = [] {
    std::string x =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE target SYSTEM \"gdb-target.dtd\">\n"
        "<target version=\"1.0\">\n"
        "<architecture>sh4</architecture>\n"
        "<feature name=\"org.gnu.gdb.sh.core\">\n";
    auto reg = [&x](const char* name, int number, const char* type) {
      char line[128];
      std::snprintf(line, sizeof line,
                    "<reg name=\"%s\" bitsize=\"32\" regnum=\"%d\" type=\"%s\"/>\n", name, number,
                    type);
      x += line;
    };
    char name[8];
    for (int i = 0; i < 16; ++i) {
      std::snprintf(name, sizeof name, "r%d", i);
      reg(name, i, "uint32");
    }
    const char* control[] = {"pc", "pr", "gbr", "vbr", "mach", "macl", "sr"};
    for (int i = 0; i < 7; ++i)
      reg(control[i], 16 + i, i == 0 ? "code_ptr" : i == 3 ? "data_ptr" : "uint32");
    x += "</feature>\n<feature name=\"org.gnu.gdb.sh.fpu\">\n";
    reg("fpul", 23, "ieee_single");
    reg("fpscr", 24, "uint32");
    for (int i = 0; i < 16; ++i) {
      std::snprintf(name, sizeof name, "fr%d", i);
      reg(name, 25 + i, "ieee_single");
    }
    x += "</feature>\n<feature name=\"org.gnu.gdb.sh.system\">\n";
    reg("ssr", 41, "uint32");
    reg("spc", 42, "uint32");
    for (int bank = 0; bank < 2; ++bank)
      for (int i = 0; i < 8; ++i) {
        // r3b1 gets 43 + 8 + 3 = 54, which RegisterCell takes to entry 3 of bank 1.
        std::snprintf(name, sizeof name, "r%db%d", i, bank);
        reg(name, 43 + bank * 8 + i, "uint32");
      }
    x += "</feature>\n</target>\n";
    return x;
  }();
  return xml;
}
