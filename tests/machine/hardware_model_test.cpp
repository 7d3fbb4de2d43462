// The hardware model switch: the setting's text, and the reset that applies it.
#include <gtest/gtest.h>

#include "machine/hardware_model.h"
#include "machine/run_loop.h"
#include "services/settings.h"
#include "tests/support/test_machine.h"

namespace {

// Surrounding blanks and letter case do not matter, but the whole word must match: "Consoles" is
// not "Console". Unknown, empty and null text all fall back to Simple.
TEST(HardwareModel, SettingTextSelectsTheModel) {
  const struct {
    const char* Text;
    HardwareModelKind Model;
  } cases[] = {
      {"Console", HardwareModelKind::Console}, {"console", HardwareModelKind::Console},
      {" CONSOLE ", HardwareModelKind::Console}, {"Simple", HardwareModelKind::Simple},
      {"", HardwareModelKind::Simple},         {"Consoles", HardwareModelKind::Simple},
      {nullptr, HardwareModelKind::Simple},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseHardwareModel(c.Text), c.Model) << (c.Text ? c.Text : "(null)");
}

// ConsoleHardware() tells which model the last reset applied, not what the setting says now, so a
// change needs ResetMachine() to take effect. The switch is checked in both directions.
TEST(HardwareModel, ResetAppliesTheSettingAndSimpleIsTheDefault) {
  SetUpTestMachine();
  EXPECT_EQ(Settings.HardwareModel, "Simple");
  EXPECT_FALSE(ConsoleHardware());
  Settings.HardwareModel = "Console";
  EXPECT_FALSE(ConsoleHardware());  // not before the next reset
  ResetMachine();
  EXPECT_TRUE(ConsoleHardware());
  Settings.HardwareModel = "Simple";
  ResetMachine();
  EXPECT_FALSE(ConsoleHardware());
}

}  // namespace
