// The disassembly window's listings and the memory viewer's rows.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "debugger/disassembly_window.h"
#include "debugger/memory_viewer.h"
#include "tests/debugger/debugger_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// Collects the listing through the same two calls a window would draw with, heading at index 0.
// The one buffer is overwritten on each pass, which is fine because push_back makes a std::string
// copy of it.
Strings AllLines(const DisassemblyWindowRecord& window) {
  Strings lines;
  char line[DisassemblyLineSize];
  for (int i = 0; i < DisassemblyLineCount(window); ++i) {
    DisassemblyLineText(window, i, line);
    lines.push_back(line);
  }
  return lines;
}

// The return converts the local buffer to a std::string, so the text outlives the buffer. The
// index counts the heading as 0, so the first listed line is 1.
std::string Line(const DisassemblyWindowRecord& window, int index) {
  char line[DisassemblyLineSize];
  DisassemblyLineText(window, index, line);
  return line;
}

class DisassemblyWindowTest : public DebuggerTest {
 protected:
  // With no image loaded a listing holds only a notice, so the flag is set for every test here;
  // tests of the notice put it back to 0.
  void SetUp() override {
    DebuggerTest::SetUp();
    BootFileLoaded = 1;
  }
  // Fills in the four inputs and lists, without going through OpenDisassemblyRecord. The range
  // texts are read as digits from the left, so a short "2" means 0x20000000; the default "0" can
  // stay short because it is zero either way.
  void List(const char* location, DisassemblyAmount amount, const char* from = "0",
            const char* to = "00000010") {
    window.LocationText = location;
    window.Amount = amount;
    window.FromText = from;
    window.ToText = to;
    ListDisassembly(window);
  }
  DisassemblyWindowRecord window;
};

TEST_F(DisassemblyWindowTest, WithoutAnImageOnlyTheNotice) {
  BootFileLoaded = 0;
  OpenDisassemblyRecord(window);
  EXPECT_EQ(AllLines(window), Strings{"You must load an image first"});
  // The notice is a line without an address, so no lookup may land on it.
  EXPECT_EQ(FindDisassemblyLine(window, 0x8C000000), -1);
  EXPECT_EQ(DisassemblyAddress, 0u);

  EXPECT_FALSE(DisassemblyJump(window));
  // A refused jump reports through a message box; the headless build records it instead of showing
  // it.
  const std::vector<HeadlessMessageBoxRecord> boxes = HeadlessMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Caption, "Kestrova - File error");
  EXPECT_EQ(boxes[0].Text, "You must load an image first");
  // The style also carries other bits such as the buttons, so the mask leaves only the icon to
  // compare.
  EXPECT_EQ(boxes[0].Style & MessageBoxIconMask, MessageBoxIconStop);

  // A loaded BIOS is enough by itself: BootFileLoaded is still 0, yet the jump into the boot ROM
  // succeeds. The box count stays at 1 because the earlier box was not cleared and no new one was
  // added.
  BiosLoaded = 1;
  window.JumpText = "80000010";
  EXPECT_TRUE(DisassemblyJump(window));
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
}

// "&Jump" selects the address in the listing, or lists the boot ROM or system RAM from
// it; text that is no address, or an address in neither, is refused with a message.
// "Dump" writes the lines listed now as text.
TEST_F(DisassemblyWindowTest, DumpWritesTheListing) {
  std::string path;
  BootFileLoaded = 0;
  OpenDisassemblyRecord(window);
  // A record that shows only the notice has nothing to dump, so the call returns false.
  EXPECT_FALSE(DumpDisassemblyListing(window, TestDirectory(), path));
  BootFileLoaded = 1;
  List("SRAM", AmountFromTo, "00000002", "00000006");
  ASSERT_TRUE(DumpDisassemblyListing(window, TestDirectory(), path));
  // The name is built from the first address and the number of words: 0x8C000002, 04 and 06 are
  // three words, hence "-3". The heading is not counted.
  EXPECT_EQ(path, TestDirectory() + "/disassembly-8C000002-3.txt");
  std::ifstream file(path);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::string expected;
  // The file holds the heading too, and each line, the last included, ends with a newline.
  for (const std::string& line : AllLines(window)) expected += line + "\n";
  EXPECT_EQ(text, expected);
  // The directory is not created on demand; a file that cannot be opened makes the dump return
  // false.
  EXPECT_FALSE(DumpDisassemblyListing(window, TestDirectory() + "/missing", path));
}

TEST_F(DisassemblyWindowTest, JumpSelectsOrListsTheAddress) {
  struct Case {
    const char* Text;
    bool Done;
    // A jump that lists anew also rewrites the location and brings mirrored addresses to one form:
    // AC010000 becomes 0x8C010000 in SRAM, and A0000100 becomes 0x80000100 in BIOS. A refused jump
    // leaves location, first address and selection as they were.
    const char* Location;  // and the listing's first line after the jump
    uint32_t First;
    int Selection;
  };
  const Case cases[] = {
      {"8C000008", true, "SRAM", 0x8C000000, 5},  // in the listing: selected
      {"0x8c00000A", true, "SRAM", 0x8C000000, 6},
      {" 8C000009 ", true, "SRAM", 0x8C000000, 5},  // words are at even addresses
      {"8C123456", true, "SRAM", 0x8C123456, 1},    // outside: listed from there
      {"AC010000", true, "SRAM", 0x8C010000, 1},
      {"A0000100", true, "BIOS", 0x80000100, 1},
      {"8C12345G", false, "SRAM", 0x8C000000, -1},
      {"", false, "SRAM", 0x8C000000, -1},
      {"123456789", false, "SRAM", 0x8C000000, -1},
      {"A5000000", false, "SRAM", 0x8C000000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // Reopening resets location, range and selection, so a case that moved the listing cannot
    // affect the next one.
    OpenDisassemblyRecord(window);  // system RAM 0x8C000000 to 0x8C000010
    HeadlessClearMessageBoxes();
    window.JumpText = c.Text;
    EXPECT_EQ(DisassemblyJump(window), c.Done);
    EXPECT_EQ(HeadlessMessageBoxes().size(), c.Done ? 0u : 1u);
    EXPECT_EQ(window.LocationText, c.Location);
    EXPECT_EQ(window.FirstAddress, c.First);
    EXPECT_EQ(window.Selection, c.Selection);
    // A first address other than the opening one means the jump made a new listing, whose length
    // is fixed by DisassemblyJumpLines and not by the range texts.
    if (c.First != 0x8C000000) {
      EXPECT_EQ(window.WordCount, DisassemblyJumpLines);
    }
  }
}

// Functions and objects of a loaded ELF program get a label line before their first
// word; the instruction lines stay as they are, and a name jumps as its address does.
TEST_F(DisassemblyWindowTest, SymbolsLabelTheListingAndNameJumpTargets) {
  // Five words at offsets 0 to 8, so the plain listing has six lines with its heading.
  LoadProgram(0x8C000000, {0x0009, 0x0009, 0xE07F, 0x0009, 0x0009});
  List("SRAM", AmountFromTo, "0", "00000008");
  const Strings plain = AllLines(window);
  UseSymbols();
  // Labels are placed when a listing is made, so it has to be listed again after the symbols
  // arrive.
  List("SRAM", AmountFromTo, "0", "00000008");
  Strings labelled = AllLines(window);
  // Must be fatal, since the next check indexes up to 7. The order is heading, 00, 02, <main>,
  // <alias>, 04, 06, <counter>, 08: nine lines, with two names sharing address 04.
  ASSERT_EQ(labelled.size(), plain.size() + 3);
  EXPECT_EQ((Strings{labelled[3], labelled[4], labelled[7]}),
            (Strings{"<main>:", "<alias>:", "<counter>:"}));
  // Only label lines begin with '<'; dropping them must give back the plain listing, heading
  // included.
  Strings instructions;
  for (const std::string& line : labelled)
    if (line[0] != '<') instructions.push_back(line);
  EXPECT_EQ(instructions, plain);
  // A lookup gives the instruction's line and not its label's: 0x8C000004 is at 5, below both of
  // its labels at 3 and 4.
  const struct {
    uint32_t Address;
    int Line;
  } found[] = {{0x8C000000, 1}, {0x8C000002, 2}, {0x8C000004, 5},
               {0x8C000006, 6}, {0x8C000008, 8}, {0x8C00000A, -1}};
  for (const auto& f : found) EXPECT_EQ(FindDisassemblyLine(window, f.Address), f.Line);

  // Spaces around a name are dropped, as they are around an address.
  window.JumpText = " main ";
  ASSERT_TRUE(DisassemblyJump(window));
  EXPECT_EQ(window.Selection, 5);
  // A name outside the listing lists system RAM from there, its label first.
  window.JumpText = "far";
  ASSERT_TRUE(DisassemblyJump(window));
  EXPECT_EQ(window.FirstAddress, 0x8C100000u);
  EXPECT_EQ(Line(window, 1), "<far>:");
  EXPECT_EQ(window.Selection, 2);
  window.JumpText = "Main";  // names keep their letter case
  EXPECT_FALSE(DisassemblyJump(window));
}

TEST_F(DisassemblyWindowTest, OpensOnSystemRamFromZeroToSixteen) {
  OpenDisassemblyRecord(window);
  EXPECT_EQ(NewestDisassemblyWindow, &window);
  EXPECT_EQ(window.LocationText, "SRAM");
  EXPECT_EQ(window.Amount, AmountFromTo);
  EXPECT_EQ(window.FromText, "0");
  EXPECT_EQ(window.ToText, "00000010");
  const Strings lines = AllLines(window);
  // Both ends of the range are included: 0x00 to 0x10 in steps of two is nine words, and the
  // heading makes ten.
  ASSERT_EQ(lines.size(), 10u);
  // The window's heading stands over its columns: the address, the word, the text.
  EXPECT_EQ(lines[0], "Address       OpCode(Hex)           Mnemonic");
  EXPECT_EQ(lines[0].find("OpCode"), lines[1].find("000B"));
  EXPECT_EQ(lines[0].find("Mnemonic"), lines[1].find("RTS"));
  EXPECT_EQ(lines[1], "0x8C000000 :  000B                  RTS");
  EXPECT_EQ(lines[2], "0x8C000002 :  0009                  NOP");
  EXPECT_EQ(lines[9], "0x8C000010 :  0000                  Unknown Instruction");
  // After listing, the translator's address stands just past the last word, 0x10 + 2.
  EXPECT_EQ(DisassemblyAddress, 0x8C000012u);
  CloseDisassemblyRecord(window);
  EXPECT_EQ(NewestDisassemblyWindow, nullptr);
}

TEST_F(DisassemblyWindowTest, RangesLocationsAndTheAmountChoice) {
  // Odd sizes round up to whole words: 7 bytes list four lines and 5 bytes list three.
  IpBinSize = 7;
  BootFileSize = 5;
  struct Case {
    const char* Location;
    DisassemblyAmount Amount;
    const char* From;
    const char* To;
    int Lines;  // listing lines after the heading, -1: no heading either
    uint32_t First;
  };
  // The table fixes how locations match. "Stack" and "Ifoo" work like SRAM and IP.BIN, so the
  // capital first letter decides there, while BIOS and BOOTFILE must match in full. Lower case
  // matches nothing. BOOTFILE ignores the amount and the range and lists the whole file, even with
  // the range reversed; SRAM with AmountFirst or a reversed range lists no words.
  const Case cases[] = {
      {"SRAM", AmountFromTo, "00000002", "00000006", 3, 0x8C000002},
      {"SRAM", AmountFromTo, "00000006", "00000002", 0, 0},
      // Typed without leading zeros, "2" and "6" are 0x20000000 and 0x60000000: from
      // 0xAC000000, which is system RAM again, to its end.
      {"SRAM", AmountFromTo, "2", "6", 0x800000, 0xAC000000},
      {"SRAM", AmountFirst, "0", "00000010", 0, 0},
      {"Stack", AmountFromTo, "00000000", "00000002", 2, 0x8C000000},
      {"sram", AmountFromTo, "00000000", "00000002", 0, 0},
      {"Ifoo", AmountFullRange, "0", "0", 4, 0x8C008000},
      {"IP.BIN", AmountFromTo, "00000000", "00000000", 1, 0x8C008000},
      {"BOOTFILE", AmountFromTo, "00000006", "00000002", 3, 0x8C010000},
      {"BOOTFILE", AmountFirst, "0", "0", 3, 0x8C010000},
      {"BOOTFILEX", AmountFullRange, "0", "0", 0, 0},
      {"BIOS", AmountFromTo, "00000004", "00000004", 1, 0x80000004},
      {"bios", AmountFullRange, "0", "0", 0, 0},
      {"", AmountFullRange, "0", "0", 0, 0},
      // Ranges end with the region: system RAM ends at 0x8CFFFFFF.
      {"SRAM", AmountFromTo, "00FFFFFC", "01000010", 2, 0x8CFFFFFC},
      {"SRAM", AmountFromTo, "01000000", "01000010", 0, 0},
      // The top four address bits are ignored: 0x9C000000 is system RAM again.
      {"SRAM", AmountFromTo, "10000000", "10000002", 2, 0x9C000000},
      {"SRAM", AmountFromTo, "00000000", "FFFFFFFF", 0x800000, 0x8C000000},
      {"BIOS", AmountFromTo, "001FFFFE", "FFFFFFFF", 1, 0x801FFFFE},
  };
  for (const Case& c : cases) {
    List(c.Location, c.Amount, c.From, c.To);
    SCOPED_TRACE(std::string(c.Location) + " " + c.From + " " + c.To);
    EXPECT_EQ(DisassemblyLineCount(window), 1 + c.Lines);
    EXPECT_EQ(Line(window, 0), DisassemblyWindowHeading);
    if (c.Lines > 0) {
      // "0x8C000002 :" is 12 characters, which with the terminator fits in 16.
      char expected[16];
      snprintf(expected, sizeof expected, "0x%08X :", c.First);
      EXPECT_EQ(Line(window, 1).substr(0, 12), expected);
    }
  }
}

TEST_F(DisassemblyWindowTest, FromTwoToSixShowsTheWordsThere) {
  // In 0xE17F the low byte is the immediate 0x7F and the digit before it the register, giving R1.
  LoadProgram(0x8C000002, {0x0009, 0xE17F, 0x000B});
  List("SRAM", AmountFromTo, "00000002", "00000006");
  EXPECT_EQ(AllLines(window),
            (Strings{DisassemblyWindowHeading, "0x8C000002 :  0009                  NOP",
                     "0x8C000004 :  E17F                  MOV   0x7F, R1",
                     "0x8C000006 :  000B                  RTS"}));
  EXPECT_EQ(DisassemblyAddress, 0x8C000008u);
  // Drawing lines again leaves the translator's address alone.
  DisassemblyAddress = 0x1234;
  // The result is dropped; the call matters only for what drawing might do to DisassemblyAddress.
  AllLines(window);
  EXPECT_EQ(DisassemblyAddress, 0x1234u);
}

TEST_F(DisassemblyWindowTest, TheListingIsASnapshot) {
  LoadProgram(0x8C000000, {0x0009});
  // Equal ends still list one word, because the end is inclusive.
  List("SRAM", AmountFromTo, "00000000", "00000000");
  WriteWord(0x8C000000, 0x000B);
  EXPECT_EQ(Line(window, 1), "0x8C000000 :  0009                  NOP");
  // The record's inputs are unchanged, so listing again only picks up the new word.
  ListDisassembly(window);
  EXPECT_EQ(Line(window, 1), "0x8C000000 :  000B                  RTS");
}

TEST_F(DisassemblyWindowTest, BootFileWithoutOneListsTheHeadingOnly) {
  BootFileSize = 0;
  IpBinLoaded = 1;
  List("BOOTFILE", AmountFromTo, "00000000", "00000010");
  EXPECT_EQ(AllLines(window), Strings{DisassemblyWindowHeading});
}

TEST_F(DisassemblyWindowTest, FullRangesListEveryWord) {
  // Memory is little-endian: 0x09 in the low byte of the ROM's last word, with the high byte zero,
  // reads as 0x0009, a NOP.
  MachineMemory.BootRom[0x1FFFFE] = 0x09;
  List("BIOS", AmountFullRange);
  // The 2 MB ROM holds 0x100000 words. With the heading at 0, the last word's index equals the
  // word count.
  EXPECT_EQ(DisassemblyLineCount(window), 1 + 0x100000);
  EXPECT_EQ(Line(window, 1).substr(0, 10), "0x80000000");
  EXPECT_EQ(Line(window, 0x100000), "0x801FFFFE :  0009                  NOP");
  EXPECT_EQ(DisassemblyAddress, 0x80200000u);

  WriteWord(0x8CFFFFFE, 0x000B);
  List("SRAM", AmountFullRange);
  EXPECT_EQ(DisassemblyLineCount(window), 1 + 0x800000);
  EXPECT_EQ(Line(window, 0x800000), "0x8CFFFFFE :  000B                  RTS");
  EXPECT_EQ(DisassemblyAddress, 0x8D000000u);
}

TEST_F(DisassemblyWindowTest, StepSelectsTheNewPcInTheNewestWindow) {
  // A lambda without captures can still reach a static local. It keeps its value between repeated
  // runs of the test, so it is set to 0 separately.
  static int notified = 0;
  notified = 0;
  DisassemblyWindowRecord older;
  OpenDisassemblyRecord(older);
  // Opened second, so this record is the newest and the one that steps follow.
  OpenDisassemblyRecord(window);
  window.SelectionChanged = [](DisassemblyWindowRecord&) { ++notified; };
  // Both listings were made before these words were written, which does no harm here as only
  // addresses are looked up. The eight NOPs reach 0x8C000012, so the later step from 0x8C000010
  // also runs one.
  LoadProgram(0x8C000004, {0x0009, 0x0009, 0x0009, 0x0009, 0x0009, 0x0009, 0x0009, 0x0009});

  SingleStep();
  EXPECT_EQ(window.Selection, 4);  // heading, 0x8C000000, ...02, ...04, ...06
  EXPECT_EQ(Line(window, window.Selection).substr(0, 10), "0x8C000006");
  EXPECT_EQ(older.Selection, -1);
  EXPECT_EQ(notified, 1);

  // Past the listed range the selection stays.
  CpuState.PC = 0x8C000010;
  // Ends at 0x8C000012, one word past the listed 0x8C000010, so no line is found and the callback
  // is not run either.
  SingleStep();
  EXPECT_EQ(CpuState.PC, 0x8C000012u);
  EXPECT_EQ(window.Selection, 4);
  EXPECT_EQ(notified, 1);

  // A closed window is not followed, and the older one is not chosen instead.
  CloseDisassemblyRecord(window);
  CpuState.PC = 0x8C000004;
  SingleStep();
  EXPECT_EQ(older.Selection, -1);
}

TEST_F(DisassemblyWindowTest, BiosLinesAreAddressedFrom0x80000000) {
  BiosLoaded = 1;
  List("BIOS", AmountFromTo, "00000000", "00000010");
  EXPECT_EQ(FindDisassemblyLine(window, 0x80000004), 3);
  // The lookup compares addresses as they are: neither the mirror at 0xA0000004 nor the odd
  // 0x80000005 is adjusted, unlike in DisassemblyJump, which accepts both kinds.
  EXPECT_EQ(FindDisassemblyLine(window, 0xA0000004), -1);
  EXPECT_EQ(FindDisassemblyLine(window, 0x80000005), -1);
  EXPECT_EQ(FindDisassemblyLine(window, 0x80000012), -1);
  // Below the first address an unsigned difference wraps, here to 0xFFFFFFFE, and must still count
  // as not found.
  EXPECT_EQ(FindDisassemblyLine(window, 0x7FFFFFFE), -1);
}

// ---------------------------------------------------------------------------

class MemoryViewerTest : public DebuggerTest {
 protected:
  // A row: the bytes in hexadecimal, then as text under the heading's "ASCII".
  static std::string Row(const std::string& hex, const std::string& ascii) {
    // The hexadecimal part must not be longer than the column: the subtraction is unsigned and
    // would wrap to a huge padding length.
    return hex + std::string(MemoryViewerAsciiColumn - hex.size(), ' ') + ascii;
  }
  // Sets both edits, displays, then reads the rows back; index 0 is the heading and the first row
  // of memory is 1.
  Strings Display(const char* count, const char* address) {
    viewer.CountText = count;
    viewer.AddressText = address;
    DisplayMemory(viewer);
    Strings lines;
    char line[MemoryViewerLineSize];
    for (int i = 0; i < MemoryViewerLineCount(viewer); ++i) {
      MemoryViewerLineText(viewer, i, line);
      lines.push_back(line);
    }
    return lines;
  }
  MemoryViewerRecord viewer;
};

TEST_F(MemoryViewerTest, EmptyUntilDisplayThenAtLeastTwoRows) {
  // Before the first display there is not even a heading.
  EXPECT_EQ(MemoryViewerLineCount(viewer), 0);
  EXPECT_EQ(viewer.CountText, "0");
  EXPECT_EQ(viewer.AddressText, "00000000");
  struct Case {
    const char* Count;
    int Rows;
  };
  // Rows are the count divided by eight, rounded up, and at least two: 17 gives 3 and 25 gives 4.
  // Surrounding spaces are accepted. Text that is no number, a negative count and values at the
  // 32-bit limit all end at the minimum instead of a huge display.
  const Case cases[] = {{"0", 2},  {"16", 2},   {"17", 3},         {"24", 3},
                        {"25", 4}, {"abc", 2},  {"4294967295", 2}, {"4294967296", 2},
                        {"-5", 2}, {" 40 ", 5}, {"12x", 2}};
  for (const Case& c : cases) {
    const Strings lines = Display(c.Count, "8C000000");
    EXPECT_EQ(int(lines.size()), 1 + c.Rows) << c.Count;
    EXPECT_EQ(lines[0],
              "Address" + std::string(11, ' ') + "Hexadecimal" + std::string(68, ' ') + "ASCII");
  }
}

TEST_F(MemoryViewerTest, RowsShowEightBytesInAddressOrder) {
  // The start is deliberately not a multiple of eight: rows begin at the typed address without
  // rounding, so the second is at 0x8C01000A. Bytes from 0xA0 up are not printable and show as
  // dots.
  for (uint32_t i = 0; i < 16; ++i) WriteByte(0x8C010002 + i, 0xA0 + i);
  const Strings lines = Display("16", "8C010002");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1],
            Row("H'8C010002:   H'A0  H'A1  H'A2  H'A3    H'A4  H'A5  H'A6  H'A7", "........"));
  EXPECT_EQ(lines[2],
            Row("H'8C01000A:   H'A8  H'A9  H'AA  H'AB    H'AC  H'AD  H'AE  H'AF", "........"));
  // The ASCII column under its heading shows printable bytes as they are.
  const char text[] = "Kestrova 0.03!\x7F\x1F";
  // Sixteen bytes are written, which leaves out the string's terminator. The last two, 0x7F and
  // 0x1F, lie just outside the printable range 0x20 to 0x7E and become dots, while the space stays
  // a space.
  for (uint32_t i = 0; i < 16; ++i) WriteByte(0x8C010002 + i, uint8_t(text[i]));
  const Strings ascii = Display("16", "8C010002");
  EXPECT_EQ(ascii[1].substr(MemoryViewerAsciiColumn), "Kestrova");
  EXPECT_EQ(ascii[2].substr(MemoryViewerAsciiColumn), " 0.03!..");
  EXPECT_EQ(ascii[0].find("ASCII"), MemoryViewerAsciiColumn);

  // Lower-case letters are digits too; the address wraps.
  WriteByte(0x8C0000AB, 0x5A);
  EXPECT_EQ(Display("8", "8c0000ab")[1],
            Row("H'8C0000AB:   H'5A  H'00  H'00  H'00    H'00  H'00  H'00  H'00", "Z......."));
  // The second row is at 0xFFFFFFF8 + 8, which wraps to 0 in 32 bits.
  const Strings wrapped = Display("16", "FFFFFFF8");
  EXPECT_EQ(wrapped[1].substr(0, 12), "H'FFFFFFF8: ");
  EXPECT_EQ(wrapped[2].substr(0, 12), "H'00000000: ");
}

TEST_F(MemoryViewerTest, UnmappedBytesAreReportedHighestAddressFirst) {
  // Empties the list first, so that the count below covers this display alone.
  PlatformDebugListClear();
  const Strings lines = Display("8", "A1000010");
  EXPECT_EQ(lines[1],
            Row("H'A1000010:   H'00  H'00  H'00  H'00    H'00  H'00  H'00  H'00", "........"));
  const Strings reports = Lines();
  ASSERT_EQ(reports.size(), 16u);  // two rows of eight
  for (int i = 0; i < 8; ++i) {
    char address[32];
    // The first row's eight reports come first and run from 0xA1000017 down to 0xA1000010, so a
    // row is read from its last byte to its first.
    snprintf(address, sizeof address, "Addr: 0x%08X", 0xA1000017 - i);
    EXPECT_NE(reports[i].find(address), std::string::npos) << reports[i];
  }
}

TEST_F(MemoryViewerTest, LocationPresetsFillTheAddressEdit) {
  struct Case {
    const char* Name;
    const char* Address;
  };
  const Case cases[] = {{"BIOS", "00000000"},
                        {"IP.BIN", "0C008000"},
                        {"Boot File", "0C010000"},
                        {"SRAM", "0C000000"},
                        {"VRAM (32bit)", "A5000000"}};
  for (const Case& c : cases) {
    // A value that equals none of the presets, so each selection has something to change and
    // returns true.
    viewer.AddressText = "12345678";
    EXPECT_TRUE(MemoryViewerSelectionChanged(viewer, c.Name));
    EXPECT_EQ(viewer.AddressText, c.Address);
    EXPECT_EQ(MemoryViewerLineCount(viewer), 0) << "nothing is displayed";
  }
  // Selecting a row again puts the preset back; other texts change nothing.
  viewer.AddressText = "8C000000";
  EXPECT_TRUE(MemoryViewerSelectionChanged(viewer, "VRAM (32bit)"));
  EXPECT_EQ(viewer.AddressText, "A5000000");
  // The edit already holds A5000000 from the call before, so nothing changes and the result is
  // false.
  EXPECT_FALSE(MemoryViewerSelectionChanged(viewer, "VRAM (32bit)"));
  viewer.AddressText = "8C000000";
  // The name has to match in full and in letter case; a part such as "VRAM" leaves the edit alone.
  EXPECT_FALSE(MemoryViewerSelectionChanged(viewer, "VRAM"));
  EXPECT_FALSE(MemoryViewerSelectionChanged(viewer, "sram"));
  EXPECT_EQ(viewer.AddressText, "8C000000");
}

TEST_F(MemoryViewerTest, HugeCountsStopAtSixteenMegabytes) {
  // Remembers how many lines were already there, so that only what this display reports is
  // compared.
  const size_t before = Lines().size();
  viewer.CountText = "2000000000";
  viewer.AddressText = "0C000000";
  // Called directly because the Display helper would also copy some two million rows into strings.
  DisplayMemory(viewer);
  // 16777216 bytes at eight to a row are 0x200000 rows, plus the heading.
  EXPECT_EQ(MemoryViewerLineCount(viewer), 1 + 0x200000);
  EXPECT_EQ(LinesFrom(before), Strings{"@memory viewer shows the first 16777216 bytes only"});
}

}  // namespace
