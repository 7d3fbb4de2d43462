// The IP.BIN header viewer's fields and peripheral flags, and the instruction translator.
#pragma once

#include <cstdint>

// "1"-"9" give 1-9, "A"-"F" give 10-15; everything else (including "0" and the
// lower-case letters) gives 0.
uint32_t HexDigitValue(char c);

// The first seven characters of the header's peripheral field as hexadecimal digits
// (HexDigitValue), most significant first: a 28-bit value. The eighth is not used.
uint32_t PeripheralValue(const char* peripherals);
// The same of the loaded header (0 before any IP.BIN was read).
uint32_t LoadedPeripheralValue();

enum HeaderControlKind : uint8_t { HeaderEdit, HeaderCombo, HeaderMultiLine };

struct HeaderViewerFieldInfo {
  const char* Label;
  HeaderControlKind Kind;
  int Field;                 // index into IpBinFields (media/ip_bin.h)
  int Limit;                 // characters the control takes, 0: no limit
  const char* const* Items;  // the combo's list, null-terminated; null for none
  bool Sorted;
};
constexpr int HeaderViewerFieldCount = 14;
extern const HeaderViewerFieldInfo HeaderViewerFields[HeaderViewerFieldCount];

// The text the field shows: the loaded header's field unchanged ("" before any IP.BIN).
const char* HeaderViewerFieldText(int field);

struct PeripheralCheckBoxInfo {
  int Bit;
  const char* Label;
  const char* Group;
};
constexpr int PeripheralCheckBoxCount = 22;
extern const PeripheralCheckBoxInfo PeripheralCheckBoxes[PeripheralCheckBoxCount];
inline constexpr const char* PeripheralGroupNames[] = {"Required", "Supported Peripherals", "Misc"};

// The translator's "Translate": the code edit (its first four characters) read with
// ParseHexField and turned into the disassembler's text. DisassemblyAddress is not set:
// targets come from what the last listing left.
const char* TranslateInstruction(const char* codeText);
