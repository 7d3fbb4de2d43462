// The GDB protocol: framing and its faults, answers to malformed packets, registers in
// gdb's sh4 numbering, side-effect-free memory, the breakpoint and watchpoint packets,
// and a real socket session with bad clients.
#include "debugger/gdb_protocol.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "cpu/cpu_state.h"
#include "debugger/console.h"
#include "debugger/gdb_server.h"
#include "machine/debug_points.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "media/boot_file.h"
#include "platform/platform.h"
#include "tests/support/test_machine.h"

namespace {

// The breakpoint and watchpoint sets are global and outlive a test, so TearDown empties them;
// otherwise the counts checked in a later test would start too high. Session belongs to the
// fixture object, so state such as NoAck lasts from one Ask to the next but not into another test.
class GdbProtocol : public ::testing::Test {
 protected:
  void SetUp() override { SetUpTestMachine(); }
  void TearDown() override {
    ClearBreakpointSet();
    ClearWatchpointSet();
  }
  // Passes a bare packet body to the handler, with no '$', escaping or checksum, so these tests
  // don't depend on the framing. The expected action defaults to None: a packet that wrongly
  // resumes the program fails here even if its reply text is right.
  std::string Ask(const std::string& packet, GdbAction expected = GdbAction::None) {
    std::string reply;
    EXPECT_EQ(HandleGdbPacket(Session, packet, reply), expected) << packet;
    return reply;
  }
  GdbSessionRecord Session;
};

// Gives the reader one byte at a time, as a socket might, and keeps the events other than None in
// order. reader.Packet is copied as soon as a packet is reported, because the same reader goes on
// to take the bytes that follow.
std::vector<GdbInput> Feed(GdbPacketReader& reader, const std::string& bytes,
                           std::vector<std::string>* packets = nullptr) {
  std::vector<GdbInput> events;
  for (char c : bytes) {
    GdbInput e = FeedGdbByte(reader, uint8_t(c));
    if (e == GdbInput::None) continue;
    events.push_back(e);
    if (e == GdbInput::Packet && packets) packets->push_back(reader.Packet);
  }
  return events;
}

TEST(GdbFraming, PacketsAndFaultsAndRecovery) {
  using E = GdbInput;
  // One 'a' more than the largest body. Its sum is 0x61, so the checksum 00 is wrong as well, yet
  // the expected event is a single Oversized and no BadPacket.
  const std::string oversized = "$" + std::string(GdbMaxPacket + 1, 'a') + "#00";
  struct Case {
    const char* Name;
    std::string Bytes;
    std::vector<E> Events;
    std::vector<std::string> Packets;
  };
  // A checksum is the sum of the body's bytes modulo 256: for "m0,4" that is 0x6D + 0x30 + 0x2C +
  // 0x34 = 0xFD. The cases with a good packet after a bad one check that the reader finds the next
  // '$' again, and the last case that an unfinished packet reports nothing.
  const Case cases[] = {
      {"a packet", "$g#67", {E::Packet}, {"g"}},
      {"upper-case checksum and acks around it",
       "+$m0,4#FD-",
       {E::Ack, E::Packet, E::Nack},
       {"m0,4"}},
      {"wrong checksum, then a good one", "$g#68$?#3f", {E::BadPacket, E::Packet}, {"?"}},
      {"checksum that is no hex", "$g#zz$?#3f", {E::BadPacket, E::Packet}, {"?"}},
      {"interrupt and noise", "xyz\x03", {E::Interrupt}, {}},
      {"oversized, then a good one", oversized + "$?#3f", {E::Oversized, E::Packet}, {"?"}},
      // 0x4000 times 'a' sums to 0 modulo 256.
      {"largest body taken",
       "$" + std::string(GdbMaxPacket, 'a') + "#00",
       {E::Packet},
       {std::string(GdbMaxPacket, 'a')}},
      {"cut mid-packet", "$m8c01", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    GdbPacketReader reader;
    std::vector<std::string> packets;
    EXPECT_EQ(Feed(reader, c.Bytes, &packets), c.Events);
    EXPECT_EQ(packets, c.Packets);
  }
}

TEST(GdbFraming, RepliesAreFramedAndEscaped) {
  EXPECT_EQ(FrameGdbPacket("OK"), "$OK#9a");
  EXPECT_EQ(FrameGdbPacket(""), "$#00");
  // '#' would end the packet, so it is sent as '}' and 0x23 ^ 0x20 = 0x03. The checksum covers the
  // escaped bytes: 0x61 + 0x7D + 0x03 + 0x62 = 0x143, hence 43. The literal is split because
  // "\x03b" would be read as one longer hex escape.
  EXPECT_EQ(FrameGdbPacket("a#b"),
            "$a}\x03"
            "b#43");
}

TEST_F(GdbProtocol, MalformedPacketsGetErrorsOrEmptyReplies) {
  // E01 marks a packet that is understood but has bad arguments, while an empty reply tells gdb
  // that the packet is not supported, as for breakpoint type 9. Reading an unknown register gives
  // eight x's, but writing one is an error. The X cases are a body shorter than its stated length
  // and an escape with nothing after it.
  const struct {
    const char* Packet;
    const char* Reply;
  } cases[] = {
      {"m", "E01"},
      {"mzz,4", "E01"},
      {"m8c010000", "E01"},
      {"m8c010000,4x", "E01"},
      {"m123456789,4", "E01"},  // nine digits
      {"m05000000,4", "E01"},   // no region
      {"M8c010000,2:abc", "E01"},
      {"M8c010000,1:zz", "E01"},
      {"M05000000,1:00", "E01"},
      {"X8c010000,2:a", "E01"},
      {"X8c010000,1:}", "E01"},
      {"p", "E01"},
      {"p5000", "xxxxxxxx"},
      {"P10=12", "E01"},
      {"P99=00000000", "E01"},
      {"G123", "E01"},
      {"gx", "E01"},
      {"Z0,8c010000", "E01"},
      {"Z0,8c010000,2x", "E01"},
      {"Z9,8c010000,2", ""},
      {"z2,8c020000,4", "E01"},  // not set
      {"vCont;x", "E01"},
      {"qXfer:features:read:other.xml:0,10", "E00"},
      {"qXfer:features:read:target.xml:zz", "E01"},
      {"qXfer:features:read:target.xml:ffffff,10", "l"},
      {"vMustReplyEmpty", ""},
      {"!", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Ask(c.Packet), c.Reply) << c.Packet;
  // A resume packet whose address or signal does not parse must leave the program stopped, so the
  // action stays None along with the error.
  EXPECT_EQ(Ask("c1x", GdbAction::None), "E01");
  EXPECT_EQ(Ask("Czz", GdbAction::None), "E01");
}

TEST_F(GdbProtocol, RegistersFollowGdbsSh4Numbering) {
  CpuStateRecord& c = CpuState;
  c.PreviousBank = c.RB;  // no bank change pending
  // After the reset RB is 1, so this fills r0-r7 in bank 1 and the next loop fills the other bank.
  // The bases 0x100 and 0x200 tell in the replies which bank a value came from.
  for (int i = 0; i < 16; ++i) c.R[c.RB][i] = 0x100 + uint32_t(i);
  for (int i = 0; i < 8; ++i) c.R[0][i] = 0x200 + uint32_t(i);
  c.PC = 0x8C010000;
  c.PR = 0x11;
  c.GBR = 0x12;
  c.VBR = 0x13;
  c.MACH = 0x14;
  c.MACL = 0x15;
  c.FPUL = 0x17;
  // Bit 21, FR, is clear here, so registers 25-40 come from FR[0] until the test sets the bit.
  c.FPSCR = 0x00040001;
  for (int i = 0; i < 16; ++i) c.FR[0][i] = 0x300 + uint32_t(i);
  c.FR[1][3] = 0x4444;
  c.SSR = 0x29;
  c.SPC = 0x2A;
  const std::string g = Ask("g");
  ASSERT_EQ(g.size(), size_t(GdbRegisterCount) * 8);
  // A register takes eight hex digits with the lowest byte first, so register n starts at
  // character n * 8 and PC 0x8C010000 reads "0000018c".
  auto reg = [&g](int n) { return g.substr(size_t(n) * 8, 8); };
  EXPECT_EQ(reg(0), "00010000");
  EXPECT_EQ(reg(15), "0f010000");
  EXPECT_EQ(reg(16), "0000018c");
  EXPECT_EQ(reg(17), "11000000");
  EXPECT_EQ(reg(21), "15000000");
  EXPECT_EQ(reg(22), "f0000070");  // SR 0x700000F0 after the reset
  EXPECT_EQ(reg(23), "17000000");
  EXPECT_EQ(reg(24), "01000400");
  EXPECT_EQ(reg(25), "00030000");
  EXPECT_EQ(reg(40), "0f030000");
  EXPECT_EQ(reg(41), "29000000");
  EXPECT_EQ(reg(42), "2a000000");
  EXPECT_EQ(reg(43), "00020000");  // r0b0
  EXPECT_EQ(reg(51), "00010000");  // r0b1: bank 1 is the current one
  // Register numbers in p and P are hex: 10 is 16, the PC; 1c is 28, FR3 (25 + 3); 16 is 22, the
  // SR.
  EXPECT_EQ(Ask("p10"), "0000018c");
  // FR0-FR15 are the bank FPSCR.FR selects.
  c.FPSCR |= 1u << 21;
  EXPECT_EQ(Ask("p1c"), "44440000");
  EXPECT_EQ(Ask("P1c=78563412"), "OK");
  EXPECT_EQ(c.FR[1][3], 0x12345678u);
  EXPECT_EQ(Ask("P16=00000000"), "OK");  // SR: its fields follow
  EXPECT_EQ(c.MD, 0u);
  EXPECT_EQ(c.IMASK, 0u);
  // G writes what it is given, g reads it back (r0b1-r7b1 are r0-r7 of the current bank).
  std::string all;
  // Gives register n the value n in its lowest byte, so a register stored in the wrong place shows
  // up when read back. SR is the exception: 0x70000000 selects bank 1 again, which the zero
  // written to SR above had left. With that bank current, r0b1-r7b1 and r0-r7 are the same storage
  // and must be given equal values, hence n - 51.
  for (int n = 0; n < GdbRegisterCount; ++n) {
    char v[9];
    if (n == 22)
      snprintf(v, sizeof v, "00000070");  // SR keeps MD, RB and BL
    else
      snprintf(v, sizeof v, "%02x000000", n >= 51 ? n - 51 : n);
    all += v;
  }
  EXPECT_EQ(Ask("G" + all), "OK");
  EXPECT_EQ(Ask("g"), all);
}

TEST_F(GdbProtocol, MemoryAccessHasNoSideEffects) {
  WriteLongWord(0x8C010000, 0x44332211);
  EXPECT_EQ(Ask("m8c010000,4"), "11223344");
  EXPECT_EQ(Ask("mac010000,2"), "1122");  // the uncached view
  EXPECT_EQ(Ask("m8cfffffe,4"), "0000");  // stops at the end of system RAM
  // An odd address is allowed and bytes go to memory in packet order: AB lands at offset 1 and CD
  // at offset 2, which turns 0x44332211 into 0x44CDAB11.
  EXPECT_EQ(Ask("M8c010001,2:abcd"), "OK");
  EXPECT_EQ(ReadLongWord(0x8C010000), 0x44CDAB11u);
  // In X data '}' means that the next byte is XORed with 0x20: 0x5D becomes 0x7D. The length 2
  // counts decoded bytes, here 0x7D and 0x61, which read back as the word 0x617D.
  EXPECT_EQ(Ask("X8c010000,2:}\x5d"
                "a"),
            "OK");  // an escaped '}'
  EXPECT_EQ(ReadWord(0x8C010000), 0x617Du);
  // Unlike the read above, which is cut short at the end of RAM, a write that crosses the end is
  // refused as a whole, including the two bytes that would fit.
  EXPECT_EQ(Ask("M8cfffffe,4:01020304"), "E01");  // nothing written when the end is outside
  EXPECT_EQ(ReadWord(0x8CFFFFFE), 0u);
  // The sound RAM's read phase does not move, the TMU block is read as stored, and
  // nothing unmapped is reported.
  const uint32_t phase = MachineMemory.SoundReadPhase;
  EXPECT_EQ(Ask("ma0800000,4"), "00000000");
  EXPECT_EQ(MachineMemory.SoundReadPhase, phase);
  MachineMemory.Blocks[BlockTmu][4] = 0x5A;
  EXPECT_EQ(Ask("mffd80004,1"), "5a");
  EXPECT_EQ(Ask("m05000000,4"), "E01");
  // rfind with position 0 matches just at the start of the line, so this tests for a prefix.
  for (const std::string& line : PlatformDebugListLines()) EXPECT_NE(line.rfind("UMA:", 0), 0u);
}

TEST_F(GdbProtocol, BreakpointAndWatchpointPacketsAndStopReplies) {
  EXPECT_EQ(Ask("Z0,8c010000,2"), "OK");
  EXPECT_EQ(Ask("Z1,8c010010,2"), "OK");
  EXPECT_TRUE(BreakpointSetContains(0x8C010000));
  EXPECT_TRUE(BreakpointSetContains(0x8C010010));
  EXPECT_EQ(Ask("Z2,8c020000,4"), "OK");
  EXPECT_EQ(Ask("Z3,8c020010,2"), "OK");
  EXPECT_EQ(Ask("Z4,8c020020,1"), "OK");
  // An ASSERT, because the next lines index into the list. The entries stand in the order they
  // were set.
  ASSERT_EQ(WatchpointCount, 3u);
  EXPECT_EQ(Watchpoints()[1].Kind, WatchRead);
  EXPECT_EQ(Watchpoints()[2].Length, 1u);

  // No program runs here: the reply is built from the globals LastStopReason, LastWatchHit and
  // CpuState, which the test sets by hand. At a breakpoint the PC decides between swbreak and
  // hwbreak, according to whether Z0 or Z1 set that address.
  LastStopReason = StopReason::BreakpointSet;
  CpuState.PC = 0x8C010000;
  EXPECT_EQ(GdbStopReply(Session), "T05swbreak:;thread:1;");
  CpuState.PC = 0x8C010010;
  EXPECT_EQ(GdbStopReply(Session), "T05hwbreak:;thread:1;");
  EXPECT_EQ(Ask("?"), "T05hwbreak:;thread:1;");
  LastStopReason = StopReason::Watchpoint;
  // The access takes 4 bytes from 0xAC02000E in the uncached view and so starts before the watched
  // 0x8C020010. The reply names the first watched byte that was touched, in the address form gdb
  // used for the watch. In the next hit the access starts inside the watched range, so its own
  // address 0x8C020002 is named.
  LastWatchHit = {0x8C020010, WatchRead, false, 0xAC02000E, 4, 0, 0, 0x8C010000};
  EXPECT_EQ(GdbStopReply(Session), "T05rwatch:8c020010;thread:1;");
  LastWatchHit = {0x8C020000, WatchWrite, true, 0x8C020002, 2, 0, 0, 0x8C010000};
  EXPECT_EQ(GdbStopReply(Session), "T05watch:8c020002;thread:1;");
  LastStopReason = StopReason::Requested;
  EXPECT_EQ(GdbStopReply(Session), "T02thread:1;");
  LastStopReason = StopReason::ProgramExit;
  // The exit status is the low byte of R0: 0x1FF gives ff.
  CpuState.R[CpuState.RB][0] = 0x1FF;
  EXPECT_EQ(GdbStopReply(Session), "Wff");

  EXPECT_EQ(Ask("z0,8c010000,2"), "OK");
  EXPECT_EQ(Ask("z1,8c010010,2"), "OK");
  EXPECT_EQ(BreakpointSetCount, 0u);
  EXPECT_EQ(Ask("z3,8c020010,2"), "OK");
  EXPECT_EQ(WatchpointCount, 2u);
}

TEST_F(GdbProtocol, QueriesAndResumes) {
  const std::string supported = Ask("qSupported:multiprocess+;swbreak+;hwbreak+");
  // PacketSize is in hex, so 4000 announces a limit of 0x4000 bytes.
  EXPECT_NE(supported.find("PacketSize=4000;qXfer:features:read+;swbreak+;hwbreak+"),
            std::string::npos);
  EXPECT_EQ(Ask("QStartNoAckMode"), "OK");
  EXPECT_TRUE(Session.NoAck);
  EXPECT_EQ(Ask("qAttached"), "1");
  EXPECT_EQ(Ask("qC"), "QC1");
  EXPECT_EQ(Ask("qOffsets"), "Text=0;Data=0;Bss=0");
  EXPECT_EQ(Ask("vCont?"), "vCont;c;C;s;S");
  Ask("vCont;c", GdbAction::Continue);
  // The first action that fits a thread wins, so thread 1 steps and the trailing c doesn't turn
  // this into a continue.
  Ask("vCont;s:1;c", GdbAction::Step);
  // An address after c, or after the signal and ';' in S, moves the PC before the program resumes.
  Ask("c8c010020", GdbAction::Continue);
  EXPECT_EQ(CpuState.PC, 0x8C010020u);
  Ask("S05;8c010040", GdbAction::Step);
  EXPECT_EQ(CpuState.PC, 0x8C010040u);
  Ask("k", GdbAction::Kill);
  EXPECT_EQ(Ask("D", GdbAction::Detach), "OK");
  // The description in small pieces adds up to the whole, with gdb's numbers.
  std::string xml;
  // Asks for 0x40 bytes at a time. The first character of a reply is a mark and not part of the
  // text: 'l' says that this is the last piece. It is left out of both the text and the next
  // offset.
  for (size_t offset = 0;;) {
    char request[64];
    snprintf(request, sizeof request, "qXfer:features:read:target.xml:%zx,40", offset);
    const std::string part = Ask(request);
    ASSERT_FALSE(part.empty());
    xml += part.substr(1);
    offset += part.size() - 1;
    if (part[0] == 'l') break;
  }
  EXPECT_EQ(xml, GdbTargetDescription());
  // The numbers in the description must agree with the order of registers in the g reply, since
  // gdb uses them to address registers.
  for (const char* reg :
       {"name=\"pc\" bitsize=\"32\" regnum=\"16\"", "name=\"sr\" bitsize=\"32\" regnum=\"22\"",
        "name=\"fr15\" bitsize=\"32\" regnum=\"40\"", "name=\"spc\" bitsize=\"32\" regnum=\"42\"",
        "name=\"r7b1\" bitsize=\"32\" regnum=\"58\""})
    EXPECT_NE(xml.find(reg), std::string::npos) << reg;
}

// A socket client of RunGdbServer.
struct Client {
  int Fd = -1;
  explicit Client(uint16_t port) {
    Fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    EXPECT_EQ(connect(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  }
  ~Client() { close(Fd); }
  void Send(const std::string& s) {
    // MSG_NOSIGNAL makes a send to a closed connection fail with an error instead of ending the
    // test process with SIGPIPE.
    ASSERT_EQ(send(Fd, s.data(), s.size(), MSG_NOSIGNAL), ssize_t(s.size()));
  }
  // Everything that arrives until `wanted` has (or two seconds pass).
  std::string Receive(const std::string& wanted) {
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // The wanted text can arrive split over several reads, so the search covers what has been
    // gathered so far. The 50 ms poll lets the deadline be checked while nothing arrives. On a
    // timeout or a closed connection the partial text is returned, so that the failing check
    // prints it.
    while (got.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd p{Fd, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char b[512];
      ssize_t n = recv(Fd, b, sizeof b, 0);
      if (n <= 0) break;
      got.append(b, size_t(n));
    }
    return got;
  }
};

// Set from the server's Listening callback and polled by the test thread; 0 means that the server
// is not listening yet.
std::atomic<uint16_t> s_port{0};

TEST_F(GdbProtocol, ServerSurvivesBadClientsAndServesTheNext) {
  s_port = 0;
  GdbServerOptions options;
  options.Listening = [](const char*, uint16_t port) { s_port = port; };
  // Starts as Failed so that Killed can come from the server alone. It is a plain variable shared
  // with the server thread and is read after join.
  GdbServerEnd end = GdbServerEnd::Failed;
  std::thread server([&] {
    std::string error;
    end = RunGdbServer(options, error);
  });
  for (int i = 0; i < 200 && !s_port; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_NE(s_port.load(), 0);
  {
    Client bad(s_port);
    // The bytes before '$' are skipped. The sum of "g" is 0x67 and not 00, so the answer is a bare
    // '-'.
    bad.Send("garbage$g#00");
    EXPECT_EQ(bad.Receive("-"), "-");
    // An oversized packet is acknowledged with '+' and then answered with an error, so the client
    // isn't asked to send it again.
    bad.Send("$" + std::string(GdbMaxPacket + 10, 'm') + "#00");
    EXPECT_EQ(bad.Receive("#a6"), "+$E01#a6");
    // The destructor closes the socket in the middle of the packet. The half-read body must not
    // leak into the next client's session.
    bad.Send("$m8c01");  // and gone mid-packet
  }
  {
    Client good(s_port);
    good.Send("$?#3f");
    const std::string stop = "+" + FrameGdbPacket("T05thread:1;");
    EXPECT_EQ(good.Receive(stop), stop);
    good.Send("+$k#6b");
    // The join stays inside this block so that the client's socket is still open when the server
    // handles the kill.
    server.join();
  }
  EXPECT_EQ(end, GdbServerEnd::Killed);
}

// Waits up to two seconds for `condition`.
template <typename Condition>
bool Eventually(Condition condition) {
  for (int i = 0; i < 400 && !condition(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Tests once more after the last sleep, so a condition that became true during it still counts.
  return condition();
}

// Counts the calls of the stop listener, so the test can check that a stop adds one to the count.
std::atomic<int> s_gdbStops{0};

// gdb on a real socket and the debug console side by side on the real emulation thread:
// a stop from either side is seen by both, and neither resumes behind the other's back.
TEST_F(GdbProtocol, ConsoleAndGdbSeeEachOthersStops) {
  BootFileLoaded = 1;                         // the console starts nothing without an image
  // The NOP fills the branch's delay slot. The loop has no end of its own, so stops come from
  // outside, and a step ends at the address it began at.
  LoadProgram(0x8C010000, {0xAFFE, 0x0009});  // BRA to itself
  CpuState.PC = 0x8C010000;
  s_gdbStops = 0;
  SetGdbStopListener([] { ++s_gdbStops; });
  std::string error;
  ASSERT_TRUE(StartGdbServerThread(0, error)) << error;
  Client gdb(GdbServerThreadPort());
  // Signal 2 answers a stop that was asked for while the program ran; signal 5 is the first "?"
  // and the end of gdb's own step.
  const std::string interrupted = FrameGdbPacket("T02thread:1;");
  const std::string trapped = FrameGdbPacket("T05thread:1;");
  gdb.Send(FrameGdbPacket("?"));
  EXPECT_NE(gdb.Receive(trapped).find(trapped), std::string::npos);
  EXPECT_EQ(GdbHold(), GdbHoldKind::Stopped);

  // While gdb holds the program stopped the console neither starts nor steps it.
  const size_t before = PlatformDebugListLines().size();
  ConsoleStartEmulation();
  ConsoleStep();
  const std::vector<std::string> lines = PlatformDebugListLines();
  EXPECT_EQ(
      std::vector<std::string>(lines.begin() + long(before), lines.end()),
      (std::vector<std::string>{
          "*emulation start refused -> gdb holds the program; continue, step or detach in gdb",
          "*step refused -> gdb holds the program; continue, step or detach in gdb"}));
  EXPECT_FALSE(EmulationRunning.load());

  // Three ways to stop a program that gdb has set running. A console step belongs here too: while
  // the program runs it acts as a stop, and gdb hears signal 2 and not 5.
  const struct {
    const char* Name;
    void (*Stop)(Client& gdb);
  } stops[] = {
      {"console Stop", [](Client&) { ConsoleStopEmulation(); }},
      {"gdb Ctrl-C", [](Client& c) { c.Send("\x03"); }},
      {"console step", [](Client&) { ConsoleStep(); }},
  };
  for (const auto& stop : stops) {
    SCOPED_TRACE(stop.Name);
    const int heard = s_gdbStops;
    gdb.Send(FrameGdbPacket("c"));
    // Waits until the program really runs; a stop sent earlier could come before the continue
    // takes effect.
    ASSERT_TRUE(Eventually([] { return GdbHold() == GdbHoldKind::Running; }));
    EXPECT_TRUE(EmulationRunning.load());
    stop.Stop(gdb);
    EXPECT_NE(gdb.Receive(interrupted).find(interrupted), std::string::npos);
    // The reply reaching the socket does not prove that the listener has already been called,
    // hence the wait.
    EXPECT_TRUE(Eventually([&] { return s_gdbStops == heard + 1; }));
    EXPECT_EQ(GdbHold(), GdbHoldKind::Stopped);
    EXPECT_FALSE(EmulationRunning.load());
  }
  // gdb's own step is a stop the windows hear of too.
  const int heard = s_gdbStops;
  gdb.Send(FrameGdbPacket("s"));
  EXPECT_NE(gdb.Receive(trapped).find(trapped), std::string::npos);
  EXPECT_TRUE(Eventually([&] { return s_gdbStops == heard + 1; }));
  EXPECT_EQ(CpuState.PC, 0x8C010000u);

  // Once gdb detaches the program runs on and the console has it back.
  gdb.Send(FrameGdbPacket("D"));
  EXPECT_TRUE(Eventually([] { return GdbHold() == GdbHoldKind::None; }));
  EXPECT_TRUE(EmulationRunning.load());
  ConsoleStopEmulation();
  EXPECT_FALSE(EmulationRunning.load());
  StopGdbServerThread();
  // The listener and BootFileLoaded are global, so both are put back for the tests that follow.
  SetGdbStopListener(nullptr);
  BootFileLoaded = 0;
}

}  // namespace
