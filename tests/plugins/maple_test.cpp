// Maple DMA replies: RunMapleDma on hand-built descriptors, then a compiled SH-4
// program that asks the bus as a game does, answered by keypadin with injected keys.
#include "machine/maple.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cpu/cpu_state.h"
#include "machine/hardware_model.h"
#include "machine/memory.h"
#include "machine/registers.h"
#include "machine/run_loop.h"
#include "platform/keyboard_device.h"
#include "platform/platform.h"
#include "plugins/host/controller_host.h"
#include "services/settings.h"
#include "tests/plugins/maple_program.h"
#include "tests/support/test_machine.h"

namespace {

constexpr uint32_t kTable = 0x8C200000;
constexpr uint32_t kReceive = 0x8C200100;

class MapleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpTestMachine();
    UnloadControllerPlugin();
  }
  void TearDown() override { UnloadControllerPlugin(); }

  // One descriptor for `port` sending `command`, the receive buffer filled with 0xCC.
  static void Describe(uint32_t port, uint32_t command, uint32_t receive = kReceive) {
    WriteLongWord(kTable, 0x80000000u | port << 16);
    WriteLongWord(kTable + 4, receive);
    WriteLongWord(kTable + 8, 0x00002000u | command);  // address bytes not consulted
    if ((receive & 0x0FFFFFFF) - SystemRamBase < SystemRamSize - 32)
      std::memset(MapleRam(receive), 0xCC, 32);
    MapleDmaPointer.Set(kTable & 0x1FFFFFFF);
    MapleEnable.Set(1);
    MapleStatus.Set(1);
  }
  static std::vector<uint8_t> Reply(int count = 24) {
    return std::vector<uint8_t>(MapleRam(kReceive), MapleRam(kReceive) + count);
  }
};

TEST_F(MapleTest, DeviceInformationReply) {
  for (uint32_t port : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(port);
    Describe(port, 1);
    RunMapleDma();
    EXPECT_EQ(MapleStatus.Get(), 0u);
    uint8_t first = port > 1 ? 0xFF : 5;
    EXPECT_EQ(Reply(), (std::vector<uint8_t>{first, 0xCC, 0xCC, 0x1C, 0xCC, 0xCC, 0xCC, 1,
                                             0xCC,  0xCC, 0xCC, 0xCC, 'K',  'e',  's',  't',
                                             'r',   'o',  'v',  'a',  0xCC, 0xCC, 0xCC, 0xCC}));
  }
}

TEST_F(MapleTest, ConditionReplyCarriesThePluginsFirstWord) {
  LoadControllerPlugin(GOOD_PLUGIN);
  struct Case {
    uint32_t Port;
    uint32_t First, Second;
    std::vector<uint8_t> Bytes;  // 0 to 11
  } cases[] = {
      {1, 0x0000FFFF, 0, {8, 0xCC, 0xCC, 3, 0xCC, 0xCC, 0xCC, 1, 0xFF, 0xFF, 0x00, 0x10}},
      // The test plug-in adds 0x10000000 a port to the top byte.
      {0, 0xA1B2C3D4, 0x55555555, {8, 0xCC, 0xCC, 3, 0xCC, 0xCC, 0xCC, 1, 0xD4, 0xC3, 0xB2, 0xA1}},
      {3, 0x0102FFF7, 0, {0xFF, 0xCC, 0xCC, 3, 0xCC, 0xCC, 0xCC, 1, 0xF7, 0xFF, 0x02, 0x31}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Port);
    Controller_SetDeviceState(c.First, c.Second);
    Describe(c.Port, 9);
    RunMapleDma();
    EXPECT_EQ(MapleStatus.Get(), 0u);
    EXPECT_EQ(Reply(12), c.Bytes);
    EXPECT_EQ(Reply(16)[12], 0xCC) << "nothing past the condition word";
  }
}

// A table of several descriptors, each with its own port, receive buffer and frame
// length; the console model serves them all, the simple model only the first.
TEST_F(MapleTest, ConsoleModelServesTheWholeTable) {
  LoadControllerPlugin(GOOD_PLUGIN);  // a device on port 0 only
  struct Descriptor {
    uint32_t Port, Words, Receive;
    bool Last;
  };
  const Descriptor table[] = {
      {0, 2, 0x8C200200, false},  // two data words follow its header
      {1, 0, 0x8C200300, false},
      {2, 1, 0x8C200400, true},
      {0, 0, 0x8C200500, false},  // after the end: never served
  };
  for (const char* model : {"Simple", "Console"}) {
    SCOPED_TRACE(model);
    Settings.HardwareModel = model;
    ResetMachine();
    uint32_t at = kTable;
    for (const Descriptor& d : table) {
      WriteLongWord(at, (d.Last ? 0x80000000u : 0) | d.Port << 16 | d.Words);
      WriteLongWord(at + 4, d.Receive);
      WriteLongWord(at + 8, 0x00002001u);  // device information
      for (uint32_t w = 0; w < d.Words; ++w) WriteLongWord(at + 12 + 4 * w, 0x09090909);
      std::memset(MapleRam(d.Receive), 0xCC, 32);
      at += 12 + 4 * d.Words;
    }
    MapleDmaPointer.Set(kTable & 0x1FFFFFFF);
    RunMapleDma();
    EXPECT_EQ(MapleStatus.Get(), 0u);
    bool console = model[0] == 'C';
    EXPECT_EQ(MapleRam(0x8C200200)[0], 5);
    EXPECT_EQ(ReadLongWord(0x8C200300), console ? 0xFFFFFFFFu : 0xCCCCCCCCu);
    EXPECT_EQ(ReadLongWord(0x8C200400), console ? 0xFFFFFFFFu : 0xCCCCCCCCu);
    EXPECT_EQ(ReadLongWord(0x8C200304), 0xCCCCCCCCu) << "only the no-response word";
    EXPECT_EQ(ReadLongWord(0x8C200500), 0xCCCCCCCCu);
  }
  // A table without an end stops after 32 descriptors; without a plug-in even ports 0
  // and 1 answer nothing.
  UnloadControllerPlugin();
  for (uint32_t i = 0; i < 40; ++i) {
    WriteLongWord(kTable + 12 * i, (i & 3) << 16);
    WriteLongWord(kTable + 12 * i + 4, 0x8C210000 + 16 * i);
    WriteLongWord(kTable + 12 * i + 8, 0x00002009u);
    WriteLongWord(0x8C210000 + 16 * i, 0);
  }
  RunMapleDma();
  for (uint32_t i = 0; i < 40; ++i)
    EXPECT_EQ(ReadLongWord(0x8C210000 + 16 * i), i < 32 ? 0xFFFFFFFFu : 0u) << i;
  Settings.HardwareModel = "Simple";
  ResetMachine();
}

TEST_F(MapleTest, WithoutPluginEveryButtonReadsPressed) {
  Describe(0, 9);
  RunMapleDma();
  EXPECT_EQ(Reply(12), (std::vector<uint8_t>{8, 0xCC, 0xCC, 3, 0xCC, 0xCC, 0xCC, 1, 0, 0, 0, 0}));
}

TEST_F(MapleTest, ConsoleModelConditionCarriesTheWholeControllerCondition) {
  LoadControllerPlugin(GOOD_PLUGIN);                  // a device on port 0
  Controller_SetDeviceState(0xA1B2C3D4, 0x55553F7A);  // stick X 0x7A, Y 0x3F
  ActiveHardwareModel = HardwareModelKind::Console;
  Describe(0, 9);
  RunMapleDma();
  EXPECT_EQ(MapleStatus.Get(), 0u);
  EXPECT_EQ(Reply(20),
            (std::vector<uint8_t>{8,    0xCC, 0xCC, 3,    0,    0,    0,    1,    0xD4, 0xC3,
                                  0xB2, 0xA1, 0x7A, 0x3F, 0x80, 0x80, 0xCC, 0xCC, 0xCC, 0xCC}));
  ActiveHardwareModel = HardwareModelKind::Simple;
}

TEST_F(MapleTest, OtherCommandsOnlyFinishTheTransfer) {
  for (uint32_t command : {0u, 2u, 3u, 8u, 10u, 0xFFu}) {
    Describe(0, command);
    RunMapleDma();
    EXPECT_EQ(MapleStatus.Get(), 0u);
    EXPECT_EQ(Reply(32), std::vector<uint8_t>(32, 0xCC)) << command;
  }
}

TEST_F(MapleTest, ReceiveBufferOutsideSystemRamIsNotOverrun) {
  // In video RAM only the word write of the buttons lands (the bus takes no byte
  // writes there); the bytes meant for system RAM are dropped.
  LoadControllerPlugin(GOOD_PLUGIN);
  Controller_SetDeviceState(0x1234ABCD, 0);
  Describe(0, 9, 0xA5000000);
  RunMapleDma();
  EXPECT_EQ(MapleStatus.Get(), 0u);
  EXPECT_EQ(std::vector<uint8_t>(MachineMemory.VideoRam, MachineMemory.VideoRam + 16),
            (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0xCD, 0xAB, 0, 0, 0, 0, 0, 0}));

  // At the very end of system RAM nothing is written past it.
  Describe(1, 9, 0x8CFFFFFC);
  RunMapleDma();
  EXPECT_EQ(MapleStatus.Get(), 0u);
  EXPECT_EQ(MachineMemory.SystemRam[SystemRamSize - 4], 8);
  EXPECT_EQ(MachineMemory.SystemRam[SystemRamSize - 1], 3);
}

#ifdef MAPLE_PROGRAM
TEST_F(MapleTest, CompiledProgramReadsKeypadinThroughTheBus) {
  HeadlessKeyboardReset();
  LoadControllerPlugin(KEYPADIN_PLUGIN);
  Controller_CreateInputObject(nullptr, nullptr);
  PlatformKeyboardHoldKeys({0x2F, 0x2D, 0x1E, 0xC8});  // V, X, A; up arrow on port 1
  ControllerKeyDown();                                 // acquires
  ControllerKeyDown();                                 // reads

  ASSERT_TRUE(LoadMapleProgram(MAPLE_PROGRAM));
  ASSERT_TRUE(RunUntilProgramExit(1000000));
  EXPECT_EQ(CpuState.R[CpuState.RB][0], 0xFFF3u);

  // Device information of port 0 and port 2: Status read busy 0 times (the reply is
  // written in the step that starts the transfer).
  for (int slot : {0, 16}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(MapleResultWord(slot), 0u);
    EXPECT_EQ(MapleResultWord(slot + 1), slot ? 0x1CCCCCFFu : 0x1CCCCC05u);
    EXPECT_EQ(MapleResultWord(slot + 2), 0x01CCCCCCu);
    EXPECT_EQ(MapleResultWord(slot + 4), 0x7473654Bu);  // "Kest"
    EXPECT_EQ(MapleResultWord(slot + 5), 0x61766F72u);  // "rova"
  }
  // Conditions: port 1 (up), port 0 (Start, A, left trigger).
  EXPECT_EQ(MapleResultWord(33), 0x03CCCC08u);
  EXPECT_EQ(MapleResultWord(35), 0x0000FFEFu);
  EXPECT_EQ(MapleResultWord(49), 0x03CCCC08u);
  EXPECT_EQ(MapleResultWord(51), 0xFF00FFF3u);
  EXPECT_EQ(MapleResultWord(52), 0xCCCCCCCCu);

  Controller_CloseInputObject();
  HeadlessKeyboardReset();
}

TEST_F(MapleTest, KestrovaRunHoldsKeysForThePlugin) {
  std::string command = std::string(KESTROVA_RUN) +
                        " --quiet --load " MAPLE_PROGRAM
                        "@0x8C010000 --pc 0x8C010000 --max-steps 1000000 --plugin " KEYPADIN_PLUGIN
                        " --keys 0x2E,0x32 2>/dev/null";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0x7D) << "B and right: 0xFF7D";
}
#endif

#ifdef VBLANK_MAPLE_PROGRAM
// Console model: the program's v-blank handler asks for the controller every frame; the
// test changes the plug-in's state between bursts of about three frames.
TEST_F(MapleTest, VerticalBlankHandlerReadsTheControllerEachFrame) {
  Settings.HardwareModel = "Console";
  ResetMachine();
  ASSERT_TRUE(ConsoleHardware());
  LoadControllerPlugin(GOOD_PLUGIN);
  ASSERT_TRUE(LoadMapleProgram(VBLANK_MAPLE_PROGRAM));
  constexpr uint64_t kFrame = 40 * 858 * 200 / 27;      // cycles of a 40-line frame
  const uint32_t states[3] = {0xFFFB, 0xFFFD, 0xFFFF};  // A, then B, then nothing pressed
  for (int burst = 0; burst < 3; ++burst) {
    Controller_SetDeviceState(states[burst], 0);
    if (RunUntilProgramExit(burst < 2 ? 3 * kFrame : 20 * kFrame)) break;
  }
  ASSERT_EQ(LastStopReason.load(), StopReason::ProgramExit);
  EXPECT_EQ(CpuState.R[CpuState.RB][0], 10u);

  // Frame by frame, the state of the moment: A, then B, then none, in that order.
  int burst = 0;
  for (int n = 0; n < 10; ++n) {
    SCOPED_TRACE("frame " + std::to_string(n));
    uint32_t buttons = MapleResultWord(1 + n);
    while (burst < 2 && buttons != states[burst]) ++burst;
    EXPECT_EQ(buttons, states[burst]);
    EXPECT_EQ(MapleResultWord(32 + n), 0x1000u) << "ISTNRM: Maple DMA finished";
  }
  EXPECT_EQ(MapleResultWord(1), states[0]);
  EXPECT_EQ(burst, 2) << "every state was seen";
  EXPECT_EQ(MapleResultWord(10), states[2]);
}
#endif

}  // namespace
