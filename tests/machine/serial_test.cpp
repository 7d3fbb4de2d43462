// The serial port through the bus, with a host end the test plays.
#include "machine/serial.h"

#include <gtest/gtest.h>

#include <string>

#include "cpu/cpu_state.h"
#include "machine/memory.h"
#include "machine/registers.h"
#include "machine/run_loop.h"
#include "services/settings.h"
#include "tests/support/test_machine.h"

namespace {

constexpr uint32_t kScscr2 = 0xFFE80008, kScftdr2 = 0xFFE8000C, kScfsr2 = 0xFFE80010,
                   Scfrdr2 = 0xFFE80014, Scfcr2 = 0xFFE80018, Scfdr2 = 0xFFE8001C;

std::string s_sent, s_waiting;
bool s_hostFull = false;

bool TestSend(uint8_t byte) {
  if (s_hostFull) return false;
  s_sent += char(byte);
  return true;
}
bool TestReceive(uint8_t& byte) {
  if (s_waiting.empty()) return false;
  byte = uint8_t(s_waiting[0]);
  s_waiting.erase(0, 1);
  return true;
}
const SerialHostEnd kTestEnd = {TestSend, TestReceive};

class Serial : public ::testing::Test {
 protected:
  void Use(const char* model) {
    SetUpTestMachine();
    Settings.HardwareModel = model;
    ResetMachine();
    s_sent.clear();
    s_waiting.clear();
    s_hostFull = false;
    SetSerialHostEnd(&kTestEnd);
  }
  void TearDown() override { SetSerialHostEnd(nullptr); }
  static void Send(const std::string& text) {
    for (char c : text) WriteByte(kScftdr2, uint8_t(c));
  }
};

TEST_F(Serial, BothModelsSendWhatIsWrittenWhileTheTransmitterIsOn) {
  for (const char* model : {"Simple", "Console"}) {
    SCOPED_TRACE(model);
    Use(model);
    Send("off");
    WriteWord(kScscr2, 0x20);
    Send("on\n");
    WriteWord(0xFFE8000C, 'w');  // a word write reaches SCFTDR2 too
    WriteWord(kScscr2, 0);
    Send("off");
    EXPECT_EQ(s_sent, "on\nw");
  }
}

TEST_F(Serial, SimpleModelQueuesWhileTheHostIsFullAndKeepsItsForcedStatus) {
  Use("Simple");
  WriteWord(kScscr2, 0x20);
  s_hostFull = true;
  Send(std::string(40, 'x'));
  EXPECT_TRUE(SerialOutputWaiting());
  s_hostFull = false;
  ServiceSerialPort();
  EXPECT_EQ(s_sent, std::string(40, 'x'));
}

TEST_F(Serial, ConsoleTransmitterWaitsWhileTheHostIsFull) {
  Use("Console");
  WriteWord(kScscr2, 0x30);
  EXPECT_EQ(ReadWord(kScfsr2) & 0x63, 0x60);  // TEND, TDFE; nothing received
  EXPECT_EQ(ReadWord(Scfdr2), 0);
  s_hostFull = true;
  Send("0123456789abcde");
  EXPECT_EQ(ReadWord(kScfsr2) & 0x60, 0x20);  // room, not empty
  EXPECT_EQ(ReadWord(Scfdr2), 15 << 8);
  Send("f");
  EXPECT_EQ(ReadWord(kScfsr2) & 0x60, 0);  // full: the program waits
  EXPECT_EQ(ReadWord(Scfdr2), 16 << 8);
  s_hostFull = false;
  EXPECT_EQ(ReadWord(kScfsr2) & 0x60, 0x60);  // the status read let the bytes go
  EXPECT_EQ(s_sent, "0123456789abcdef");
}

TEST_F(Serial, ConsoleReceivesOnlyWhileEnabledAndCountsItsFifo) {
  Use("Console");
  s_waiting = "ab";
  WriteWord(kScscr2, 0x20);
  EXPECT_EQ(ReadWord(kScfsr2) & 3, 0);
  EXPECT_EQ(ReadWord(Scfdr2) & 0x1F, 0);
  WriteWord(kScscr2, 0x30);
  EXPECT_EQ(ReadWord(Scfdr2) & 0x1F, 2);
  // Trigger 1: RDF; trigger 4 (bits 7-6 = 01): below it, DR.
  EXPECT_EQ(ReadWord(kScfsr2) & 3, 2);
  WriteWord(Scfcr2, 0x40);
  EXPECT_EQ(ReadWord(kScfsr2) & 3, 1);
  EXPECT_EQ(ReadByte(Scfrdr2), 'a');
  // Writing 0 to the flags clears them, but they follow the FIFO.
  WriteWord(kScfsr2, ReadWord(kScfsr2) & 0xFFFC);
  EXPECT_EQ(ReadWord(kScfsr2) & 3, 1);
  EXPECT_EQ(ReadByte(Scfrdr2), 'b');
  EXPECT_EQ(ReadWord(kScfsr2) & 3, 0);
  // Sixteen deep; the rest waits on the host side, nothing is lost.
  s_waiting = "ABCDEFGHIJKLMNOPQRST";
  EXPECT_EQ(ReadWord(Scfdr2) & 0x1F, 16);
  std::string got;
  for (int i = 0; i < 20; ++i) got += char(ReadByte(Scfrdr2));
  EXPECT_EQ(got, "ABCDEFGHIJKLMNOPQRST");
  // The FIFO resets (SCFCR2 bit 1 receive, bit 2 transmit) empty them.
  s_waiting = "xyz";
  EXPECT_EQ(ReadWord(Scfdr2) & 0x1F, 3);
  s_hostFull = true;
  Send("12");
  WriteWord(Scfcr2, 0x06);
  s_hostFull = false;
  s_waiting.clear();
  EXPECT_EQ(ReadWord(Scfdr2), 0);
  EXPECT_EQ(s_sent, "");
  EXPECT_FALSE(SerialReceiveDataWaiting());
  EXPECT_TRUE(SerialTransmitRoom());
}

TEST_F(Serial, SimpleModelReceivesNothing) {
  Use("Simple");
  s_waiting = "ab";
  WriteWord(kScscr2, 0x30);
  EXPECT_EQ(ReadByte(Scfrdr2), 0);
  EXPECT_EQ(s_waiting, "ab");
}

}  // namespace
