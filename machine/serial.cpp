#include "machine/serial.h"

#include <chrono>
#include <deque>
#include <thread>

#include "machine/hardware_model.h"
#include "machine/memory.h"
#include "machine/registers.h"
#include "machine/run_loop.h"
#include "platform/platform.h"
#include "platform/serial_line.h"

namespace {

// Offsets in the SCIF block.
constexpr uint32_t kControlOffset = 0x08;      // SCSCR2
constexpr uint32_t kTransmitOffset = 0x0C;     // SCFTDR2
constexpr uint32_t kStatusOffset = 0x10;       // SCFSR2
constexpr uint32_t kReceiveOffset = 0x14;      // SCFRDR2
constexpr uint32_t kFifoControlOffset = 0x18;  // SCFCR2
constexpr uint32_t kFifoCountOffset = 0x1C;    // SCFDR2

// SCSCR2
constexpr uint32_t kTransmitEnable = 0x20;
constexpr uint32_t kReceiveEnable = 0x10;
// SCFSR2
constexpr uint32_t kTransmitEnd = 0x40;
constexpr uint32_t kTransmitFifoEmpty = 0x20;  // TDFE: room in the FIFO
constexpr uint32_t kReceiveFull = 0x02;        // RDF: at or above the trigger
constexpr uint32_t kDataReady = 0x01;          // DR: some bytes, below the trigger
// SCFCR2 (as the SH-4 manual numbers them)
constexpr uint32_t kTransmitFifoReset = 0x04;
constexpr uint32_t kReceiveFifoReset = 0x02;
constexpr uint32_t kReceiveTriggers[4] = {1, 4, 8, 14};

SerialHostEnd s_end = {nullptr, nullptr};
// Sent bytes the host has not taken yet. In the console model its first 16 are the
// transmit FIFO; a program that writes on without waiting for TDFE still loses
// nothing, the queue just grows.
std::deque<uint8_t> s_transmit;
std::deque<uint8_t> s_receive;

// File-descriptor ends.
int s_outFd = -1, s_inFd = -1;
uint8_t s_inBuffer[256];
size_t s_inCount = 0, s_inNext = 0;

bool FileSend(uint8_t byte) { return PlatformSerialWrite(s_outFd, byte); }
bool FileReceive(uint8_t& byte) {
  if (s_inNext == s_inCount) {
    s_inNext = 0;
    s_inCount = PlatformSerialRead(s_inFd, s_inBuffer, sizeof s_inBuffer);
    if (s_inCount == 0) return false;
  }
  byte = s_inBuffer[s_inNext++];
  return true;
}

uint8_t* Block() { return MachineMemory.Blocks[BlockScif]; }
uint32_t Cell16(uint32_t offset) { return Block()[offset] | uint32_t(Block()[offset + 1]) << 8; }
void SetCell16(uint32_t offset, uint32_t value) {
  Block()[offset] = uint8_t(value);
  Block()[offset + 1] = uint8_t(value >> 8);
}

void FlushTransmit() {
  if (!s_end.Send) {
    s_transmit.clear();  // no cable: the bits leave into nothing
    return;
  }
  while (!s_transmit.empty() && s_end.Send(s_transmit.front())) s_transmit.pop_front();
}

void FillReceive() {
  if (!s_end.Receive || !(Cell16(kControlOffset) & kReceiveEnable)) return;
  uint8_t byte;
  while (s_receive.size() < SerialFifoDepth && s_end.Receive(byte)) s_receive.push_back(byte);
}

uint32_t ReceiveTrigger() { return kReceiveTriggers[(Cell16(kFifoControlOffset) >> 6) & 3]; }

// SCFSR2 and SCFDR2 as the FIFOs stand (console model). A flag a program clears by
// writing 0 comes back while its condition holds; the error flags (ER, BRK, FER,
// PER) are never raised, and writing 1 sets no flag.
void UpdateStatusCells() {
  uint32_t status = 0;
  size_t sent = s_transmit.size(), received = s_receive.size();
  if (sent == 0) status |= kTransmitEnd;
  if (sent < SerialFifoDepth) status |= kTransmitFifoEmpty;
  if (received >= ReceiveTrigger())
    status |= kReceiveFull;
  else if (received > 0)
    status |= kDataReady;
  SetCell16(kStatusOffset, status);
  uint32_t inFifo = sent < SerialFifoDepth ? uint32_t(sent) : SerialFifoDepth;
  SetCell16(kFifoCountOffset, inFifo << 8 | uint32_t(received));
}

bool Covers(uint32_t offset, uint32_t width, uint32_t cell) {
  return offset <= cell && cell < offset + width;
}

uint32_t CellBytes(uint32_t offset, uint32_t width) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < width && offset + i < RegisterBlocks[BlockScif].Size; ++i)
    value |= uint32_t(Block()[offset + i]) << (8 * i);
  return value;
}

// The debugger's viewers read the block from the GUI thread while the machine runs:
// they see the cells, and take nothing from the FIFOs.
bool OtherThreadWhileRunning() {
  return EmulationRunning.load(std::memory_order_relaxed) && !OnEmulationThread();
}

}  // namespace

void SetSerialHostEnd(const SerialHostEnd* end) {
  s_end = end ? *end : SerialHostEnd{nullptr, nullptr};
}

void SetSerialFileEnds(int outFd, int inFd) {
  s_outFd = outFd;
  s_inFd = inFd;
  s_inCount = s_inNext = 0;
  SerialHostEnd end = {outFd >= 0 ? FileSend : nullptr, inFd >= 0 ? FileReceive : nullptr};
  SetSerialHostEnd(&end);
}

void SerialWrite(uint32_t offset, uint32_t width) {
  if (OtherThreadWhileRunning()) return;  // stored in the cells only
  if (Covers(offset, width, kTransmitOffset) && (Cell16(kControlOffset) & kTransmitEnable)) {
    s_transmit.push_back(Block()[kTransmitOffset]);
    FlushTransmit();
  }
  if (!ConsoleHardware()) return;
  if (Covers(offset, width, kFifoControlOffset)) {
    uint32_t control = Cell16(kFifoControlOffset);
    if (control & kTransmitFifoReset) s_transmit.clear();
    if (control & kReceiveFifoReset) s_receive.clear();
  }
  UpdateStatusCells();
}

uint32_t SerialRead(uint32_t offset, uint32_t width) {
  if (OtherThreadWhileRunning()) return CellBytes(offset, width);
  FlushTransmit();
  FillReceive();
  if (Covers(offset, width, kReceiveOffset) && !s_receive.empty()) {
    Block()[kReceiveOffset] = s_receive.front();
    s_receive.pop_front();
    FillReceive();
  }
  UpdateStatusCells();
  return CellBytes(offset, width);
}

void ResetSerialPort() {
  s_receive.clear();
  if (ConsoleHardware()) {
    FlushTransmit();
    UpdateStatusCells();
  }
}

void ServiceSerialPort() {
  FlushTransmit();
  if (ConsoleHardware()) UpdateStatusCells();
}

bool SerialOutputWaiting() { return !s_transmit.empty(); }

void DrainSerialOutput(uint32_t milliseconds) {
  uint32_t start = PlatformMilliseconds();
  for (;;) {
    FlushTransmit();
    if (s_transmit.empty() || PlatformMilliseconds() - start >= milliseconds) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool SerialReceiveDataWaiting() {
  FillReceive();
  return !s_receive.empty();
}

bool SerialTransmitRoom() { return s_transmit.size() < SerialFifoDepth; }
