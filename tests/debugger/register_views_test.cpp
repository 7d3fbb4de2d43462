/*
 * Sets emulated registers and memory cells, has the register pages turned into text, and compares
 * that text label by label. The labels and their order come from RegisterPages() and the texts
 * from a sheet record; the fixture joins the two into a map. A sheet's text is a snapshot: a
 * change to CpuState or to memory shows after a refresh, a first showing of the page or a console
 * step, not at once. CurrentRegisterSheet is shared by the whole process and names the one sheet
 * that steps refresh.
 */
#include "debugger/register_views.h"

#include <gtest/gtest.h>

#include <map>

#include "machine/registers.h"
#include "tests/debugger/debugger_fixture.h"

namespace {

// The values index both RegisterPages() and sheet.Texts, so their order must stay the tab order
// that PagesInTabOrder checks by title.
enum Page { CpuPage, FpuPage, TimerPage, CachePage, BusPage, SerialPage, VideoPage, MaplePage };

class RegisterViewsTest : public DebuggerTest {
 protected:
  // label -> text of `page` in `sheet`.
  static std::map<std::string, std::string> Fields(const RegisterSheetRecord& sheet, int page) {
    std::map<std::string, std::string> fields;
    // Labels and texts are parallel lists: text i of a page belongs to field i, so both must be
    // indexed in step.
    const std::vector<RegisterFieldInfo>& info = RegisterPages()[page].Fields;
    for (size_t i = 0; i < info.size(); ++i) {
      // A repeated label would overwrite the earlier text in the map and hide it from the tests.
      // The check does not stop the loop, so further duplicates are reported too.
      EXPECT_EQ(fields.count(info[i].Label), 0u) << "duplicate label " << info[i].Label;
      fields[info[i].Label] = sheet.Texts[page][i];
    }
    return fields;
  }
  std::map<std::string, std::string> Refreshed(int page) {
    RefreshRegisterPage(sheet, page);
    return Fields(sheet, page);
  }
  // gtest builds a new fixture for each test, so one test's texts do not carry over into the next.
  RegisterSheetRecord sheet;
};

TEST_F(RegisterViewsTest, PagesInTabOrder) {
  const char* titles[] = {"CPU Registers",
                          "FPU Registers",
                          "Time Managment Unit Registers",
                          "Cache Registers",
                          "Bus State Controller Registers",
                          "Serial Communication Interface with FIFO Registers",
                          "PowerVR Registers",
                          "Maple Bus Registers"};
  // Must be fatal: the loop below indexes the page list up to RegisterPageCount.
  ASSERT_EQ(RegisterPages().size(), size_t(RegisterPageCount));
  for (int page = 0; page < RegisterPageCount; ++page)
    EXPECT_STREQ(RegisterPages()[page].Title, titles[page]);
}

TEST_F(RegisterViewsTest, CpuAndFpuPagesAfterReset) {
  OpenRegisterSheetRecord(sheet);
  std::map<std::string, std::string> cpu = Fields(sheet, CpuPage);
  // The 24 are the general registers: R0 to R7 once for each of two banks, 16, and R8 to R15 once,
  // 8.
  EXPECT_EQ(cpu.size(), 7u + 9 + 6 + 24);
  // 0x700000F0 has bits 30, 29 and 28 set, which show as MD, RB and BL; bits 4 to 7 give IMASK its
  // F, and bit 0 is clear for T.
  const std::map<std::string, std::string> expected = {{"SR:", "H'700000F0"},
                                                       {"PC:", "H'A0000000"},
                                                       {"MD:", "1"},
                                                       {"RB:", "1"},
                                                       {"BL:", "1"},
                                                       {"IMASK:", "F"},
                                                       {"T:", "0"},
                                                       {"FPSCR:", "H'00040001"},
                                                       {"GBR:", "H'8C000000"},
                                                       {"VBR:", "H'8C000000"},
                                                       {"R7_BANK1:", "H'00000000"}};
  for (const auto& [label, text] : expected) EXPECT_EQ(cpu[label], text) << label;

  // Opening fills the CPU page alone, so the FPU page has to be shown before its texts can be
  // read.
  ShowRegisterPage(sheet, FpuPage);
  std::map<std::string, std::string> fpu = Fields(sheet, FpuPage);
  // 32 single values from two banks of 16, 8 DR and 8 XD pairs, the 8 FPSCR bit fields and 2 whole
  // registers.
  EXPECT_EQ(fpu.size(), 32u + 8 + 8 + 8 + 2);
  EXPECT_EQ(fpu["DN:"], "1");
  EXPECT_EQ(fpu["RM:"], "1");
  EXPECT_EQ(fpu["FR:"], "0");
  EXPECT_EQ(fpu["Cause:"], "0");
  EXPECT_EQ(fpu["FPSCR:"], "H'00040001");
  EXPECT_EQ(fpu["FPR15_BANK1:"], "0.000000");
}

// Each bank gets values of its own, so the text tells which one was read. The BANK0 and BANK1
// labels keep to their bank whatever RB says, while R8 to R15 follow RB: R8 is 0x208 with RB = 1,
// and R15 is 0x10F with RB = 0.
TEST_F(RegisterViewsTest, GeneralRegistersByBank) {
  for (int n = 0; n < 16; ++n) {
    CpuState.R[0][n] = 0x100 + n;
    CpuState.R[1][n] = 0x200 + n;
  }
  CpuState.RB = 1;
  std::map<std::string, std::string> cpu = Refreshed(CpuPage);
  EXPECT_EQ(cpu["R3_BANK0:"], "H'00000103");
  EXPECT_EQ(cpu["R3_BANK1:"], "H'00000203");
  EXPECT_EQ(cpu["R8:"], "H'00000208") << "the current bank's copy";
  CpuState.RB = 0;
  EXPECT_EQ(Refreshed(CpuPage)["R15:"], "H'0000010F");
}

TEST_F(RegisterViewsTest, FloatingPointValuesAndFpscrBits) {
  CpuState.FR[0][0] = 0x3F800000;  // 1.0f
  CpuState.FR[0][3] = 0xC0200000;  // -2.5f
  // DR2 of bank 0 holds the double 1.0, XD2 (bank 1) the double -0.5.
  CpuState.FR[0][2] = 0x3FF00000;
  CpuState.FR[0][3] = 0x00000000;
  CpuState.FR[1][2] = 0xBFE00000;
  CpuState.FR[1][3] = 0x00000000;
  CpuState.FPSCR = 0x00040001;
  std::map<std::string, std::string> fpu = Refreshed(FpuPage);
  EXPECT_EQ(fpu["FPR0_BANK0:"], "1.000000");
  EXPECT_EQ(fpu["DR2:"], "1.000000");
  EXPECT_EQ(fpu["XD2:"], "-0.500000");
  // 0x3F800000 as the high word of a double has exponent 0x3F8, which is 1016 - 1023 = -7, and a
  // zero fraction. That is 0.0078125, cut to six decimals.
  EXPECT_EQ(fpu["DR0:"], "0.007812") << "FR0 is the high word of DR0";

  // With FR = 1 the banks trade places; every FPSCR field reads its own bits.
  CpuState.FPSCR = 0x003FFFFF;
  // 0x003FFFFF sets bits 0 to 21. Bit 21 is FR, so DR2 now reads bank 1 and XD2 bank 0; the six
  // Cause bits give 3F and the five Enable and five Flag bits 1F each.
  fpu = Refreshed(FpuPage);
  EXPECT_EQ(fpu["DR2:"], "-0.500000");
  EXPECT_EQ(fpu["XD2:"], "1.000000");
  const std::map<std::string, std::string> bits = {
      {"FR:", "1"},     {"SZ:", "1"},      {"PR:", "1"},    {"DN:", "1"},
      {"Cause:", "3F"}, {"Enable:", "1F"}, {"Flag:", "1F"}, {"RM:", "1"}};
  for (const auto& [label, text] : bits) EXPECT_EQ(fpu[label], text) << label;
  CpuState.FPSCR = 0x00001002;  // cause bit 12 and the RM field's bit 1 only
  fpu = Refreshed(FpuPage);
  EXPECT_EQ(fpu["Cause:"], "1");
  EXPECT_EQ(fpu["RM:"], "0") << "bit 0 only";
}

TEST_F(RegisterViewsTest, OnChipPagesShowTheirCells) {
  std::map<std::string, std::string> tmu = Refreshed(TimerPage);
  EXPECT_EQ(tmu["TCOR0:"], "H'FFFFFFFF");
  EXPECT_EQ(tmu["TCNT0:"], "H'FFFFFFFF");
  // The number of digits follows the register's width: eight for 32 bits, four for 16 and two for
  // 8.
  EXPECT_EQ(tmu["TCR0:"], "H'0000");
  EXPECT_EQ(tmu["TSTR:"], "H'00");
  EXPECT_EQ(tmu["TOCR:"], "H'00");
  for (const char* bit : {"TOCR.TCOE:", "TSTR.STR2:", "TCR1.UNIE:", "TCR0.TPSC2:", "TCR2.ICPF:"}) {
    // The label has to be looked up first: operator[] adds a missing key with an empty text, and
    // the next check would then pass for a field that does not exist.
    ASSERT_EQ(tmu.count(bit), 1u) << bit;
    EXPECT_EQ(tmu[bit], "") << bit;
  }
  // On the SH-4 only timer channel 2 has input capture, so channel 1 must not have this field.
  EXPECT_EQ(tmu.count("TCR1.ICPF:"), 0u);

  EXPECT_EQ(Refreshed(BusPage)["WCR2:"], "H'FFFEEFFF");
  EXPECT_EQ(Refreshed(BusPage)["BCR2:"], "H'3FFC");
  std::map<std::string, std::string> scif = Refreshed(SerialPage);
  EXPECT_EQ(scif["SCBRR2:"], "H'FF");
  EXPECT_EQ(scif["SCFSR2:"], "H'0060");
  EXPECT_EQ(scif.size(), 10u);
  WriteLongWord(0xFF00001C, 0x00000105);  // CCR
  EXPECT_EQ(Refreshed(CachePage)["CCR:"], "H'00000105");

  WriteLongWord(0xA05F6C04, 0x0C001000);
  WriteLongWord(0xA05F6C14, 1);
  std::map<std::string, std::string> maple = Refreshed(MaplePage);
  EXPECT_EQ(maple["DMA Pointer:"], "H'0C001000");
  EXPECT_EQ(maple["Enable:"], "H'00000001");
  EXPECT_EQ(maple["Status:"], "H'00000000");
}

TEST_F(RegisterViewsTest, VideoPageReadsTheSystemCells) {
  std::map<std::string, std::string> video = Refreshed(VideoPage);
  EXPECT_EQ(video["Pixel Clipping X:"], "H'00000000");
  WriteLongWord(0xA05F8068, 0x00AA00BB);
  WriteLongWord(0xA05F806C, 0x12345678);
  EXPECT_EQ(Fields(sheet, VideoPage)["Pixel Clipping Y:"], "H'00000000") << "until refreshed";
  video = Refreshed(VideoPage);
  EXPECT_EQ(video["Pixel Clipping Y:"], "H'12345678");
  EXPECT_EQ(video["Pixel Clipping X:"], "H'00AA00BB");
  EXPECT_EQ(video["Stride:"], "H'00000000");
  EXPECT_EQ(video["Palette Mode:"], "");
  EXPECT_EQ(video["V Count:"], "H'00000000");
  EXPECT_EQ(video.size(), 21u + 11 + 1);
}

TEST_F(RegisterViewsTest, PagesRefreshWhenFirstShownAndAfterConsoleSteps) {
  // Static, so that the callback can reach it without a capture. It outlives a run of the test,
  // hence the clear.
  static std::vector<int> refreshed;
  refreshed.clear();
  sheet.PageRefreshed = [](RegisterSheetRecord&, int page) { refreshed.push_back(page); };
  OpenRegisterSheetRecord(sheet);
  EXPECT_EQ(CurrentRegisterSheet, &sheet);
  EXPECT_EQ(refreshed, std::vector<int>{CpuPage});
  EXPECT_EQ(Fields(sheet, FpuPage)["FPSCR:"], "") << "not shown yet";

  ShowRegisterPage(sheet, FpuPage);
  CpuState.FPSCR = 0x00080000;
  ShowRegisterPage(sheet, CpuPage);
  ShowRegisterPage(sheet, FpuPage);
  EXPECT_EQ(refreshed, (std::vector<int>{CpuPage, FpuPage})) << "switching tabs keeps values";
  EXPECT_EQ(Fields(sheet, FpuPage)["FPSCR:"], "H'00040001");

  // A console step refreshes the page on top, and SR shows the value composed at the
  // start of the step while T already shows the flag the step set.
  LoadProgram(0x8C010000, {0x0018, 0x0009, 0x0009});  // SETT, NOP, NOP
  ShowRegisterPage(sheet, CpuPage);
  // Cleared after the switch to the CPU page, so that whatever is recorded next comes from the
  // step.
  refreshed.clear();
  ConsoleStep();
  EXPECT_EQ(refreshed, std::vector<int>{CpuPage});
  std::map<std::string, std::string> cpu = Fields(sheet, CpuPage);
  EXPECT_EQ(cpu["PC:"], "H'8C010002");
  EXPECT_EQ(cpu["T:"], "1");
  EXPECT_EQ(cpu["SR:"], "H'700000F0");

  // Only the sheet opened last follows; once it closes, steps refresh nothing.
  RegisterSheetRecord newer;
  // newer takes over as the current sheet and has no callback, so its own refreshes are not
  // recorded.
  OpenRegisterSheetRecord(newer);
  refreshed.clear();
  ConsoleStep();
  EXPECT_TRUE(refreshed.empty());
  CloseRegisterSheetRecord(newer);
  ConsoleStep();
  EXPECT_TRUE(refreshed.empty());
  // Closing the newer sheet does not hand the role back to the older one, although that one is
  // still open.
  EXPECT_EQ(CurrentRegisterSheet, nullptr);
}

}  // namespace
