/*
 * Runs the debug console's button and accept functions on the headless machine of DebuggerTest and
 * compares the lines they add to the debug list. Command goes by way of the command edit, Press
 * calls a button function directly, and both measure the list before and after, so that a case
 * states the whole output of one action. Requests to open windows or end the program reach the
 * recording host and gather in HostRequests. CPU, memory and breakpoint state is global and shared
 * with the emulation thread, so tests that start a run stop it or wait for its end before they
 * check registers.
 */
#include "debugger/console.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "debugger/hex_field.h"
#include "machine/debug_points.h"
#include "machine/registers.h"
#include "services/settings.h"
#include "tests/debugger/debugger_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// The reply to "help" without its echo line: the echo repeats the text as typed and so differs
// from case to case.
const Strings kHelpLines = {
    "Kestrova debug console help",
    "list of commands",
    "debugger -> Initiates the Kestrova debugger",
    "exit -> exits Kestrova",
    "help -> this help display",
    "readme -> displays readme.txt file",
    "show breakpoint -> displays all set breakpoints",
    "readbyte <address in hex w/o '0x'>",
    "readword <address in hex w/o '0x'>",
    "readlong <address in hex w/o '0x'>",
};

// `a` is taken by value, so the append works on the call's own copy and kHelpLines stays intact
// for the next case.
Strings Concat(Strings a, const Strings& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct HexCase {
  const char* Text;
  int Width;
  uint32_t Value;
};

// Width counts character positions, not digits found. A character that is no hex digit, or is
// missing, leaves a 0 at its place: "0x1234" at width 8 reads as 0,0,1,2,3,4,0,0 = 0x00123400, and
// "10" fills up on the right to 0x10000000. Characters past the width are ignored.
TEST(ParseHexField, ReadsExactlyWidthPositions) {
  // The rows with widths 2 and 6 expect 0 although their texts are valid digits; the other rows
  // use 4 or 8.
  const HexCase cases[] = {
      {"8C010000", 8, 0x8C010000}, {"10", 8, 0x10000000},
      {"0x1234", 8, 0x00123400},   {"A5G", 4, 0xA500},
      {"abcdef12", 8, 0xABCDEF12}, {"123456789", 8, 0x12345678},
      {"12345", 4, 0x1234},        {"", 8, 0},
      {" 1 2", 4, 0x0102},         {"FFFF", 2, 0},
      {"FFFFFFFF", 6, 0},          {"ffff", 4, 0xFFFF},
  };
  // The quotes in the message make an empty text or a leading blank visible when a case fails.
  for (const HexCase& c : cases)
    EXPECT_EQ(ParseHexField(c.Text, c.Width), c.Value) << '"' << c.Text << "\" width " << c.Width;
}

// GoogleTest builds a new fixture object for each test, so texts left in the edits of `console` do
// not reach the next test; the global state is reset by the base class.
class ConsoleTest : public DebuggerTest {
 protected:
  // Types `text` into the command edit and presses "&Accept"; returns the lines added.
  Strings Command(const std::string& text) {
    // The count is taken before the action and LinesFrom clamps it to the list's size, so an
    // action that empties the list gives no lines instead of an iterator past the end.
    const size_t before = Lines().size();
    console.CommandText = text;
    ConsoleAccept(console);
    return LinesFrom(before);
  }
  // Takes a plain function pointer, so it serves the buttons that need no console record.
  // ConsoleSetPc and ConsoleSetBreakpoint read an edit, and their tests measure the list
  // themselves.
  Strings Press(void (*button)()) {
    const size_t before = Lines().size();
    button();
    return LinesFrom(before);
  }
  DebugConsoleRecord console;
};

// The echo keeps the case of the typed text, while matching ignores it and the unknown-command
// reply shows the text in lower case. A keyword may be followed by anything ("helpme" is help),
// but a shortened one is unknown ("exi", "show").
TEST_F(ConsoleTest, CommandsEchoAsTypedAndMatchByKeywordPrefix) {
  struct Case {
    const char* Typed;
    Strings Output;
  };
  // Memory is little-endian: the bytes at 0x8C000000 are 0B 00 09 00, so the byte reads 0B, the
  // word 000B and the long word 0009000B. From 0x8C000002 the long word starts at the NOP and
  // takes in two zero bytes after it, giving 00000009.
  const Case cases[] = {
      {"Help", Concat({"> Help"}, kHelpLines)},
      {"helpme", Concat({"> helpme"}, kHelpLines)},
      {"foo", {"> foo", "*Unknown command ' foo '"}},
      {"Foo", {"> Foo", "*Unknown command ' foo '"}},
      {"", {"> ", "*Unknown command '  '"}},
      {"exi", {"> exi", "*Unknown command ' exi '"}},
      {"show breakpoint", {"> show breakpoint", "no breakpoint(s) set"}},
      {"SHOW BREAKPOINTS now", {"> SHOW BREAKPOINTS now", "no breakpoint(s) set"}},
      {"show", {"> show", "*Unknown command ' show '"}},
      // Reset wrote RTS (000B) and NOP (0009) at 0x8C000000.
      {"READBYTE 8C000000", {"> READBYTE 8C000000", "value at H'8c000000 = H'0B"}},
      {"readword 8c000000", {"> readword 8c000000", "value at H'8c000000 = H'000B"}},
      {"readlong 8C000000", {"> readlong 8C000000", "value at H'8c000000 = H'0009000B"}},
      // The address is read from the 10th character on, whatever stands in the 9th.
      {"readlong-8C000002", {"> readlong-8C000002", "value at H'8c000002 = H'00000009"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Command(c.Typed), c.Output) << c.Typed;
  EXPECT_EQ(console.CommandText, "readlong-8C000002") << "the edit is not cleared";
  // Also shows that "exi" was not taken for "exit", which would have recorded "end program".
  EXPECT_TRUE(HostRequests.empty());
}

TEST_F(ConsoleTest, ReadCommandsGoThroughTheBus) {
  // Eight digits from the 10th character: "10" is 0x10000000, the boot ROM's mirror.
  BiosLoaded = 1;
  // Two different bytes tell the readings of "10" apart: padded to 0x10000000 it finds 0x5A at
  // offset 0, whereas a plain 0x10 would find 0x11.
  MachineMemory.BootRom[0x00] = 0x5A;
  MachineMemory.BootRom[0x10] = 0x11;
  EXPECT_EQ(Command("readbyte 10"), (Strings{"> readbyte 10", "value at H'10000000 = H'5A"}));
  // With no address typed the field is empty and reads as 0, so the same boot ROM byte appears.
  EXPECT_EQ(Command("readbyte").back(), "value at H'00000000 = H'5A");
  // The long word is stored low half first: F00D at 0x8C001230 and CAFE at 0x8C001232, which is
  // the word read next. The text after the eighth digit plays no part.
  WriteLongWord(0x8C001230, 0xCAFEF00D);
  EXPECT_EQ(Command("readword 8C001232 trailing").back(), "value at H'8c001232 = H'CAFE");

  // An address no window serves is reported by the bus; the value read is printed.
  const Strings lines = Command("readlong A1000000");
  // Echo, bus report and value make three lines. This has to be an ASSERT because the checks below
  // index into the vector.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[1].find("Addr: 0xA1000000"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2], "value at H'a1000000 = H'00000000");
}

TEST_F(ConsoleTest, OnlyTheFirst49CharactersAreTaken) {
  // 17 characters of command and 40 of filler make 57. The cut at 49 leaves 32 of the filler and
  // does not touch the address, so the read still succeeds.
  const std::string typed = "readlong 8C000000" + std::string(40, 'x');
  const std::string taken = typed.substr(0, 49);
  EXPECT_EQ(Command(typed), (Strings{"> " + taken, "value at H'8c000000 = H'0009000B"}));
  // Of 60 characters 11 are dropped, and both the echo and the reply are built from the shortened
  // text.
  const std::string unknown(60, 'Q');
  EXPECT_EQ(Command(unknown), (Strings{"> " + unknown.substr(0, 49),
                                       "*Unknown command ' " + std::string(49, 'q') + " '"}));
}

// One "debugger" command makes three requests, in a fixed order, and prints nothing beyond its
// echo. The three window buttons add a line of their own with ">" and no blank, and closing the
// console adds none.
TEST_F(ConsoleTest, WindowCommandsAndButtonsAskTheHost) {
  EXPECT_EQ(Command("debugger"), Strings{"> debugger"});
  EXPECT_EQ(HostRequests, (Strings{"disassembly", "memory", "registers"}));
  HostRequests.clear();
  EXPECT_EQ(Command("readme please"), Strings{"> readme please"});
  EXPECT_EQ(HostRequests, Strings{"readme"});
  HostRequests.clear();

  EXPECT_EQ(Press(ConsoleOpenMemoryViewer), Strings{">memory"});
  EXPECT_EQ(Press(ConsoleOpenRegisters), Strings{">registers"});
  EXPECT_EQ(Press(ConsoleOpenDisassembly), Strings{">disassembly"});
  EXPECT_EQ(Press(ConsoleClose), Strings{});
  EXPECT_EQ(HostRequests, (Strings{"memory", "registers", "disassembly", "close console"}));
}

TEST_F(ConsoleTest, BreakpointLineGoesStraightIntoTheList) {
  EXPECT_EQ(Command("show breakpoint").back(), "no breakpoint(s) set");
  // Read after the command above, so that nothing but the breakpoint line lies between the two
  // counts. The list grows by one line while the DebugPrint count stays the same.
  const int counted = DebugLineCount();
  console.BreakpointText = "8C010000";
  const size_t before = Lines().size();
  ConsoleSetBreakpoint(console);
  EXPECT_EQ(LinesFrom(before), Strings{">breakpoint 0x8C010000"});
  EXPECT_EQ(BreakpointAddress, 0x8C010000u);
  EXPECT_EQ(DebugLineCount(), counted) << "not a DebugPrint line";
  EXPECT_EQ(PlatformDebugListSelection(), -1) << "the list does not scroll to it";
  EXPECT_EQ(Command("show breakpoint").back(), "Breakpoint set at 0x8C010000");

  // Any value may be set, including "none".
  console.BreakpointText = "ffffffff";
  // 0xFFFFFFFF is accepted and printed like another address, yet it is the value that stands for
  // no breakpoint, so "show breakpoint" then finds none.
  ConsoleSetBreakpoint(console);
  EXPECT_EQ(Lines().back(), ">breakpoint 0xFFFFFFFF");
  EXPECT_EQ(Command("show breakpoint").back(), "no breakpoint(s) set");

  // "Clear &Output Window" then "Set &Breakpoint": exactly one line, count unchanged.
  const int beforeClear = DebugLineCount();
  ConsoleClearOutput();
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(DebugLineCount(), beforeClear);
  console.BreakpointText = "";
  // An empty edit reads as address 0, which is a real breakpoint address and not "none".
  ConsoleSetBreakpoint(console);
  EXPECT_EQ(Lines(), Strings{">breakpoint 0x00000000"});
}

TEST_F(ConsoleTest, StepAtTheBreakpointRepeatsUntilSkipped) {
  LoadProgram(0x8C010000, {0xE001, 0xE102, 0xE203, 0xE304});  // MOV #1..#4 to R0..R3
  BreakpointAddress = 0x8C010000;
  const Strings hit = {"Breakpoint encountered at 0x8C010000", "Stopping emulation..."};
  // The second press must give the same result as the first: the stop neither moves PC nor removes
  // the breakpoint.
  for (int press = 0; press < 2; ++press) {
    // Without clearing, the second round could pass on the status left by the first.
    HeadlessClearStatusHistory();
    EXPECT_EQ(Press(ConsoleStep), hit);
    EXPECT_EQ(CpuState.PC, 0x8C010000u);
    // Had MOV #1 been executed, R0 would hold 1.
    EXPECT_EQ(CpuState.R[CpuState.RB][0], 0u) << "the instruction is not executed";
    const std::vector<HeadlessStatusRecord> status = HeadlessStatusHistory();
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back().Text, "Status: Emulation Stopped");
  }
  EXPECT_EQ(BreakpointAddress, 0x8C010000u) << "the step leaves the breakpoint set";

  // The skip adds 4 to PC, from 0x8C010000 to 0x8C010004, and so passes over the moves to R0 and
  // R1. The next step executes 0xE203, which puts 3 into R2 and leaves PC at 0x8C010006.
  EXPECT_EQ(Press(ConsoleSkipInstruction), Strings{});
  EXPECT_EQ(CpuState.PC, 0x8C010004u) << "two words, not one";
  EXPECT_EQ(Press(ConsoleStep), Strings{});
  EXPECT_EQ(CpuState.R[CpuState.RB][2], 3u);
  EXPECT_EQ(CpuState.PC, 0x8C010006u);
}

TEST_F(ConsoleTest, StepPerformsTheCpuPartOfAStep) {
  // A step runs the timer too, and at the BIOS-call address the BIOS services.
  LoadProgram(0x8C010000, {0x0009, 0x0009});
  // Bit 0 of TSTR starts timer channel 0, which counts in TCNT0. With the channel stopped the
  // count would not change and the comparison below would fail.
  TSTR.Set(1);
  const uint32_t count = TCNT0.Get();
  ConsoleStep();
  EXPECT_EQ(CpuState.PC, 0x8C010002u);
  EXPECT_NE(TCNT0.Get(), count);
  EXPECT_EQ(EmulationRunning.load(), 0u);
}

// The counterpart of the test for stepping: here the stop comes from the run loop, which removes
// the breakpoint, so a step afterwards executes MOV #1 instead of stopping again at the same
// address.
TEST_F(ConsoleTest, StartAtTheBreakpointStopsAtOnceThenStepExecutes) {
  LoadProgram(0x8C010000, {0xE001, 0xE102, 0xAFFE, 0x0009});
  BootFileLoaded = 1;
  BreakpointAddress = 0x8C010000;
  ConsoleStartEmulation();
  // The run has its own thread; stop reason, PC and breakpoint are settled only once it has ended.
  WaitForEmulationEnd();
  EXPECT_EQ(LastStopReason.load(), StopReason::Breakpoint);
  EXPECT_EQ(BreakpointAddress, NoBreakpoint) << "the run loop clears it";
  EXPECT_TRUE(DebugListContains("Breakpoint encountered at 0x8C010000"));
  ConsoleStep();
  EXPECT_EQ(CpuState.R[CpuState.RB][0], 1u);
  EXPECT_EQ(CpuState.PC, 0x8C010002u);
}

TEST_F(ConsoleTest, StartNeedsAnImage) {
  // The refusal shows twice, as a line in the list and as a message box, and leaves the emulation
  // stopped.
  EXPECT_EQ(Press(ConsoleStartEmulation), Strings{"*emulation start failed -> no image loaded"});
  const std::vector<HeadlessMessageBoxRecord> boxes = HeadlessMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Caption, "File Error");
  EXPECT_EQ(boxes[0].Text, "You must load an image first!");
  // The mask limits the check to the icon, so other style bits may differ.
  EXPECT_EQ(boxes[0].Style & MessageBoxIconMask, MessageBoxIconStop);
  EXPECT_EQ(EmulationRunning.load(), 0u);

  // Any of the three images will do; the console's stop reports as the menu's does.
  BiosLoaded = 1;
  LoadProgram(0x8C010000, {0xAFFE, 0x0009});
  // 0xAFFE branches to itself with the NOP as its delay slot, so the program does not end by
  // itself and the emulation is still running at the next check.
  EXPECT_EQ(Press(ConsoleStartEmulation), Strings{"Starting emulation..."});
  EXPECT_EQ(EmulationRunning.load(), 1u);
  EXPECT_EQ(Press(ConsoleStopEmulation), Strings{"Stopping emulation..."});
  EXPECT_EQ(EmulationRunning.load(), 0u);
}

TEST_F(ConsoleTest, SetPcStopsAndReadsEightDigits) {
  struct Case {
    const char* Edit;
    uint32_t Pc;
    const char* Line;
  };
  // The edit follows the rule of an eight-position hex field: "10" fills up to 0x10000000, of
  // "AC0100001234" the last four digits are dropped, and an empty edit sets PC to 0.
  const Case cases[] = {
      {"", 0, "PC set to 0x00000000"},
      {"8c010002", 0x8C010002, "PC set to 0x8C010002"},
      {"AC0100001234", 0xAC010000, "PC set to 0xAC010000"},
      {"10", 0x10000000, "PC set to 0x10000000"},
  };
  for (const Case& c : cases) {
    console.PcText = c.Edit;
    const size_t before = Lines().size();
    ConsoleSetPc(console);
    EXPECT_EQ(CpuState.PC, c.Pc) << c.Edit;
    EXPECT_EQ(LinesFrom(before), Strings{c.Line});
  }

  // A running emulation is stopped first, without a report.
  BootFileLoaded = 1;
  LoadProgram(0x8C010000, {0xAFFE, 0x0009});
  StartEmulation(false);
  console.PcText = "8C010002";
  // Counted after the start, so the expected single line proves that the stop inside ConsoleSetPc
  // printed nothing.
  const size_t before = Lines().size();
  ConsoleSetPc(console);
  EXPECT_EQ(EmulationRunning.load(), 0u);
  EXPECT_EQ(CpuState.PC, 0x8C010002u);
  EXPECT_EQ(LinesFrom(before), Strings{"PC set to 0x8C010002"});
}

TEST_F(ConsoleTest, SkipWhileRunningIsNeverLost) {
  // A tight loop at 0x8C010000 rewrites PC at every step; the skip must still land on
  // 0x8C010004, where the breakpoint stops the restarted thread.
  LoadProgram(0x8C010000, {0xAFFE, 0x0009, 0x0009, 0x0009});
  BootFileLoaded = 1;
  // Whether a skip collides with the loop's own write to PC is a matter of thread timing, so one
  // round would prove little.
  for (int round = 0; round < 20; ++round) {
    CpuState.PC = 0x8C010000;
    // Set again in each round because the stop clears it. The branch and its delay slot stay at
    // 0x8C010000 and 0x8C010002, so the program cannot reach this address without the skip.
    BreakpointAddress = 0x8C010004;
    StartEmulation(false);
    ASSERT_EQ(EmulationRunning.load(), 1u);
    const size_t before = Lines().size();
    ConsoleSkipInstruction();
    WaitForEmulationEnd();
    EXPECT_EQ(LastStopReason.load(), StopReason::Breakpoint) << "round " << round;
    EXPECT_EQ(CpuState.PC, 0x8C010004u);
    EXPECT_EQ(LinesFrom(before),
              (Strings{"Breakpoint encountered at 0x8C010004", "Stopping emulation..."}));
  }
}

// While the emulation thread runs, the console reads its PC from the loop's snapshot
// and sets the breakpoint the loop is reading (both under ThreadSanitizer as well).
TEST_F(ConsoleTest, ConsoleOpenedAndBreakpointSetWhileRunning) {
  LoadProgram(0x8C010000, {0xAFFE, 0x0009});
  BootFileLoaded = 1;
  CpuState.PC = 0x8C010000;
  StartEmulation(false);
  // Both addresses are right, as the snapshot may be taken at the branch or at its delay slot. A
  // fresh record each time means that no text is left over from the opening before.
  for (int i = 0; i < 50; ++i) {
    DebugConsoleRecord open;
    OpenConsoleRecord(open);
    EXPECT_TRUE(open.PcText == "8C010000" || open.PcText == "8C010002") << open.PcText;
  }
  console.BreakpointText = "8C010000";
  // The loop comes back to 0x8C010000 on each turn, so a breakpoint set there in mid-run must end
  // it.
  ConsoleSetBreakpoint(console);
  WaitForEmulationEnd();
  EXPECT_EQ(LastStopReason.load(), StopReason::Breakpoint);
  EXPECT_EQ(CpuState.PC, 0x8C010000u);
}

TEST_F(ConsoleTest, OpeningAConsoleStartsAnEmptyList) {
  DebugPrint("old line");
  CpuState.PC = 0x8C0100AB;
  console.BreakpointText = "1234";
  // Opening fills the PC edit from the CPU, empties the breakpoint edit and discards the lines of
  // the earlier list.
  OpenConsoleRecord(console);
  EXPECT_EQ(console.PcText, "8C0100AB");
  EXPECT_EQ(console.BreakpointText, "");
  EXPECT_TRUE(Lines().empty());
  CloseConsoleRecord();
  // Between closing and opening there is no list to take the line, and opening does not bring it
  // back.
  DebugPrint("lost line");
  OpenConsoleRecord(console);
  DebugPrint("kept line");
  EXPECT_EQ(Lines(), Strings{"kept line"});
}

TEST_F(ConsoleTest, DumpWritesTheListToAFile) {
  // Files of an earlier run would match the same pattern and upset the check for exactly one file
  // below.
  for (const std::string& name : PlatformFindFiles(TestDirectory().c_str(), "dbgout-*.txt"))
    std::remove((TestDirectory() + "/" + name).c_str());
  ConsoleClearOutput();
  DebugPrint("first line");
  console.BreakpointText = "8C010000";
  ConsoleSetBreakpoint(console);
  ConsoleDumpOutput();
  const Strings files = PlatformFindFiles(TestDirectory().c_str(), "dbgout-*.txt");
  ASSERT_EQ(files.size(), 1u);
  // Binary mode keeps the CR LF pairs as written on platforms that translate line ends.
  std::ifstream in(TestDirectory() + "/" + files[0], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // A title, a blank line, the list's lines and two blank lines. The breakpoint line is there
  // although DebugPrint did not write it, because the dump takes what the list holds.
  EXPECT_EQ(text.str(),
            "Output for Kestrova Debug Session\r\n\r\nfirst line\r\n>breakpoint 0x8C010000\r\n"
            "\r\n\r\n");
}

TEST_F(ConsoleTest, BreakAndWatchCommandsListAddAndRemove) {
  // The rows form one session and depend on their order. The break list is sorted by address, not
  // by time of adding. A watchpoint without further arguments covers 4 bytes and writes; where
  // length and kind are given, removal must match them, so "2 w" does not find the entry added as
  // "2 r". An address that cannot be read, or a length of 0, brings up the usage line.
  const struct {
    const char* Text;
    Strings Lines;
  } cases[] = {
      {"break list", {"> break list", "no breakpoints in the set"}},
      {"Break add 8C010000", {"> Break add 8C010000", "breakpoint added at 0x8C010000"}},
      {"break add 0x8c000100", {"> break add 0x8c000100", "breakpoint added at 0x8C000100"}},
      {"break list",
       {"> break list", "2 breakpoint(s) in the set:", "  0x8C000100", "  0x8C010000"}},
      {"break remove 8c000100", {"> break remove 8c000100", "breakpoint removed at 0x8C000100"}},
      {"break remove 8c000100", {"> break remove 8c000100", "*no breakpoint at 0x8C000100"}},
      {"break add xyz",
       {"> break add xyz",
        "*usage: break list | break add <address> | break remove <address> | break clear"}},
      {"break clear", {"> break clear", "breakpoint set cleared"}},
      {"watch list", {"> watch list", "no watchpoints set"}},
      {"watch add 8c020000",
       {"> watch add 8c020000", "watchpoint added at 0x8C020000, 4 bytes, write"}},
      {"watch add 8c020010 2 r",
       {"> watch add 8c020010 2 r", "watchpoint added at 0x8C020010, 2 bytes, read"}},
      {"watch add 8c020020 1 access",
       {"> watch add 8c020020 1 access", "watchpoint added at 0x8C020020, 1 bytes, access"}},
      {"watch list",
       {"> watch list", "3 watchpoint(s):", "  0x8C020000, 4 bytes, write",
        "  0x8C020010, 2 bytes, read", "  0x8C020020, 1 bytes, access"}},
      {"watch remove 8c020010 2 w",
       {"> watch remove 8c020010 2 w", "*no watchpoint at 0x8C020010, 2 bytes, write"}},
      {"watch remove 8c020010 2 r",
       {"> watch remove 8c020010 2 r", "watchpoint removed at 0x8C020010"}},
      {"watch add 8c020000 0",
       {"> watch add 8c020000 0",
        "*usage: watch list | watch add <address> [<length> [r|w|a]] | watch remove <address> "
        "[<length> [r|w|a]] | watch clear"}},
      {"watch clear", {"> watch clear", "watchpoints cleared"}},
      {"elf", {"> elf", "*Unknown command ' elf '"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Command(c.Text), c.Lines) << c.Text;
  EXPECT_EQ(BreakpointSetCount, 0u);
  EXPECT_EQ(WatchpointCount, 0u);
  // The console's own breakpoint is another thing.
  EXPECT_EQ(Command("show breakpoint"), (Strings{"> show breakpoint", "no breakpoint(s) set"}));
}

// A loaded ELF program's function and object names stand for their addresses; without
// such a symbol the text is read as before.
TEST_F(ConsoleTest, SymbolNamesStandForAddresses) {
  // Written through 0x8C000008, while the symbol `counter` lies at 0xAC000008, the uncached view
  // of the same memory, so a read by name must return this value.
  WriteLongWord(0x8C000008, 0x12345678);
  UseSymbols();
  const struct {
    const char* Text;
    Strings Lines;
  } cases[] = {
      {"readlong counter", {"> readlong counter", "value at H'ac000008 = H'12345678"}},
      {"READBYTE counter", {"> READBYTE counter", "value at H'ac000008 = H'78"}},
      {"readword Counter", {"> readword Counter", "value at H'c0000e00 = H'0000"}},
      {"break add main", {"> break add main", "breakpoint added at 0x8C000004"}},
      {"BREAK REMOVE main", {"> BREAK REMOVE main", "breakpoint removed at 0x8C000004"}},
      {"watch add counter 4 w",
       {"> watch add counter 4 w", "watchpoint added at 0xAC000008, 4 bytes, write"}},
      {"watch remove counter", {"> watch remove counter", "watchpoint removed at 0xAC000008"}},
      {"break add crt0.S",
       {"> break add crt0.S",
        "*usage: break list | break add <address> | break remove <address> | break clear"}},
  };
  // Keywords ignore case but symbol names do not. "Counter" is no symbol and is read as a hex
  // field: C, four zeros for "ount", E, 0 for "r" and 0 for the missing eighth character, hence
  // c0000e00. "crt0.S" is a file symbol and no address, so it gets the usage line.
  for (const auto& c : cases) EXPECT_EQ(Command(c.Text), c.Lines) << c.Text;

  console.PcText = "main";
  ConsoleSetPc(console);
  EXPECT_EQ(CpuState.PC, 0x8C000004u);
  console.BreakpointText = "far";
  ConsoleSetBreakpoint(console);
  EXPECT_EQ(BreakpointAddress.load(), 0x8C100000u);
  // A name must match as a whole: "fa" does not find "far" and fills up to 0xFA000000.
  console.PcText = "fa";  // no such name: hexadecimal as always
  ConsoleSetPc(console);
  EXPECT_EQ(CpuState.PC, 0xFA000000u);
  BreakpointAddress = NoBreakpoint;
}

TEST_F(ConsoleTest, BreakAddWhileRunningTakesEffect) {
  // BRA .; NOP at 0x8C010000, reached again and again.
  LoadProgram(0x8C010000, {0xAFFE, 0x0009});
  BootFileLoaded = 1;
  ConsoleStartEmulation();
  // The returned lines are not compared, since the emulation thread may add its own at the same
  // time.
  Command("break add 8c010000");
  WaitForEmulationEnd();
  // The set has a stop reason and a wording of its own, distinct from those of the console's
  // single breakpoint.
  EXPECT_EQ(LastStopReason.load(), StopReason::BreakpointSet);
  EXPECT_EQ(EmulationRunning.load(), 0u);
  EXPECT_TRUE(DebugListContains("Breakpoint hit at 0x8C010000"));
}

TEST_F(ConsoleTest, ElfCommandLoadsAProgram) {
  // 52 bytes is the size of a 32-bit ELF header, so the file is long enough and is refused for its
  // content. The blanks and capitals in its name show that the path is passed on unchanged.
  const std::vector<uint8_t> header(52, 0);
  const std::string path = TestDirectory() + "/Not An Elf.bin";
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(header.data(), 1, header.size(), f);
  fclose(f);
  const Strings lines = Command("elf " + path);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "loading ELF file \"" + path + "\"");
  EXPECT_EQ(lines[2], "*ELF file '" + path + "' not loaded: not an ELF file");
}

TEST_F(ConsoleTest, ExitShutsDownAndEndsTheProgram) {
  // The button and the typed command must end in the same shutdown and differ in the first line
  // alone.
  for (bool button : {false, true}) {
    ConsoleClearOutput();
    HostRequests.clear();
    if (button) {
      ConsoleExit();
    } else {
      console.CommandText = "Exit now";
      ConsoleAccept(console);
    }
    const Strings lines = Lines();
    // Further lines may stand between the second and the last; their number and text are left
    // open.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], button ? ">exit" : "> Exit now");
    EXPECT_EQ(lines[1], "Shutting down...");
    EXPECT_EQ(lines.back(), "!shutdown complete");
    EXPECT_EQ(MachineMemory.SystemRam, nullptr);
    EXPECT_EQ(HostRequests, Strings{"end program"});
    // The shutdown released the machine's memory. It is allocated anew and the register cells are
    // bound again before the next round and TearDown use the machine.
    ASSERT_TRUE(AllocateMachineMemory());
    BindRegisterCells();
  }
}

}  // namespace
