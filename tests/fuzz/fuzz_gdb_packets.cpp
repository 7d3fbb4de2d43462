// Bytes from a gdb client through the packet reader and into the answers: framing,
// every packet kind, registers and memory of the machine; a step is taken as gdb asks.
#include <string>

#include "debugger/gdb_protocol.h"
#include "machine/debug_points.h"
#include "machine/run_loop.h"
#include "platform/platform.h"
#include "services/settings.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpFuzzMachine();
  Settings.AdvancePCOnUnhandled = 1;
  ClearBreakpointSet();
  ClearWatchpointSet();
  GdbPacketReader reader;
  GdbSessionRecord session;
  std::string reply;
  for (size_t i = 0; i < size; ++i) {
    if (FeedGdbByte(reader, data[i]) != GdbInput::Packet) continue;
    if (reader.Packet.size() > GdbMaxPacket) __builtin_trap();
    GdbAction action = HandleGdbPacket(session, reader.Packet, reply);
    if (action == GdbAction::Step) reply = GdbStepReply(session, PerformCpuStep());
    // A reply must fit the packet size gdb was told (the description is sent in parts).
    if (FrameGdbPacket(reply).size() > 2 * GdbMaxPacket + 4) __builtin_trap();
  }
  HeadlessClearMessageBoxes();
  return 0;
}
