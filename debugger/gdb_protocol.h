// The GDB remote serial protocol without the connection: packet framing and the
// answers to gdb's packets over the machine (registers in gdb's sh4 numbering, memory
// through the side-effect-free debugger access, the breakpoint and watchpoint sets).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Longest packet body taken (and advertised as PacketSize).
constexpr size_t GdbMaxPacket = 0x4000;
// Registers in the g packet: R0-R15, PC, PR, GBR, VBR, MACH, MACL, SR, FPUL, FPSCR,
// FR0-FR15, SSR, SPC, R0-R7 of bank 0, R0-R7 of bank 1.
constexpr int GdbRegisterCount = 59;

enum class GdbInput {
  None,       // byte taken, nothing complete yet
  Packet,     // a packet with a good checksum: reader.Packet
  BadPacket,  // a wrong checksum or a non-hexadecimal one
  Oversized,  // a packet longer than GdbMaxPacket, dropped
  Interrupt,  // 0x03 outside a packet
  Ack,
  Nack,
};

struct GdbPacketReader {
  enum class State { Idle, Body, Check1, Check2, Skip, SkipCheck1, SkipCheck2 };
  State At = State::Idle;
  std::string Body;
  std::string Packet;
  uint8_t Sum = 0;
  uint8_t Check = 0;
};

// Takes one byte from the connection.
GdbInput FeedGdbByte(GdbPacketReader& reader, uint8_t byte);

// "$body#cs" with '#', '$', '}' and '*' escaped.
std::string FrameGdbPacket(const std::string& body);

enum class GdbAction { None, Continue, Step, Kill, Detach };

struct GdbSessionRecord {
  bool NoAck = false;
  std::string StopReply = "S05";              // the answer to '?'
  std::vector<uint32_t> HardwareBreakpoints;  // set with Z1: reported as hwbreak
};

// Answers one packet. `reply` is what to send (also for Continue and Step, where it
// stays empty: the stop reply follows when the machine stops). Continue and Step with
// an address have already set PC.
GdbAction HandleGdbPacket(GdbSessionRecord& session, const std::string& packet, std::string& reply);

// Register `n` of gdb's numbering; false for a number outside the g packet.
bool ReadGdbRegister(int n, uint32_t& value);
bool WriteGdbRegister(int n, uint32_t value);

// The stop reply for how the machine last stopped (LastStopReason ...), "W.." for the
// program's exit. Also kept as the session's answer to '?'.
std::string GdbStopReply(GdbSessionRecord& session);
// The stop reply of a single step (a watchpoint may have seen an access).
std::string GdbStepReply(GdbSessionRecord& session, bool watched);

// The target description sent for qXfer:features:read:target.xml.
const std::string& GdbTargetDescription();
