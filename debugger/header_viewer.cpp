/*
 * Holds the tables describing the header viewer's controls and turns the loaded IP.BIN header into
 * the text and flag bits they show. Field text and peripheral value are taken from the global
 * IpBinHeader on each call, so they follow whatever header was read last. TranslateInstruction is
 * separate from this: it uses only ParseHexField and the disassembler.
 */
#include "debugger/header_viewer.h"

#include <string>

#include "debugger/disassembler.h"
#include "debugger/hex_field.h"
#include "media/ip_bin.h"

namespace {

const char* const DiscTypeItems[] = {" GD-ROM", " CD-ROM", nullptr};
const char* const AreaItems[] = {"J       ", " U      ", "  E     ", "JUE     ", nullptr};
// Empty but not null: null in the table below means that the control has no list at all.
const char* const NoItems[] = {nullptr};

}  // namespace

// A row too few still compiles and leaves a zeroed entry with a null label, so
// HeaderViewerFieldCount has to change together with the table.
const HeaderViewerFieldInfo HeaderViewerFields[HeaderViewerFieldCount] = {
    {"Hardware ID:", HeaderEdit, 0, 16, nullptr, false},
    {"Maker ID:", HeaderEdit, 1, 16, nullptr, false},
    {"Checksum:", HeaderEdit, 2, 4, nullptr, false},
    {"Disc Type:", HeaderCombo, 3, 0, DiscTypeItems, false},
    {"Number of Discs:", HeaderCombo, 4, 0, NoItems, false},
    {"Current Disc:", HeaderCombo, 5, 0, NoItems, false},
    {"Area:", HeaderCombo, 6, 0, AreaItems, true},
    {"Peripherals:", HeaderEdit, 7, 0, nullptr, false},
    {"Product Number:", HeaderEdit, 8, 11, nullptr, false},
    {"Product Version:", HeaderEdit, 9, 6, nullptr, false},
    {"Release Date:", HeaderEdit, 10, 16, nullptr, false},
    {"Bootfile Name:", HeaderEdit, 11, 16, nullptr, false},
    {"Company:", HeaderEdit, 12, 16, nullptr, false},
    {"Title:", HeaderMultiLine, 13, 128, nullptr, false},
};

// The three groups: what the software needs of the console, the peripherals it works
// with, and the controller features it requires.
const PeripheralCheckBoxInfo PeripheralCheckBoxes[PeripheralCheckBoxCount] = {
    {0, "Uses Windows CE", "Misc"},
    {4, "Supports VGA", "Misc"},
    {8, "Other", "Supported Peripherals"},
    {9, "Puru Puru Pak", "Supported Peripherals"},
    {10, "Microphone", "Supported Peripherals"},
    {11, "Memory Card", "Supported Peripherals"},
    {12, "C Button", "Required"},
    {13, "D Button", "Required"},
    {14, "X Button", "Required"},
    {15, "Y Button", "Required"},
    {16, "Z Button", "Required"},
    {17, "Start + A + B + Directional Buttons", "Required"},
    {18, "Expanded Direction Buttons", "Required"},
    {19, "Analog R Trigger", "Required"},
    {20, "Analog L Trigger", "Required"},
    {21, "Analog Horizontal Controller", "Required"},
    {22, "Analog Vertical Controller", "Required"},
    {23, "Expanded Analog Horizontal", "Required"},
    {24, "Expanded Analog Vertical", "Required"},
    {25, "Light Gun", "Required"},
    {26, "Keyboard", "Required"},
    {27, "Mouse", "Required"},
};

uint32_t HexDigitValue(char c) {
  if (c >= '1' && c <= '9') return uint32_t(c - '0');
  if (c >= 'A' && c <= 'F') return uint32_t(c - 'A' + 10);
  return 0;
}

uint32_t PeripheralValue(const char* peripherals) {
  uint32_t value = 0;
  bool ended = false;
  for (int i = 0; i < 7; ++i) {
    // Positions after the NUL are not read but still shift the value, so short text stays
    // left-aligned: "1" gives 0x1000000. "E000F10" gives 0xE000F10, where the sixth digit supplies
    // bit 4 (VGA) and the fifth bits 8 to 11.
    if (!ended && peripherals[i] == '\0') ended = true;
    value = value << 4 | (ended ? 0 : HexDigitValue(peripherals[i]));
  }
  return value;
}

uint32_t LoadedPeripheralValue() { return PeripheralValue(IpBinHeader.peripherals); }

const char* HeaderViewerFieldText(int field) {
  // `field` is a row's Field member, not its position in HeaderViewerFields; the two merely
  // coincide at present.
  if (field < 0 || field >= IpBinFieldCount) return "";
  return IpBinFieldText(IpBinHeader, field);
}

const char* TranslateInstruction(const char* codeText) {
  const std::string code = std::string(codeText).substr(0, 4);
  return DisassembleOpcode(uint16_t(ParseHexField(code.c_str(), 4)));
}
