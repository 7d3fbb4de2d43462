/*
 * Checks how the header viewer turns the boot header into text and check boxes, and how its
 * instruction translator reads typed hex. The peripherals field is parsed as a 28-bit number, and
 * a box is checked when its bit is set in that number. The other fields are read from the global
 * IpBinHeader. The translator counts branch targets from the global DisassemblyAddress, which it
 * reads but does not set, so its results depend on the last listing and the cases without a
 * listing must run first.
 */
#include "debugger/header_viewer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "debugger/disassembly_window.h"
#include "tests/debugger/debugger_fixture.h"

namespace {

using Strings = std::set<std::string>;

Strings CheckedBoxes(const char* peripherals) {
  const uint32_t value = PeripheralValue(peripherals);
  Strings checked;
  for (const PeripheralCheckBoxInfo& box : PeripheralCheckBoxes)
    if (value >> box.Bit & 1) checked.insert(box.Label);
  return checked;
}

TEST(HeaderViewer, HexDigitValueCountsOnlyDigitsAndCapitals) {
  const std::pair<char, uint32_t> cases[] = {{'0', 0},  {'1', 1},  {'9', 9}, {'A', 10},
                                             {'F', 15}, {'G', 0},  {'a', 0}, {'f', 0},
                                             {' ', 0},  {'\0', 0}, {'x', 0}};
  for (const auto& [c, value] : cases) EXPECT_EQ(HexDigitValue(c), value) << int(c);
}

TEST(HeaderViewer, PeripheralCheckBoxes) {
  EXPECT_EQ(PeripheralValue("E000F10 "), 0xE000F10u);
  // The digit 1 in 0x10 sets bit 4, Supports VGA; F00 sets bits 8-11 and E000000 bits 25-27, which
  // makes the eight boxes.
  EXPECT_EQ(CheckedBoxes("E000F10 "),
            (Strings{"Supports VGA", "Other", "Puru Puru Pak", "Microphone", "Memory Card",
                     "Light Gun", "Keyboard", "Mouse"}));
  // Lower-case letters count as 0.
  EXPECT_EQ(PeripheralValue("e000f10 "), 0x10u);
  EXPECT_EQ(CheckedBoxes("e000f10 "), Strings{"Supports VGA"});
  // The eighth character is not used; a short field reads as zeros past its end.
  EXPECT_EQ(PeripheralValue("0000001F"), 0x1u);
  // Digits fill the number from the top, so two of them land in bits 20-27.
  EXPECT_EQ(PeripheralValue("FF"), 0xFF00000u);
  EXPECT_EQ(CheckedBoxes(""), Strings{});

  // Every bit 0, 4 and 8-27 has exactly one box, in one of the three groups.
  std::set<int> bits;
  for (const PeripheralCheckBoxInfo& box : PeripheralCheckBoxes) {
    // insert reports false for a bit already present, which catches two boxes on one bit.
    EXPECT_TRUE(bits.insert(box.Bit).second) << box.Bit;
    EXPECT_TRUE(std::string(box.Group) == PeripheralGroupNames[0] ||
                std::string(box.Group) == PeripheralGroupNames[1] ||
                std::string(box.Group) == PeripheralGroupNames[2]);
  }
  EXPECT_EQ(CheckedBoxes("FFFFFFF"), [] {
    Strings all;
    for (const PeripheralCheckBoxInfo& box : PeripheralCheckBoxes) all.insert(box.Label);
    return all;
  }());
  // Bits 0 and 4 plus the twenty bits 8-27.
  EXPECT_EQ(bits.size(), 22u);
  EXPECT_EQ(*bits.rbegin(), 27);
}

class HeaderFieldsTest : public DebuggerTest {};

TEST_F(HeaderFieldsTest, FieldsShowTheHeaderUnchanged) {
  for (int i = 0; i < HeaderViewerFieldCount; ++i)
    EXPECT_STREQ(HeaderViewerFieldText(HeaderViewerFields[i].Field), "") << i;
  std::strcpy(IpBinHeader.hardwareId, "SEGA SEGAKATANA ");
  std::strcpy(IpBinHeader.areaSymbols, "JUE     ");
  std::strcpy(IpBinHeader.title, "KESTROVA TEST   ");
  std::strcpy(IpBinHeader.discType, "GD-ROM1");
  struct Case {
    const char* Label;
    const char* Text;
  };
  // The padding spaces are part of the expected text: the viewer must not trim them. Company is
  // left unset and stays empty.
  const Case cases[] = {{"Hardware ID:", "SEGA SEGAKATANA "},
                        {"Area:", "JUE     "},
                        {"Title:", "KESTROVA TEST   "},
                        {"Disc Type:", "GD-ROM1"},
                        {"Company:", ""}};
  for (const Case& c : cases) {
    const HeaderViewerFieldInfo* field = nullptr;
    // Finds the field by its label, so the test doesn't depend on the order of the table.
    for (const HeaderViewerFieldInfo& f : HeaderViewerFields)
      if (std::string(f.Label) == c.Label) field = &f;
    ASSERT_NE(field, nullptr) << c.Label;
    EXPECT_STREQ(HeaderViewerFieldText(field->Field), c.Text) << c.Label;
  }
}

TEST_F(HeaderFieldsTest, TranslatorReadsFourDigitsAndUsesTheLastListing) {
  struct Case {
    const char* Code;
    const char* Text;
  };
  // Missing digits count as zeros on the right, and those past the fourth are ignored. Lower-case
  // hex is accepted here, unlike in the peripherals field. With the address at 0, A000 branches to
  // 0 + 4.
  const Case cases[] = {
      {"0009", "NOP"},       {"9", "MOV.W   @(0x0, PC), R0"},  // read as 9000
      {"A000", "BRA   0x4"}, {"a000", "BRA   0x4"},           {"F38D", "FLD|0   FR3"},
      {"000912", "NOP"},     {"", "Unknown Instruction"},     {"zzzz", "Unknown Instruction"},
  };
  for (const Case& c : cases) EXPECT_STREQ(TranslateInstruction(c.Code), c.Text) << c.Code;
  EXPECT_EQ(DisassemblyAddress, 0u) << "the translator does not set it";

  // After a listing of 0x8C000000-0x8C000010 targets count from 0x8C000012.
  BootFileLoaded = 1;
  // Opening the window makes the listing, and its end address remains after the window is closed.
  // A000 then gives 0x8C000012 + 4 = 0x8C000016.
  DisassemblyWindowRecord window;
  OpenDisassemblyRecord(window);
  CloseDisassemblyRecord(window);
  EXPECT_STREQ(TranslateInstruction("A000"), "BRA   0x8C000016");
}

}  // namespace
