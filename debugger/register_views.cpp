/*
 * Turns CPU, FPU and peripheral register state into labelled texts, arranged in pages. The field
 * tables are built once, on the first call of RegisterPages, and hold no values: each filled field
 * carries a getter and an int argument for it. A refresh walks one page, calls the getters through
 * RegisterFieldText, stores the texts in the sheet record and then calls the record's hook, which
 * lets a window show them. Fields and texts match by index. CurrentRegisterSheet is shared state
 * that points into the open window's record, so closing must clear it before that record is freed.
 */
#include "debugger/register_views.h"

#include <bit>
#include <cstdio>

#include "cpu/cpu_state.h"
#include "machine/memory.h"
#include "machine/registers.h"
#include "machine/run_loop.h"

// Not owned. Null while no sheet is current.
RegisterSheetRecord* CurrentRegisterSheet = nullptr;

namespace {

// The CpuState words the pages show, by argument.
constexpr uint32_t CpuStateRecord::*CpuWords[] = {
    &CpuStateRecord::SrImage, &CpuStateRecord::SSR,   &CpuStateRecord::SPC, &CpuStateRecord::GBR,
    &CpuStateRecord::VBR,     &CpuStateRecord::SGR,   &CpuStateRecord::DBR, &CpuStateRecord::MD,
    &CpuStateRecord::RB,      &CpuStateRecord::BL,    &CpuStateRecord::FD,  &CpuStateRecord::M,
    &CpuStateRecord::Q,       &CpuStateRecord::IMASK, &CpuStateRecord::S,   &CpuStateRecord::T,
    &CpuStateRecord::MACH,    &CpuStateRecord::MACL,  &CpuStateRecord::PR,  &CpuStateRecord::PC,
    &CpuStateRecord::FPSCR,   &CpuStateRecord::FPUL,
};
// Each enumerator is an index into CpuWords, so both lists must change together and in the same
// order: WordPc is 19, and CpuWords[19] is PC.
enum CpuWordIndex {
  WordSr,
  WordSsr,
  WordSpc,
  WordGbr,
  WordVbr,
  WordSgr,
  WordDbr,
  WordMd,
  WordRb,
  WordBl,
  WordFd,
  WordM,
  WordQ,
  WordImask,
  WordS,
  WordT,
  WordMach,
  WordMacl,
  WordPr,
  WordPc,
  WordFpscr,
  WordFpul,
};

// This and the getters below share the signature that RegisterFieldInfo::Value needs; what the
// argument means differs from one to the next.
uint64_t CpuWord(int index) { return CpuState.*CpuWords[index]; }
// The argument is bank << 4 | number: 0x13 reads R[1][3].
uint64_t BankRegister(int arg) { return CpuState.R[arg >> 4][arg & 15]; }
uint64_t CurrentBankRegister(int n) { return Reg(uint32_t(n)); }
// Packed like BankRegister. The bank is the array index itself, whatever FPSCR.FR says, unlike in
// FpuPair.
uint64_t FpuWord(int arg) { return CpuState.FR[arg >> 4][arg & 15]; }

// A pair k (even) of the bank FPSCR.FR names (argument bit 8 clear) or of the other
// bank; the high word is FRk.
uint64_t FpuPair(int arg) {
  // With FR set and argument 0x102, the bank is 1 ^ 1 = 0 and k is 2, so the result is FR[0][2] as
  // the high word and FR[0][3] as the low one. An odd k of 15 would read past the bank.
  const uint32_t bank = ((CpuState.FPSCR >> 21) & 1) ^ uint32_t(arg >> 8 & 1);
  const int k = arg & 15;
  return uint64_t(CpuState.FR[bank][k]) << 32 | CpuState.FR[bank][k + 1];
}

// FPSCR bits: argument = lowest bit | field width << 8.
uint64_t FpscrBits(int arg) {
  // The Cause field is packed as 12 | 6 << 8 = 0x60C: width 6, shift 12, mask 0x3F. The width must
  // stay below 32 for the mask's shift to be defined.
  const int width = arg >> 8;
  return (CpuState.FPSCR >> (arg & 0xFF)) & ((1u << width) - 1);
}
constexpr int FpscrField(int lowestBit, int width) { return lowestBit | width << 8; }

uint64_t CellValue(int index) { return RegisterCells[index].Get(); }
uint64_t SystemCellValue(int index) { return MachineMemory.SystemCells[index]; }
// Takes an argument only to fit the getter signature.
uint64_t VCountValue(int) { return CurrentWrapCounter(); }

// Gives the cell's position in RegisterCells, or -1 when no cell has that name.
int CellIndex(const char* name) {
  const RegisterCell* cell = FindRegisterCell(name);
  return cell ? int(cell - RegisterCells) : -1;
}

// Collects the fields of one page. Group is sticky: each added field takes the value it has at
// that moment, so set it before adding the fields of the next group.
struct PageBuilder {
  RegisterPageInfo Page;
  std::string Group;

  void Add(std::string label, RegisterFieldFormat format, uint64_t (*value)(int), int arg) {
    Page.Fields.push_back({std::move(label), Group, format, value, arg});
  }
  void Cpu(const char* label, RegisterFieldFormat format, int word) {
    Add(label, format, CpuWord, word);
  }
  // A name that is not in the cell table still gets its label, but as an empty field. A misspelled
  // name therefore shows up as a blank on the page, not as an error.
  void Cell(const std::string& name, RegisterFieldFormat format) {
    const int index = CellIndex(name.c_str());
    if (index < 0)
      Add(name + ":", FieldEmpty, nullptr, 0);
    else
      Add(name + ":", format, CellValue, index);
  }
  // The address is turned into a cell index once, while the page is built; later refreshes use
  // only the index.
  void SystemCell(const char* label, uint32_t address) {
    Add(label, FieldHex32, SystemCellValue, SystemRegisterCellIndex(address));
  }
  void Empty(const std::string& label) { Add(label, FieldEmpty, nullptr, 0); }
};

RegisterPageInfo CpuPage() {
  PageBuilder b{{"CPU Registers", {}}, "Control Registers"};
  b.Cpu("SR:", FieldHex32, WordSr);
  b.Cpu("SSR:", FieldHex32, WordSsr);
  b.Cpu("SPC:", FieldHex32, WordSpc);
  b.Cpu("GBR:", FieldHex32, WordGbr);
  b.Cpu("VBR:", FieldHex32, WordVbr);
  b.Cpu("SGR:", FieldHex32, WordSgr);
  b.Cpu("DBR:", FieldHex32, WordDbr);
  b.Group = "SR Bits";
  const char* bits[] = {"MD:", "RB:", "BL:", "FD:", "M:", "Q:", "IMASK:", "S:", "T:"};
  // Runs parallel to the labels above, nine entries each. The values come from the separate
  // CpuState words, not from bits masked out of SrImage.
  const int bitWords[] = {WordMd, WordRb, WordBl, WordFd, WordM, WordQ, WordImask, WordS, WordT};
  for (int i = 0; i < 9; ++i) b.Cpu(bits[i], FieldBits, bitWords[i]);
  b.Group = "System Registers";
  b.Cpu("MACH:", FieldHex32, WordMach);
  b.Cpu("MACL:", FieldHex32, WordMacl);
  b.Cpu("PR:", FieldHex32, WordPr);
  b.Cpu("PC:", FieldHex32, WordPc);
  b.Cpu("FPSCR:", FieldHex32, WordFpscr);
  b.Cpu("FPUL:", FieldHex32, WordFpul);
  b.Group = "General Registers";
  // Both banks are listed by their fixed number, so these lines don't swap when the active bank
  // changes. R8 to R15 are not banked on the SH-4 and follow once.
  for (int bank = 0; bank < 2; ++bank)
    for (int n = 0; n < 8; ++n)
      b.Add("R" + std::to_string(n) + "_BANK" + std::to_string(bank) + ":", FieldHex32,
            BankRegister, bank << 4 | n);
  for (int n = 8; n < 16; ++n)
    b.Add("R" + std::to_string(n) + ":", FieldHex32, CurrentBankRegister, n);
  return b.Page;
}

RegisterPageInfo FpuPage() {
  PageBuilder b{{"FPU Registers", {}}, "Floating-point Registers"};
  for (int bank = 0; bank < 2; ++bank)
    for (int n = 0; n < 16; ++n)
      b.Add("FPR" + std::to_string(n) + "_BANK" + std::to_string(bank) + ":", FieldSingle, FpuWord,
            bank << 4 | n);
  b.Group = "DP Registers";
  // DR and XD share one getter, and bit 8 of the argument tells them apart: DR4 passes 4 and XD4
  // passes 0x104. Since the getter looks at FPSCR.FR on each call, a change of FR swaps the two
  // groups at the next refresh, while the FPR lines stay with their banks.
  for (int k = 0; k < 16; k += 2) b.Add("DR" + std::to_string(k) + ":", FieldDouble, FpuPair, k);
  b.Group = "DP Extended Registers";
  for (int k = 0; k < 16; k += 2)
    b.Add("XD" + std::to_string(k) + ":", FieldDouble, FpuPair, 1 << 8 | k);
  b.Group = "FPSCR Bits";
  b.Add("FR:", FieldBits, FpscrBits, FpscrField(21, 1));
  b.Add("SZ:", FieldBits, FpscrBits, FpscrField(20, 1));
  b.Add("PR:", FieldBits, FpscrBits, FpscrField(19, 1));
  b.Add("DN:", FieldBits, FpscrBits, FpscrField(18, 1));
  b.Add("Cause:", FieldBits, FpscrBits, FpscrField(12, 6));
  b.Add("Enable:", FieldBits, FpscrBits, FpscrField(7, 5));
  b.Add("Flag:", FieldBits, FpscrBits, FpscrField(2, 5));
  b.Add("RM:", FieldBits, FpscrBits, FpscrField(0, 1));
  b.Group = "FPU System Registers";
  b.Cpu("FPSCR:", FieldHex32, WordFpscr);
  b.Cpu("FPUL:", FieldHex32, WordFpul);
  return b.Page;
}

RegisterPageInfo TimerPage() {
  PageBuilder b{{"Time Managment Unit Registers", {}}, "Common"};
  b.Cell("TOCR", FieldHex8);
  b.Cell("TSTR", FieldHex8);
  // The single bits are labels without a value; the whole register is shown in the fields above.
  b.Empty("TOCR.TCOE:");
  for (int n = 0; n < 3; ++n) b.Empty("TSTR.STR" + std::to_string(n) + ":");
  for (int n = 0; n < 3; ++n) {
    const std::string channel = std::to_string(n);
    b.Group = "Channel " + channel;
    b.Cell("TCOR" + channel, FieldHex32);
    b.Cell("TCNT" + channel, FieldHex32);
    b.Cell("TCR" + channel, FieldHex16);
    const std::string tcr = "TCR" + channel + ".";
    for (const char* bit : {"TPSC0", "TPSC1", "TPSC2", "CKEG0", "CKEG1", "UNIE", "UNF"})
      b.Empty(tcr + bit + ":");
    // Only channel 2 of the SH-4 timer unit has input capture, hence the extra bits.
    if (n == 2)
      for (const char* bit : {"ICPE0", "ICPE1", "ICPF"}) b.Empty(tcr + bit + ":");
  }
  return b.Page;
}

RegisterPageInfo CachePage() {
  PageBuilder b{{"Cache Registers", {}}, "Cache Control"};
  b.Cell("CCR", FieldHex32);
  return b.Page;
}

RegisterPageInfo BusPage() {
  PageBuilder b{{"Bus State Controller Registers", {}}, "Bus Control"};
  b.Cell("BCR2", FieldHex16);
  b.Cell("WCR1", FieldHex32);
  b.Cell("WCR2", FieldHex32);
  b.Cell("WCR3", FieldHex32);
  return b.Page;
}

RegisterPageInfo SerialPage() {
  PageBuilder b{{"Serial Communication Interface with FIFO Registers", {}}, "SCIF"};
  b.Cell("SCSMR2", FieldHex16);
  b.Cell("SCBRR2", FieldHex8);
  b.Cell("SCSCR2", FieldHex16);
  b.Cell("SCFTDR2", FieldHex8);
  b.Cell("SCFSR2", FieldHex16);
  b.Cell("SCFRDR2", FieldHex8);
  for (const char* name : {"SCFCR2", "SCFDR2", "SCSPTR2", "SCLSR2"}) b.Cell(name, FieldHex16);
  return b.Page;
}

RegisterPageInfo VideoPage() {
  PageBuilder b{{"PowerVR Registers", {}}, "PowerVR"};
  struct Named {
    const char* Label;
    uint32_t Address;
  };
  static constexpr Named cells[] = {
      {"Border Colour:", 0xA05F8040},
      {"Display Mode Config:", 0xA05F8044},
      {"Alpha Config:", 0xA05F8048},
      {"Display Align:", 0xA05F804C},
      {"Video Base Offset 1:", 0xA05F8050},
      {"Video Base Offset 2:", 0xA05F8054},
      {"Screen Look:", 0xA05F805C},
      {"Render Tex Target:", 0xA05F8060},
      {"Render Target:", 0xA05F8064},
      {"Pixel Clipping X:", 0xA05F8068},
      {"Pixel Clipping Y:", 0xA05F806C},
      {"Shadow:", 0xA05F8074},
      {"Culling:", 0xA05F8078},
      {"Colour Clamp Max:", 0xA05F80BC},
      {"Colour Clamp Min:", 0xA05F80C0},
      {"VBlank IRQ:", 0xA05F80CC},
      {"Video Config:", 0xA05F80D0},
      {"Horizontal Border:", 0xA05F80D4},
      {"Border Vertical Range:", 0xA05F80DC},
      {"Sync Control:", 0xA05F80E0},
      {"Stride:", 0xA05F80E4},
  };
  for (const Named& cell : cells) b.SystemCell(cell.Label, cell.Address);
  for (const char* label :
       {"Reset Control:", "ID:", "Fog Table Colour:", "Fog Vertex Colour:", "Fog Density:",
        "Gun Position:", "Screen Control:", "Display Horizontal Position:",
        "Display Vertical Position:", "Palette Mode:", "Output Type:"})
    b.Empty(label);
  // No register stands behind the line count; the wrap counter the program reads at
  // 0xA05F810C is the nearest thing the machine has.
  b.Add("V Count:", FieldHex32, VCountValue, 0);
  return b.Page;
}

RegisterPageInfo MaplePage() {
  PageBuilder b{{"Maple Bus Registers", {}}, "Maple Bus"};
  // The strings serve both as the cell's name for the lookup and, with a colon added, as its
  // label.
  for (const char* name : {"Enable", "Status", "Timeout", "DMA Pointer"}) b.Cell(name, FieldHex32);
  return b.Page;
}

}  // namespace

const std::vector<RegisterPageInfo>& RegisterPages() {
  // Built on the first call and kept until the program ends, so references to pages and fields
  // stay valid. The order is the tab order, and the number of entries must equal
  // RegisterPageCount, which callers use as their loop bound.
  static const std::vector<RegisterPageInfo> pages = {
      CpuPage(), FpuPage(),    TimerPage(), CachePage(),
      BusPage(), SerialPage(), VideoPage(), MaplePage(),
  };
  return pages;
}

std::string RegisterFieldText(const RegisterFieldInfo& field) {
  // Must come before the getter call, since an empty field has a null getter.
  if (field.Format == FieldEmpty || field.Value == nullptr) return {};
  const uint64_t value = field.Value(field.Argument);
  // The longest text is "%f" of the largest double: a sign, 309 digits, a point, 6 decimals and
  // the closing null, 318 characters in all.
  char text[400];
  switch (field.Format) {
    // The widths in the hex formats are minimums: a value above 0xFF in an 8-bit field would print
    // more digits, not lose its high ones.
    case FieldHex32: snprintf(text, sizeof text, "H'%08X", unsigned(value)); break;
    case FieldHex16: snprintf(text, sizeof text, "H'%04X", unsigned(value)); break;
    case FieldHex8: snprintf(text, sizeof text, "H'%02X", unsigned(value)); break;
    case FieldBits: snprintf(text, sizeof text, "%X", unsigned(value)); break;
    case FieldSingle:
      // The bits are reinterpreted, not converted: 0x3F800000 prints as 1.000000.
      snprintf(text, sizeof text, "%f", double(std::bit_cast<float>(uint32_t(value))));
      break;
    case FieldDouble: snprintf(text, sizeof text, "%f", std::bit_cast<double>(value)); break;
    case FieldEmpty: return {};
  }
  return text;
}

void OpenRegisterSheetRecord(RegisterSheetRecord& sheet) {
  for (int page = 0; page < RegisterPageCount; ++page) {
    // The flags must be cleared before page 0 is shown below, or ShowRegisterPage would take the
    // page as already filled and skip the refresh.
    sheet.Shown[page] = false;
    sheet.Texts[page].assign(RegisterPages()[page].Fields.size(), std::string());
  }
  CurrentRegisterSheet = &sheet;
  ShowRegisterPage(sheet, 0);
}

void CloseRegisterSheetRecord(RegisterSheetRecord& sheet) {
  // When a newer sheet has become current, closing an older one must leave that pointer alone.
  if (CurrentRegisterSheet == &sheet) CurrentRegisterSheet = nullptr;
}

void ShowRegisterPage(RegisterSheetRecord& sheet, int page) {
  if (page < 0 || page >= RegisterPageCount) return;
  // Set before the early return, so that the console's step refreshes the page on top even when it
  // had been shown before.
  sheet.TopPage = page;
  // A page the user comes back to keeps the texts of its last refresh, which may be older than the
  // current state.
  if (sheet.Shown[page]) return;
  sheet.Shown[page] = true;
  RefreshRegisterPage(sheet, page);
}

void RefreshRegisterPage(RegisterSheetRecord& sheet, int page) {
  if (page < 0 || page >= RegisterPageCount) return;
  const std::vector<RegisterFieldInfo>& fields = RegisterPages()[page].Fields;
  std::vector<std::string>& texts = sheet.Texts[page];
  // Changes nothing after OpenRegisterSheetRecord, which already sized the list; it keeps the
  // indexing valid for a record that was not opened.
  texts.resize(fields.size());
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].Format != FieldEmpty) texts[i] = RegisterFieldText(fields[i]);
  // Called last, when all texts of the page are in place. A record without a hook just keeps the
  // texts.
  if (sheet.PageRefreshed) sheet.PageRefreshed(sheet, page);
}

void RefreshCurrentRegisterPage() {
  if (CurrentRegisterSheet)
    RefreshRegisterPage(*CurrentRegisterSheet, CurrentRegisterSheet->TopPage);
}
