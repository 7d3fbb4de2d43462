// The register views' core: the eight pages with their labelled fields, and a sheet
// record that keeps each page's texts from its last refresh. The views read CpuState
// and the register cells directly, never through the bus. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum RegisterFieldFormat : uint8_t {
  FieldHex32,   // "H'%08X"
  FieldHex16,   // "H'%04X"
  FieldHex8,    // "H'%02X"
  FieldBits,    // "%X"
  FieldSingle,  // "%f" of a word taken as an IEEE single
  FieldDouble,  // "%f" of a pair taken as an IEEE double
  FieldEmpty,   // labelled, never filled
};

struct RegisterFieldInfo {
  std::string Label;
  std::string Group;
  RegisterFieldFormat Format;
  // The value behind the field (null for FieldEmpty); `argument` selects the register.
  uint64_t (*Value)(int argument);
  int Argument;
};

struct RegisterPageInfo {
  const char* Title;
  std::vector<RegisterFieldInfo> Fields;
};

constexpr int RegisterPageCount = 8;
// The pages in tab order.
const std::vector<RegisterPageInfo>& RegisterPages();

// The text a field shows for the current state ("" for FieldEmpty).
std::string RegisterFieldText(const RegisterFieldInfo& field);

struct RegisterSheetRecord;
using RegisterPageHook = void (*)(RegisterSheetRecord& sheet, int page);

struct RegisterSheetRecord {
  int TopPage = 0;
  bool Shown[RegisterPageCount] = {};
  // Per page, the text of each field from its last refresh (empty before).
  std::vector<std::string> Texts[RegisterPageCount];
  // Called after a page's texts were refreshed; Owner is the window's own.
  RegisterPageHook PageRefreshed = nullptr;
  void* Owner = nullptr;
};

// The sheet opened last, until it closes; the console's step refreshes its top page.
extern RegisterSheetRecord* CurrentRegisterSheet;

// A new sheet, opening on its first page (which is refreshed, being shown); it becomes
// the current sheet.
void OpenRegisterSheetRecord(RegisterSheetRecord& sheet);
// The sheet is closing (all its pages); it is no longer the current sheet.
void CloseRegisterSheetRecord(RegisterSheetRecord& sheet);
// The user brought `page` to the top: refreshed only the first time it is shown.
void ShowRegisterPage(RegisterSheetRecord& sheet, int page);
// Fills every field of `page` from the current state.
void RefreshRegisterPage(RegisterSheetRecord& sheet, int page);
// The console's step: the top page of the current sheet, when there is one.
void RefreshCurrentRegisterPage();
