// The debugger's real Qt widgets on the offscreen platform.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "debugger/control_ids.h"
#include "debugger/gdb_protocol.h"
#include "debugger/gdb_server.h"
#include "debugger/header_viewer.h"
#include "debugger/memory_viewer.h"
#include "debugger/qt/debugger_windows.h"
#include "resources/resources.h"
#include "services/settings.h"
#include "shell/application.h"
#include "tests/debugger/debugger_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// Counts the calls of the callback that OpenConsole passes. It lives outside the fixture because
// that callback captures nothing; SetUp puts it back to zero.
int s_closedByUserCalls = 0;

// Drives the real windows with mouse and key events and reads the results back from the widgets
// and from the emulator's globals. All tests share one QApplication, so TearDown has to close and
// delete every debugger window before the next test starts.
class QtWindowsTest : public DebuggerTest {
 protected:
  static void SetUpTestSuite() {
    // Qt allows one QApplication in a process, so an existing one is reused.
    if (qApp) return;
    // Must be set before the application is constructed, because the platform plugin is chosen
    // there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv for as long as it lives, so they are static.
    // The object itself is not deleted and lasts until the process ends.
    static int argc = 1;
    static char name[] = "windows_qt_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
  void SetUp() override {
    DebuggerTest::SetUp();
    SetDebuggerOwnerWindow(nullptr);
    s_closedByUserCalls = 0;
  }
  void TearDown() override {
    // The windows go first and the base TearDown last, so that no widget is left when the base
    // cleans up.
    CloseAllDebuggerWindows();
    Settle();
    DebuggerTest::TearDown();
  }
  // Runs the work that closing a window leaves in the event queue. Deferred deletes are sent
  // explicitly because processEvents alone does not deliver them, and the rounds are repeated
  // because handling one event can post another.
  static void Settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QApplication::processEvents();
    }
  }

  // A missing control is reported but does not stop the test: the caller gets a null pointer.
  static QWidget* Control(QWidget* window, int id) {
    QWidget* control = DebuggerControl(window, id);
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
  }
  template <typename W>
  static W* Get(QWidget* window, int id) {
    // qobject_cast gives null for a control of another class and for null itself, so a wrong class
    // is reported once and a missing control twice.
    W* control = qobject_cast<W*>(Control(window, id));
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
  }
  // Sends a press and a release to the middle of the button, so a disabled button does not react,
  // just as for a user.
  static void Click(QWidget* window, int id) {
    QTest::mouseClick(Get<QAbstractButton>(window, id), Qt::LeftButton);
  }
  static void Type(QWidget* window, int id, const char* text) {
    QLineEdit* edit = Get<QLineEdit>(window, id);
    // The text is entered key by key, so that length limits and case conversion act on it as they
    // do on a user's typing.
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  static Strings ListLines(QWidget* window, int id) {
    // Reads the model and not the view, so rows that are scrolled out of sight or not yet painted
    // count as well.
    QAbstractItemModel* model = Get<QListView>(window, id)->model();
    Strings lines;
    for (int row = 0; row < model->rowCount(); ++row)
      lines.push_back(model->index(row, 0).data().toString().toStdString());
    return lines;
  }
  static int SelectedRow(QWidget* window, int id) {
    const QModelIndex current = Get<QListView>(window, id)->currentIndex();
    // -1 stands for no current row, which no real row can match.
    return current.isValid() ? current.row() : -1;
  }
  // The console's list once it has taken the debug output.
  static Strings ConsoleLines() {
    // The order matters: the change is announced first, then the events run, and only then are the
    // rows read.
    DebugConsoleListChanged();
    Settle();
    return ListLines(DebugConsoleWindow(), ConsoleOutputList);
  }
  static QWidget* OpenConsole() {
    // The callback counts closings that the user starts, which CloseConsoleAndReopen tells apart
    // from a destroy by the program.
    EXPECT_TRUE(CreateDebugConsole(nullptr, [] { ++s_closedByUserCalls; }));
    ShowDebugConsole();
    return DebugConsoleWindow();
  }
};

TEST_F(QtWindowsTest, ConsoleControlsAndCommands) {
  // Set before the console opens, because the PC edit is expected to show it from the start.
  CpuState.PC = 0x8C0100AB;
  QWidget* console = OpenConsole();
  ASSERT_NE(console, nullptr);
  EXPECT_EQ(console->windowTitle(), "Debug Console");
  EXPECT_TRUE(console->isVisible());
  EXPECT_FALSE(static_cast<QDialog*>(console)->isModal());

  const std::pair<int, const char*> buttons[] = {
      {ConsoleAcceptButton, "&Accept"},
      {ConsoleStartButton, "S&tart Emulation"},
      {ConsoleStopButton, "Stop &Emulation"},
      {ConsoleResetButton, "&Reset Emulation"},
      {ConsoleMemoryButton, "&Memory Viewer"},
      {ConsoleRegistersButton, "Re&gisters"},
      {ConsoleDisassemblyButton, "&Disassembly"},
      {ConsoleBreakpointButton, "Set &Breakpoint"},
      {ConsolePcButton, "Set &PC "},
      {ConsoleStepButton, "&Step SH-4"},
      {ConsoleSkipButton, "S&kip Instruction"},
      {ConsoleClearButton, "Clear &Output Window"},
      {ConsoleDumpButton, "D&ump Output To File"},
      {ConsoleExitButton, "E&xit"},
      {ConsoleCloseButton, "&Close Console"},
  };
  for (const auto& [id, text] : buttons) {
    auto* button = Get<QPushButton>(console, id);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), text);
    // In a QDialog an auto-default button is pressed by Enter from an edit. Enter in the command
    // edit has to run the command, so no button may be one.
    EXPECT_FALSE(button->isDefault() || button->autoDefault()) << text;
    // At the start the reset button is the one that is disabled.
    EXPECT_EQ(button->isEnabled(), id != ConsoleResetButton) << text;
  }
  EXPECT_EQ(Get<QLineEdit>(console, ConsolePcEdit)->text(), "8C0100AB");
  EXPECT_EQ(Get<QLineEdit>(console, ConsolePcEdit)->maxLength(), 8);
  EXPECT_EQ(Get<QLineEdit>(console, ConsoleBreakpointEdit)->text(), "");
  EXPECT_EQ(Get<QLineEdit>(console, ConsoleBreakpointEdit)->maxLength(), 8);

  Type(console, ConsoleCommandEdit, "Help");
  Click(console, ConsoleAcceptButton);
  Strings lines = ConsoleLines();
  // One echo line and ten lines of help, so the last help line has index 10.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "> Help");
  EXPECT_EQ(lines[10], "readlong <address in hex w/o '0x'>");

  // Enter in the command edit runs the command, as "&Accept" does.
  QTest::keyClick(Get<QLineEdit>(console, ConsoleCommandEdit), Qt::Key_Return);
  // Accept leaves the command in the edit, so Enter runs Help a second time: 11 more lines, with
  // the new echo at index 11. The console must also stay open, since Enter can close a dialog.
  EXPECT_EQ(ConsoleLines().size(), 22u);
  EXPECT_EQ(ConsoleLines()[11], "> Help");
  EXPECT_TRUE(console->isVisible());

  Click(console, ConsoleClearButton);
  // Nine characters for an edit that holds eight, so the x is dropped. The lower-case digits stay
  // as typed, and the echo prints them in upper case.
  Type(console, ConsoleBreakpointEdit, "8c010000x");
  EXPECT_EQ(Get<QLineEdit>(console, ConsoleBreakpointEdit)->text(), "8c010000");
  Click(console, ConsoleBreakpointButton);
  EXPECT_EQ(ConsoleLines(), Strings{">breakpoint 0x8C010000"});
  EXPECT_EQ(BreakpointAddress, 0x8C010000u);

  // An empty edit counts as address zero and is not refused.
  Get<QLineEdit>(console, ConsolePcEdit)->clear();
  Click(console, ConsolePcButton);
  EXPECT_EQ(ConsoleLines().back(), "PC set to 0x00000000");
}

TEST_F(QtWindowsTest, ConsoleFollowsTheOutputListFromAnyThread) {
  OpenConsole();
  // Widgets belong to the GUI thread, so this thread adds lines to the output list and
  // ConsoleLines brings them into the view. The join below makes sure that all 3000 are there
  // before they are read.
  std::thread printer([] {
    for (int i = 0; i < 3000; ++i) DebugPrint("line %d", i);
  });
  printer.join();
  const Strings lines = ConsoleLines();
  ASSERT_EQ(lines.size(), 3000u);
  for (int i : {0, 1, 1500, 2999}) EXPECT_EQ(lines[i], "line " + std::to_string(i));

  // The list's own selection (auto-scroll) is followed; a clear starts over.
  Settings.AutoScrollDebugOutput = 1;
  DebugPrint("newest");
  EXPECT_EQ(ConsoleLines().size(), 3001u);
  // Rows count from zero, so the 3001st line is row 3000.
  EXPECT_EQ(SelectedRow(DebugConsoleWindow(), ConsoleOutputList), 3000);
  // The list is cleared behind the console's back, not with its button. The view has to start over
  // and not append to the 3001 rows it holds.
  PlatformDebugListClear();
  DebugPrint("after clear");
  EXPECT_EQ(ConsoleLines(), Strings{"after clear"});
}

// The list follows the newest line unless the user has scrolled up; the disc-call traces
// can be hidden from the view, and still reach a dump.
TEST_F(QtWindowsTest, ConsoleFollowsNewLinesAndHidesTraces) {
  QWidget* console = OpenConsole();
  QListView* list = Get<QListView>(console, ConsoleOutputList);
  QScrollBar* bar = list->verticalScrollBar();
  for (int i = 0; i < 500; ++i) DebugPrint("line %d", i);
  ConsoleLines();
  // Without a scroll range the position checks below would compare zero with zero and prove
  // nothing.
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  bar->setValue(bar->maximum() / 2);
  const int scrolled = bar->value();
  DebugPrint("more");
  ConsoleLines();
  EXPECT_EQ(bar->value(), scrolled) << "the view stays where the user left it";
  // Going back to the end turns following on again, with no other action needed.
  bar->setValue(bar->maximum());
  DebugPrint("and more");
  ConsoleLines();
  EXPECT_EQ(bar->value(), bar->maximum());

  Click(console, ConsoleClearButton);
  // Four lines, two of them disc-call traces with different beginnings. The error and the progress
  // line must survive the filter.
  DebugPrint("info: gdGdcReqCmd(16, 8c0000f0)");
  DebugPrint("*an error");
  DebugPrint("$gdGdcExecServer(void) !param address=H'8C0000F0");
  DebugPrint("progress");
  auto* hide = Get<QCheckBox>(console, ConsoleHideTracesCheck);
  EXPECT_FALSE(hide->isChecked());
  EXPECT_EQ(ConsoleLines().size(), 4u);
  // Clicks at the left edge, on the box itself: a check box wider than its text does not toggle
  // when its blank part is hit.
  QTest::mouseClick(hide, Qt::LeftButton, {}, QPoint(6, hide->height() / 2));
  EXPECT_EQ(ConsoleLines(), (Strings{"*an error", "progress"}));
  // The filter also has to catch a trace that arrives while it is on.
  DebugPrint("info: gdGdcGetCmdStat(1, 8c0000f0)");
  DebugPrint("last");
  EXPECT_EQ(ConsoleLines(), (Strings{"*an error", "progress", "last"}));
  EXPECT_EQ(PlatformDebugListCount(), 6) << "hidden lines stay in the list the dumps write";
  // Unticking brings back all six lines, including the trace that was never shown.
  hide->click();
  EXPECT_EQ(ConsoleLines().size(), 6u);
}

TEST_F(QtWindowsTest, CloseConsoleAndReopen) {
  QWidget* console = OpenConsole();
  DebugPrint("before");
  Click(console, ConsoleCloseButton);
  Settle();
  EXPECT_EQ(DebugConsoleWindow(), nullptr);
  EXPECT_EQ(s_closedByUserCalls, 1);
  EXPECT_FALSE(PlatformDebugListIsOpen());
  // There is no list to take this line. It is dropped, not saved up for the next console, which
  // starts with neither "before" nor "lost".
  DebugPrint("lost");

  console = OpenConsole();
  DebugPrint("kept");
  EXPECT_EQ(ConsoleLines(), Strings{"kept"});
  // The close box does the same as "&Close Console"; the shell's destroy does not call back.
  console->close();
  Settle();
  EXPECT_EQ(DebugConsoleWindow(), nullptr);
  EXPECT_EQ(s_closedByUserCalls, 2);
  OpenConsole();
  DestroyDebugConsole();
  Settle();
  EXPECT_EQ(s_closedByUserCalls, 2);
  EXPECT_EQ(DebugConsoleWindow(), nullptr);
}

TEST_F(QtWindowsTest, StepFollowsInTheDisassemblyWindowAndTheRegisterSheet) {
  // Has to be set before the listing opens, or it would show the request to load an image and no
  // instructions.
  BootFileLoaded = 1;
  LoadProgram(0x8C000004, {0xE07F, 0x0009, 0x0009});  // MOV #0x7F, R0
  QWidget* console = OpenConsole();
  Click(console, ConsoleDisassemblyButton);
  Click(console, ConsoleRegistersButton);
  QWidget* listing = NewestDisassemblyWidget();
  QWidget* sheet = NewestRegisterSheetWidget();
  ASSERT_NE(listing, nullptr);
  ASSERT_NE(sheet, nullptr);
  // The heading and nine instructions: the default range 0 to 10 hex, both ends included, in steps
  // of two bytes.
  EXPECT_EQ(ListLines(listing, DisassemblyList).size(), 10u);
  EXPECT_EQ(ConsoleLines(), (Strings{">disassembly", ">registers"}));

  // Every page numbers its fields from RegisterFieldBase, so a field is looked up inside its page
  // and not in the whole sheet.
  QWidget* cpuPage = DebuggerControl(sheet, RegisterPageDialogId);
  ASSERT_NE(cpuPage, nullptr);
  // "PC:" is the 19th field of the CPU page (7 control registers, 9 SR bits, MACH ...).
  auto* pcField = Get<QLineEdit>(cpuPage, RegisterFieldBase + 19);
  EXPECT_EQ(pcField->text(), "H'8C000004");
  Click(console, ConsoleStepButton);
  EXPECT_EQ(pcField->text(), "H'8C000006");
  // Row 0 is the heading, so the row of an address is 1 plus half its offset: 1 + 6 / 2 = 4.
  EXPECT_EQ(SelectedRow(listing, DisassemblyList), 4);
  EXPECT_EQ(CpuState.R[CpuState.RB][0], 0x7Fu);

  // Closing the sheet from any page closes it all; the next step refreshes nothing.
  auto* tabs = Get<QTabWidget>(sheet, RegisterTabs);
  // The close button is looked up in page 3, because each page has one of its own.
  tabs->setCurrentIndex(3);
  Click(tabs->widget(3), RegisterCloseButton);
  Settle();
  EXPECT_EQ(NewestRegisterSheetWidget(), nullptr);
  EXPECT_EQ(CurrentRegisterSheet, nullptr);
  Click(console, ConsoleStepButton);
  // The listing goes on following without the sheet: PC is now 8C000008, so 1 + 8 / 2 = 5.
  EXPECT_EQ(SelectedRow(listing, DisassemblyList), 5);
}

// A step gdb makes over a real socket shows in the windows as a console step does.
TEST_F(QtWindowsTest, GdbStepFollowsInTheDisassemblyWindowAndTheRegisterSheet) {
  // Installed before the server starts, so that the windows are already hooked up when the first
  // stop arrives.
  InstallDebuggerWindows();
  BootFileLoaded = 1;
  LoadProgram(0x8C000004, {0xE07F, 0x0009, 0x0009});  // MOV #0x7F, R0
  QWidget* console = OpenConsole();
  Click(console, ConsoleDisassemblyButton);
  Click(console, ConsoleRegistersButton);
  QWidget* listing = NewestDisassemblyWidget();
  QWidget* sheet = NewestRegisterSheetWidget();
  ASSERT_TRUE(listing && sheet);
  auto* pcField =
      Get<QLineEdit>(DebuggerControl(sheet, RegisterPageDialogId), RegisterFieldBase + 19);
  EXPECT_EQ(pcField->text(), "H'8C000004");

  std::string error;
  // Port 0 lets the system choose a free port, which is then asked for below.
  ASSERT_TRUE(StartGdbServerThread(0, error)) << error;
  int gdb = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(GdbServerThreadPort());
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(gdb, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // "s" is the step command of gdb's remote protocol. On the wire a packet is a dollar sign, the
  // data, a hash and the low byte of the data's sum in hex, here $s#73.
  const std::string step = FrameGdbPacket("s");
  ASSERT_EQ(send(gdb, step.data(), step.size(), MSG_NOSIGNAL), ssize_t(step.size()));
  // The server answers on its own thread and the windows are updated on this one, so the wait has
  // to keep the event loop running. It gives up after 400 turns of 5 ms, about two seconds.
  for (int i = 0; i < 400 && pcField->text() != "H'8C000006"; ++i) {
    QTest::qWait(5);
  }
  EXPECT_EQ(pcField->text(), "H'8C000006");
  EXPECT_EQ(SelectedRow(listing, DisassemblyList), 4);
  EXPECT_EQ(CpuState.R[CpuState.RB][0], 0x7Fu);
  close(gdb);
  StopGdbServerThread();
  // Taken off at the end, so that a later test does not get this one's listener.
  SetGdbStopListener(nullptr);
}

TEST_F(QtWindowsTest, DisassemblyWindowControls) {
  OpenDisassemblyWindow();
  QWidget* window = NewestDisassemblyWidget();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Disassembly Window");
  EXPECT_EQ(ListLines(window, DisassemblyList), Strings{"You must load an image first"});
  auto* combo = Get<QComboBox>(window, DisassemblyLocationCombo);
  EXPECT_TRUE(combo->isEditable());
  EXPECT_EQ(combo->currentText(), "SRAM");
  Strings items;
  for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
  EXPECT_EQ(items, (Strings{"BIOS", "BOOTFILE", "IP.BIN", "SRAM"}));
  EXPECT_TRUE(Get<QAbstractButton>(window, DisassemblyFromTo)->isChecked());
  EXPECT_EQ(Get<QLineEdit>(window, DisassemblyFromEdit)->text(), "0");
  EXPECT_EQ(Get<QLineEdit>(window, DisassemblyToEdit)->text(), "00000010");
  for (int id : {DisassemblyAsAbcd, DisassemblyAsCdab, DisassemblyAsDcba})
    EXPECT_FALSE(Control(window, id)->isEnabled());

  Click(window, DisassemblyJumpButton);
  // Message boxes are collected in a list in these tests, so nothing blocks waiting for an answer.
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].Caption, "Kestrova - File error");

  // A loaded IP.BIN is enough for the listing to work; no boot file is set here.
  IpBinLoaded = 1;
  Type(window, DisassemblyFromEdit, "00000002");
  Type(window, DisassemblyToEdit, "00000006");
  Click(window, DisassemblyRefreshButton);
  // Both ends of the range are listed: 2, 4 and 6 give three rows under the heading.
  EXPECT_EQ(ListLines(window, DisassemblyList),
            (Strings{DisassemblyWindowHeading, "0x8C000002 :  0009                  NOP",
                     "0x8C000004 :  0000                  Unknown Instruction",
                     "0x8C000006 :  0000                  Unknown Instruction"}));

  // The whole of system RAM, drawn lazily.
  Click(window, DisassemblyFullRange);
  Click(window, DisassemblyRefreshButton);
  QListView* list = Get<QListView>(window, DisassemblyList);
  // 16 MB in two-byte instructions make 0x800000 rows, plus the heading. The last row is therefore
  // 0x800000, at 0x8CFFFFFE.
  EXPECT_EQ(list->model()->rowCount(), 1 + 0x800000);
  list->scrollToBottom();
  QApplication::processEvents();
  EXPECT_EQ(list->model()->index(0x800000, 0).data().toString().left(10), "0x8CFFFFFE");

  // "&Jump" selects an address in the listing...
  Type(window, DisassemblyJumpEdit, "8C123456");
  Click(window, DisassemblyJumpButton);
  // The full range is still listed, so the jump moves the selection and does not list again.
  EXPECT_EQ(SelectedRow(window, DisassemblyList), 1 + 0x123456 / 2);
  // ...and lists from one outside it.
  Click(window, DisassemblyFromTo);
  // Brings back the short range 2 to 6, which puts the next jump target outside the listing.
  Click(window, DisassemblyRefreshButton);
  Type(window, DisassemblyJumpEdit, "0x8C010000");
  Click(window, DisassemblyJumpButton);
  EXPECT_EQ(combo->currentText(), "SRAM");
  // The jump rewrites the location and the start: 8C010000 becomes SRAM plus the offset 00010000.
  // The target is then the first row under the heading.
  EXPECT_EQ(Get<QLineEdit>(window, DisassemblyFromEdit)->text(), "00010000");
  EXPECT_EQ(list->model()->rowCount(), 1 + int(DisassemblyJumpLines));
  EXPECT_EQ(SelectedRow(window, DisassemblyList), 1);
  Type(window, DisassemblyJumpEdit, "8C010010");
  Click(window, DisassemblyJumpButton);
  // This address lies within the rows just listed, at 1 + 0x10 / 2 = 9, so the start of the
  // listing stays where it was.
  EXPECT_EQ(SelectedRow(window, DisassemblyList), 9);
  EXPECT_EQ(list->currentIndex().data().toString().left(10), "0x8C010010");

  combo->setEditText("Ifoo");
  Click(window, DisassemblyFirst);
  Click(window, DisassemblyRefreshButton);
  // A location that is not known gives a listing with no rows, just the heading.
  EXPECT_EQ(ListLines(window, DisassemblyList), Strings{DisassemblyWindowHeading});

  Click(window, DisassemblyOkButton);
  Settle();
  EXPECT_EQ(NewestDisassemblyWidget(), nullptr);
  // The record pointer has to be cleared along with the widget, or it would point to a closed
  // window.
  EXPECT_EQ(NewestDisassemblyWindow, nullptr);
}

TEST_F(QtWindowsTest, MemoryViewerControls) {
  OpenMemoryViewer();
  QWidget* window = NewestMemoryViewerWidget();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Memory Display");
  EXPECT_TRUE(ListLines(window, MemoryRowList).empty());
  EXPECT_EQ(Get<QLineEdit>(window, MemoryCountEdit)->text(), "0");
  auto* address = Get<QLineEdit>(window, MemoryAddressEdit);
  EXPECT_EQ(address->text(), "00000000");
  EXPECT_EQ(address->maxLength(), 8);
  auto* location = Get<QComboBox>(window, MemoryLocationList);
  EXPECT_FALSE(location->isEditable());
  EXPECT_EQ(location->currentText(), "BIOS");
  EXPECT_EQ(location->count(), 5);

  // Ascending bytes from an address that is not a multiple of eight, to show that rows start at
  // the typed address and not at a rounded one.
  for (uint32_t i = 0; i < 24; ++i) WriteByte(0x8C010002 + i, i);
  Type(window, MemoryCountEdit, "17");
  Type(window, MemoryAddressEdit, "8c010002");
  EXPECT_EQ(address->text(), "8C010002") << "typed letters show in upper case";
  Click(window, MemoryDisplayButton);
  const Strings rows = ListLines(window, MemoryRowList);
  // A count of 17 gives 17 / 8 + 1 = 3 rows of eight bytes under the heading. The third starts 16
  // bytes on, at 8C010012.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1].substr(0, 62),
            "H'8C010002:   H'00  H'01  H'02  H'03    H'04  H'05  H'06  H'07");
  // The values 0 to 7 are not printable, so each shows as a dot.
  EXPECT_EQ(rows[1].substr(MemoryViewerAsciiColumn), "........");
  EXPECT_EQ(rows[3].substr(0, 12), "H'8C010012: ");

  // Choosing a location fills in its start address and leaves the rows alone until the display
  // button is pressed.
  location->setCurrentIndex(4);
  EXPECT_EQ(location->currentText(), "VRAM (32bit)");
  EXPECT_EQ(address->text(), "A5000000");
  EXPECT_EQ(ListLines(window, MemoryRowList).size(), 4u) << "nothing displayed yet";
  // Clicking a row keeps the address the user typed.
  Type(window, MemoryAddressEdit, "12345678");
  QListView* list = Get<QListView>(window, MemoryRowList);
  // A list view takes its mouse events in the viewport, so the click goes there, at the middle of
  // row 2.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualRect(list->model()->index(2, 0)).center());
  EXPECT_EQ(list->currentIndex().row(), 2);
  EXPECT_EQ(address->text(), "12345678");

  // Video RAM shows what it holds.
  const uint8_t pixels[8] = {0x1F, 0xF8, 0xE0, 0x07, 'V', 'R', 'A', 'M'};
  // Written straight into the video memory buffer, past the emulated bus. Offset 0x10 is read back
  // through A5000010.
  std::memcpy(MachineMemory.VideoRam + 0x10, pixels, sizeof pixels);
  Type(window, MemoryAddressEdit, "A5000010");
  Type(window, MemoryCountEdit, "8");
  Click(window, MemoryDisplayButton);
  Strings vram = ListLines(window, MemoryRowList);
  // A count of exactly eight still gets the extra row: 8 / 8 + 1 = 2, plus the heading.
  ASSERT_EQ(vram.size(), 3u);
  EXPECT_EQ(vram[1].substr(0, 62),
            "H'A5000010:   H'1F  H'F8  H'E0  H'07    H'56  H'52  H'41  H'4D");
  EXPECT_EQ(vram[1].substr(MemoryViewerAsciiColumn), "....VRAM");

  // Dump writes the bytes displayed into the program directory.
  Settings.ProgramDirectory = TestDirectory();
  Click(window, MemoryDumpButton);
  // The name carries the start address and the number of bytes shown, which is two full rows of
  // eight and not the count of 8 that was typed.
  std::string dumped = TestDirectory() + "/memdump-A5000010-16.bin";
  std::ifstream file(dumped, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 16u);
  EXPECT_EQ(std::memcmp(bytes.data(), pixels, 8), 0);
  EXPECT_EQ(PlatformStatusText(0), "Memory dumped to " + dumped);
}

TEST_F(QtWindowsTest, RegisterSheetPages) {
  OpenRegisterViews();
  QWidget* sheet = NewestRegisterSheetWidget();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->windowTitle(), "Registers");
  auto* tabs = Get<QTabWidget>(sheet, RegisterTabs);
  ASSERT_EQ(tabs->count(), 8);
  for (int page = 0; page < 8; ++page)
    EXPECT_EQ(tabs->tabText(page).toStdString(), RegisterPages()[page].Title);
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(Get<QLineEdit>(tabs->widget(0), RegisterFieldBase)->text(), "H'700000F0");

  // A page is filled when first shown, then only by "&Refresh Values".
  QWidget* fpu = tabs->widget(1);
  // FPSCR is the last field but one of its page, so its id is found from the end of the field
  // list.
  auto* fpscr = Get<QLineEdit>(fpu, RegisterFieldBase + int(RegisterPages()[1].Fields.size()) - 2);
  EXPECT_EQ(fpscr->text(), "");
  tabs->setCurrentIndex(1);
  EXPECT_EQ(fpscr->text(), "H'00040001");
  CpuState.FPSCR = 0x003FFFFF;
  tabs->setCurrentIndex(0);
  tabs->setCurrentIndex(1);
  EXPECT_EQ(fpscr->text(), "H'00040001");
  Click(fpu, RegisterRefreshButton);
  EXPECT_EQ(fpscr->text(), "H'003FFFFF");
  EXPECT_TRUE(Get<QLineEdit>(fpu, RegisterFieldBase)->isReadOnly());

  // At its default size every tab and every page fits without scrolling.
  QApplication::processEvents();
  // If the tabs needed more width than this, the bar would have to scroll or shorten their titles.
  EXPECT_LE(tabs->tabBar()->sizeHint().width(), tabs->width());
  for (int page = 0; page < tabs->count(); ++page) {
    // A page gets its final layout once it is shown and the events have run. Before that the
    // scroll ranges say nothing.
    tabs->setCurrentIndex(page);
    QApplication::processEvents();
    for (QScrollArea* scroll : tabs->widget(page)->findChildren<QScrollArea*>()) {
      EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << RegisterPages()[page].Title;
      EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << RegisterPages()[page].Title;
    }
  }

  sheet->close();
  Settle();
  EXPECT_EQ(NewestRegisterSheetWidget(), nullptr);
  EXPECT_EQ(CurrentRegisterSheet, nullptr);
}

TEST_F(QtWindowsTest, HeaderViewerShowsTheHeaderAndItsPeripherals) {
  std::strcpy(IpBinHeader.hardwareId, "SEGA SEGAKATANA ");
  std::strcpy(IpBinHeader.peripherals, "E000F10 ");
  std::strcpy(IpBinHeader.areaSymbols, "JUE     ");
  std::strcpy(IpBinHeader.title, "KESTROVA TEST");
  QWidget* dialog = CreateHeaderViewer();
  EXPECT_EQ(dialog->windowTitle(), "Image Header");
  EXPECT_TRUE(static_cast<QDialog*>(dialog)->isModal());
  // The padding is part of the field and is shown unchanged, so the trailing space must be there.
  EXPECT_EQ(Get<QLineEdit>(dialog, HeaderFieldBase + 0)->text(), "SEGA SEGAKATANA ");
  EXPECT_EQ(Get<QLineEdit>(dialog, HeaderFieldBase + 0)->maxLength(), 16);
  EXPECT_EQ(Get<QLineEdit>(dialog, HeaderFieldBase + 7)->text(), "E000F10 ");
  EXPECT_EQ(Get<QPlainTextEdit>(dialog, HeaderFieldBase + 13)->toPlainText(), "KESTROVA TEST");
  auto* area = Get<QComboBox>(dialog, HeaderFieldBase + 6);
  EXPECT_EQ(area->currentText(), "JUE     ");
  Strings areas;
  for (int i = 0; i < area->count(); ++i) areas.push_back(area->itemText(i).toStdString());
  // The entries have the header's fixed width of eight characters, which lets the padded value
  // from the header match one exactly.
  EXPECT_EQ(areas, (Strings{"  E     ", " U      ", "J       ", "JUE     "}));
  EXPECT_EQ(Get<QComboBox>(dialog, HeaderFieldBase + 3)->count(), 2);

  // The peripherals text is a hex bit mask. E000F10 has bit 4, bits 8 to 11 and bits 25 to 27 set,
  // which is 1 + 4 + 3 = 8 bits for the eight boxes expected below.
  std::set<std::string> checked;
  for (int i = 0; i < PeripheralCheckBoxCount; ++i) {
    auto* box = Get<QCheckBox>(dialog, HeaderCheckBoxBase + i);
    EXPECT_EQ(box->text(), PeripheralCheckBoxes[i].Label);
    if (box->isChecked()) checked.insert(box->text().toStdString());
  }
  EXPECT_EQ(checked, (std::set<std::string>{"Supports VGA", "Other", "Puru Puru Pak", "Microphone",
                                            "Memory Card", "Light Gun", "Keyboard", "Mouse"}));
  EXPECT_TRUE(Get<QPushButton>(dialog, HeaderExitButton)->isDefault());
  EXPECT_FALSE(Control(dialog, HeaderSaveButton)->isEnabled());
  Click(dialog, HeaderExitButton);
  Settle();
}

TEST_F(QtWindowsTest, HeaderViewerBeforeAnyIpBin) {
  QWidget* dialog = CreateHeaderViewer();
  for (int i = 0; i < HeaderViewerFieldCount; ++i) {
    QWidget* field = Control(dialog, HeaderFieldBase + i);
    QString text;
    // A field is one of three widget classes. The casts that do not fit give null, so the one that
    // fits supplies the text.
    if (auto* edit = qobject_cast<QLineEdit*>(field)) text = edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(field)) text = combo->currentText();
    if (auto* multi = qobject_cast<QPlainTextEdit*>(field)) text = multi->toPlainText();
    EXPECT_EQ(text, "") << i;
  }
  for (int i = 0; i < PeripheralCheckBoxCount; ++i)
    EXPECT_FALSE(Get<QCheckBox>(dialog, HeaderCheckBoxBase + i)->isChecked());
}

TEST_F(QtWindowsTest, TranslatorDialog) {
  QWidget* dialog = CreateInstructionTranslator();
  EXPECT_EQ(dialog->windowTitle(), "Translate SH-4 Instruction");
  // Five characters for an edit that holds four: the b is dropped and the rest turns into upper
  // case.
  Type(dialog, TranslatorCodeEdit, "a000b");
  EXPECT_EQ(Get<QLineEdit>(dialog, TranslatorCodeEdit)->text(), "A000");
  Click(dialog, TranslatorTranslateButton);
  auto* mnemonic = Get<QLineEdit>(dialog, TranslatorMnemonicEdit);
  EXPECT_TRUE(mnemonic->isReadOnly());
  // A000 branches with displacement 0. The target is the instruction's own address plus 4, and
  // with address 0 that is 0x4.
  EXPECT_EQ(mnemonic->text(), "BRA   0x4");
  Type(dialog, TranslatorCodeEdit, "f38d");
  Click(dialog, TranslatorTranslateButton);
  EXPECT_EQ(mnemonic->text(), "FLD|0   FR3");
  Click(dialog, TranslatorCancelButton);
  Settle();
}

TEST_F(QtWindowsTest, DebugMenuOpensTheWindowsWithItsEchoLines) {
  // Reset here and again at the end, so that the shell's state is not carried in from another test
  // or out to the next.
  ResetKestrovaState();
  InstallDebuggerWindows();
  QWidget* console = OpenConsole();
  BootFileLoaded = 1;
  MainWindowCommand(CommandDisassembly);
  EXPECT_NE(NewestDisassemblyWidget(), nullptr);
  MainWindowCommand(CommandMemoryViewer);
  EXPECT_NE(NewestMemoryViewerWidget(), nullptr);
  MainWindowCommand(CommandRegisters);
  QWidget* sheet = NewestRegisterSheetWidget();
  EXPECT_NE(sheet, nullptr);
  MainWindowCommand(CommandDebugger);
  // The first sheet is still open, so a different widget proves that a second one was made.
  EXPECT_NE(NewestRegisterSheetWidget(), sheet) << "a new sheet each time";
  // The two modal dialogs run until closed.
  Strings titles;
  for (int id : {CommandIpBinHeader, CommandTranslate}) {
    // Queued before the command, because MainWindowCommand does not return until the modal dialog
    // closes. The timer fires inside the dialog's own event loop, notes the title and closes it.
    // With no dialog it notes "none", and the comparison fails.
    QTimer::singleShot(0, [&titles] {
      QWidget* modal = QApplication::activeModalWidget();
      titles.push_back(modal ? modal->windowTitle().toStdString() : "none");
      if (modal) modal->close();
    });
    MainWindowCommand(id);
  }
  EXPECT_EQ(titles, (Strings{"Image Header", "Translate SH-4 Instruction"}));
  // Each command echoes one line, in the order of the calls. The two commands that open a register
  // sheet keep separate echoes.
  EXPECT_EQ(ConsoleLines(), (Strings{">disassembly", ">memory", ">registers", ">debugger",
                                     ">header", ">translate"}));
  EXPECT_EQ(DebugConsoleWindow(), console);
  ResetKestrovaState();
}

// The windows open beside the main window, inside the screen, not stacked at (0, 0).
TEST_F(QtWindowsTest, WindowsOpenBesideTheMainWindow) {
  QWidget main;
  // Small and near the corner, so that there is room on the right for the windows to open in.
  main.setGeometry(20, 30, 160, 120);
  main.show();
  QApplication::processEvents();
  SetDebuggerOwnerWindow(&main);
  BootFileLoaded = 1;
  OpenMemoryViewer();
  OpenRegisterViews();
  OpenDisassemblyWindow();
  const QRect room = main.screen()->availableGeometry();
  std::set<std::pair<int, int>> places;
  for (QWidget* window :
       {NewestMemoryViewerWidget(), NewestRegisterSheetWidget(), NewestDisassemblyWidget()}) {
    ASSERT_NE(window, nullptr);
    const QRect frame = window->frameGeometry();
    SCOPED_TRACE(window->windowTitle().toStdString());
    EXPECT_TRUE(room.contains(frame.topLeft()));
    // Right of the main window, unless it is too wide for the room left there.
    if (frame.width() < room.right() - main.frameGeometry().right() - 40) {
      EXPECT_GT(frame.left(), main.frameGeometry().right());
    } else {
      EXPECT_GE(frame.right(), room.right() - 8 * 28 - 1);
    }
    // A set drops equal corners, so three entries mean that no two windows share a place.
    places.insert({frame.left(), frame.top()});
  }
  EXPECT_EQ(places.size(), 3u) << "each window in a place of its own";
  // main is a local object: the windows are closed and the owner pointer is cleared before it goes
  // out of scope.
  CloseAllDebuggerWindows();
  SetDebuggerOwnerWindow(nullptr);
}

TEST_F(QtWindowsTest, GdbServerDialogStartsAndStopsTheServer) {
  ResetKestrovaState();
  InstallDebuggerWindows();
  OpenConsole();
  // A port the system just handed out and took back, so parallel runs do not meet.
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  // The port in the zeroed address is 0, so the system picks one, and getsockname tells which. The
  // dialog needs a real number, so the socket is closed again before the server takes the port.
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  getsockname(probe, reinterpret_cast<sockaddr*>(&a), &length);
  const int port = ntohs(a.sin_port);
  close(probe);

  QWidget* dialog = CreateGdbServerDialog();
  EXPECT_EQ(dialog->windowTitle(), "GDB Server");
  // This dialog's controls are found by object name, not by the numeric ids used for the other
  // windows.
  auto* status = dialog->findChild<QLabel*>("status");
  auto* start = dialog->findChild<QPushButton*>("start");
  auto* stop = dialog->findChild<QPushButton*>("stop");
  ASSERT_TRUE(status && start && stop);
  EXPECT_EQ(status->text(), "Stopped");
  EXPECT_FALSE(stop->isEnabled());
  // Has to come before the click, since the server starts on the port shown in the box.
  dialog->findChild<QSpinBox*>("port")->setValue(port);
  QTest::mouseClick(start, Qt::LeftButton);
  EXPECT_EQ(status->text().toStdString(), "Listening on 127.0.0.1:" + std::to_string(port));
  EXPECT_EQ(Settings.GdbPort, port);
  // The default of -1 tells a missing entry from a stored one. Starting the server must write the
  // port to the file, and stopping it writes 0.
  EXPECT_EQ(PlatformProfileReadInt(Settings.SettingsFile.c_str(), "Settings", "GdbPort", -1), port);
  EXPECT_FALSE(start->isEnabled());
  QTest::mouseClick(stop, Qt::LeftButton);
  EXPECT_EQ(status->text(), "Stopped");
  EXPECT_EQ(GdbServerThreadPort(), 0);
  EXPECT_EQ(PlatformProfileReadInt(Settings.SettingsFile.c_str(), "Settings", "GdbPort", -1), 0);
  dialog->close();
  Settle();
  // The menu item runs the same dialog, modal.
  std::string title;
  QTimer::singleShot(0, [&title] {
    QWidget* modal = QApplication::activeModalWidget();
    title = modal ? modal->windowTitle().toStdString() : "none";
    if (modal) modal->close();
  });
  MainWindowCommand(CommandGdbServer);
  EXPECT_EQ(title, "GDB Server");
  // The dialog made directly echoes no command, and stopping prints nothing. That leaves the
  // server's own line and the echo of the menu command.
  EXPECT_EQ(ConsoleLines(),
            (Strings{"GDB server listening on 127.0.0.1:" + std::to_string(port), ">gdb server"}));
  ResetKestrovaState();
}

TEST_F(QtWindowsTest, ExitShutsDownAndClosesEveryWindow) {
  QWidget* console = OpenConsole();
  OpenMemoryViewer();
  OpenDisassemblyWindow();
  Click(console, ConsoleExitButton);
  Settle();
  EXPECT_EQ(DebugConsoleWindow(), nullptr);
  EXPECT_EQ(NewestMemoryViewerWidget(), nullptr);
  EXPECT_EQ(NewestDisassemblyWidget(), nullptr);
  // Exit also frees the emulated memory, not just the windows.
  EXPECT_EQ(MachineMemory.SystemRam, nullptr);
  // Allocated again, with the register cells bound anew, so that TearDown and the following tests
  // find a working machine.
  ASSERT_TRUE(AllocateMachineMemory());
  BindRegisterCells();
}

}  // namespace
