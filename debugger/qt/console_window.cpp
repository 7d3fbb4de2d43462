// The debug console: the debug output list, the command line and the control panel.
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <vector>

#include "debugger/console.h"
#include "debugger/control_ids.h"
#include "debugger/qt/widgets.h"
#include "platform/platform.h"

namespace {

// New lines are taken in batches of this many, so that a flood of output never holds
// the window up for long.
constexpr int OutputBatchLines = 20000;
// At 50 ms the window looks for new lines about 20 times a second, whether or not
// DebugConsoleListChanged announced them.
constexpr int OutputPollMilliseconds = 50;

// The state of one console window. Widget handlers hold it by pointer, and SyncConsoleOutput
// reaches it through the dialog's "consoleView" property. The model draws its rows from Lines and
// Shown, so a change to either must be followed by a Reset or Append.
struct ConsoleView {
  DebugConsoleRecord Record;

  // The output list as far as the window has taken it, and the lines the view shows:
  // all of them, or all but the disc-call traces.
  std::vector<QString> Lines;
  std::vector<int> Shown;
  bool HideTraces = false;
  // The clear count of the last read. A batch with another value means that Lines copies a list
  // that has since been emptied.
  uint64_t ClearCount = 0;
  // A line number of the output list, not a row of the view; -1 for none.
  int Selection = -1;
  LineModel* Model = nullptr;
  QListView* List = nullptr;

  QLineEdit* Command = nullptr;
  QLineEdit* Breakpoint = nullptr;
  QLineEdit* Pc = nullptr;
};

// A null dialog and one without the property both give null, since an unset property converts to a
// null pointer.
ConsoleView* ViewOf(QDialog* console) {
  return console ? static_cast<ConsoleView*>(console->property("consoleView").value<void*>())
                 : nullptr;
}

// The traces of the BIOS's disc calls ("$..." and "info: ...") come by the thousand.
bool IsDiscCallTrace(const QString& line) {
  return line.startsWith('$') || line.startsWith("info:");
}

bool Visible(const ConsoleView& view, const QString& line) {
  return !view.HideTraces || !IsDiscCallTrace(line);
}

// The shown row of list line `line`, or -1 when it is hidden.
int RowOfLine(const ConsoleView& view, int line) {
  auto it = std::lower_bound(view.Shown.begin(), view.Shown.end(), line);
  return it != view.Shown.end() && *it == line ? int(it - view.Shown.begin()) : -1;
}

// Rebuilds the rows from Lines when the filter changes. Hidden lines stay in Lines, so clearing
// the check box brings them back.
void ShowLines(ConsoleView& view) {
  view.Shown.clear();
  for (size_t i = 0; i < view.Lines.size(); ++i)
    if (Visible(view, view.Lines[i])) view.Shown.push_back(int(i));
  view.Model->Reset();
  view.List->scrollToBottom();
}

// When all rows fit, the bar's value and maximum are both 0, which also counts as the bottom, so a
// short list starts out following.
bool AtBottom(const QListView* list) {
  const QScrollBar* bar = list->verticalScrollBar();
  return bar->value() >= bar->maximum();
}

// The console's core is handed the Record and not the widgets, so text that is not copied here
// first would reach it in its former state.
void TakeEdits(ConsoleView& view) {
  view.Record.CommandText = view.Command->text().toStdString();
  view.Record.BreakpointText = view.Breakpoint->text().toStdString();
  view.Record.PcText = view.Pc->text().toStdString();
}

}  // namespace

// Copies what is new in the debug output list into the window. The timer, the queued call of
// DebugConsoleListChanged and the function itself, while lines are waiting, all call it. It reads
// on from the lines already held, so an extra call does no harm.
void SyncConsoleOutput(QDialog* console) {
  ConsoleView* view = ViewOf(console);
  if (!view) return;
  PlatformDebugListBatch batch;
  PlatformDebugListRead(int(view->Lines.size()), OutputBatchLines, batch);
  if (batch.ClearCount != view->ClearCount) {
    // The list was emptied since the last look: start again from its first line.
    view->ClearCount = batch.ClearCount;
    view->Lines.clear();
    view->Shown.clear();
    view->Selection = -1;
    view->Model->Reset();
    // The first read began at the emptied list's length, so it cannot have brought the new list's
    // opening lines.
    PlatformDebugListRead(0, OutputBatchLines, batch);
  }
  // The view follows the newest line unless the user has scrolled up.
  const bool follow = AtBottom(view->List);
  if (!batch.Lines.empty()) {
    // With 10 rows shown and three new lines, one of them a hidden trace, Append gets rows 10 to
    // 11. If all three are hidden there is no new row, and the call is skipped because its last
    // row would lie before its first.
    const int firstRow = int(view->Shown.size());
    for (const std::string& line : batch.Lines) {
      view->Lines.push_back(QString::fromStdString(line));
      if (Visible(*view, view->Lines.back())) view->Shown.push_back(int(view->Lines.size()) - 1);
    }
    if (int(view->Shown.size()) > firstRow)
      view->Model->Append(firstRow, int(view->Shown.size()) - 1);
  }
  // The selection is handled after the lines, so that a selected line from this same batch already
  // has its row. A hidden line has no row: its number is remembered, but the view's selection
  // stays as it is.
  if (batch.Selection != view->Selection) {
    view->Selection = batch.Selection;
    int row = batch.Selection >= 0 ? RowOfLine(*view, batch.Selection) : -1;
    if (row >= 0) SelectLine(view->List, row);
  }
  // Scrolling comes after SelectLine, which scrolls too, so a view that follows the output ends at
  // the newest line.
  if (follow && !batch.Lines.empty()) view->List->scrollToBottom();
  // More waiting than one batch: come back at once.
  if (int(view->Lines.size()) < batch.Count)
    QTimer::singleShot(0, console, [console] { SyncConsoleOutput(console); });
}

QDialog* CreateConsoleDialog(QWidget* owner) {
  QDialog* dialog = MakeDialog(owner, ConsoleDialogId, "Debug Console", false);
  // The handlers below keep this raw pointer. They are connected with the dialog as their context,
  // so they end with it.
  auto* view = AttachView<ConsoleView>(dialog);
  dialog->setProperty("consoleView", QVariant::fromValue<void*>(view));

  auto* layout = new QVBoxLayout(dialog);

  QGroupBox* output = MakeGroup("Debug Output", dialog);
  // The model asks by row, and the row leads through Shown to Lines. Hiding traces therefore
  // changes indexes only and copies no text.
  view->Model = new LineModel(
      [view] { return int(view->Shown.size()); },
      [view](int row) { return view->Lines[size_t(view->Shown[size_t(row)])]; }, dialog);
  view->List = MakeLineList(view->Model, ConsoleOutputList, output);
  view->List->setMinimumHeight(240);
  static_cast<QGridLayout*>(output->layout())->addWidget(view->List, 0, 0);
  auto* hideTraces =
      WithId(new QCheckBox("Hide disc-call trace lines (they are still dumped)", output),
             ConsoleHideTracesCheck);
  static_cast<QGridLayout*>(output->layout())->addWidget(hideTraces, 1, 0);
  QObject::connect(hideTraces, &QCheckBox::toggled, dialog, [view](bool hide) {
    view->HideTraces = hide;
    ShowLines(*view);
  });
  layout->addWidget(output, 1);

  QGroupBox* input = MakeGroup("Command Input", dialog);
  auto* inputGrid = static_cast<QGridLayout*>(input->layout());
  view->Command = WithId(new QLineEdit(input), ConsoleCommandEdit);
  inputGrid->addWidget(view->Command, 0, 0);
  QPushButton* accept = MakeButton("&Accept", ConsoleAcceptButton, input);
  inputGrid->addWidget(accept, 0, 1);
  layout->addWidget(input);

  QGroupBox* panel = MakeGroup("Control Panel", dialog);
  auto* grid = static_cast<QGridLayout*>(panel->layout());
  auto button = [panel, grid](const char* text, int id, int row, int column, int span = 1) {
    QPushButton* b = MakeButton(text, id, panel);
    grid->addWidget(b, row, column, 1, span);
    return b;
  };
  // The "0x" is a label beside the edit, so it is not part of the text that TakeEdits reads and
  // takes nothing from the length limit.
  auto addressEdit = [panel, grid](int id, int row, int column) {
    auto* box = new QWidget(panel);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new QLabel("0x", box));
    auto* edit = WithId(new QLineEdit(box), id);
    edit->setMaxLength(ConsoleAddressLength);
    line->addWidget(edit, 1);
    grid->addWidget(box, row, column, 1, 2);
    return edit;
  };
  QPushButton* start = button("S&tart Emulation", ConsoleStartButton, 0, 0);
  QPushButton* stop = button("Stop &Emulation", ConsoleStopButton, 0, 1);
  button("&Reset Emulation", ConsoleResetButton, 0, 2)->setEnabled(false);
  QPushButton* memory = button("&Memory Viewer", ConsoleMemoryButton, 1, 0);
  QPushButton* registers = button("Re&gisters", ConsoleRegistersButton, 1, 1);
  QPushButton* disassembly = button("&Disassembly", ConsoleDisassemblyButton, 1, 2);
  QPushButton* breakpoint = button("Set &Breakpoint", ConsoleBreakpointButton, 2, 0);
  view->Breakpoint = addressEdit(ConsoleBreakpointEdit, 2, 1);
  QPushButton* pc = button("Set &PC ", ConsolePcButton, 3, 0);
  view->Pc = addressEdit(ConsolePcEdit, 3, 1);
  QPushButton* step = button("&Step SH-4", ConsoleStepButton, 4, 0);
  QPushButton* skip = button("S&kip Instruction", ConsoleSkipButton, 4, 1);
  QPushButton* clear = button("Clear &Output Window", ConsoleClearButton, 5, 0);
  QPushButton* dump = button("D&ump Output To File", ConsoleDumpButton, 5, 1);
  QPushButton* exit = button("E&xit", ConsoleExitButton, 6, 0);
  QPushButton* close = button("&Close Console", ConsoleCloseButton, 6, 1);
  for (int column = 0; column < 3; ++column) grid->setColumnStretch(column, 1);
  layout->addWidget(panel);

  // Each button takes the edits as they are when it is pressed.
  auto on = [dialog, view](QPushButton* b, void (*action)(ConsoleView&)) {
    QObject::connect(b, &QPushButton::clicked, dialog, [view, action] {
      TakeEdits(*view);
      action(*view);
    });
  };
  // The actions capture nothing, because `on` takes plain function pointers. What an action needs
  // must come through the ConsoleView it is given.
  on(accept, [](ConsoleView& v) { ConsoleAccept(v.Record); });
  // Enter in the command field runs the command, as "&Accept" does.
  QObject::connect(view->Command, &QLineEdit::returnPressed, dialog, [view] {
    TakeEdits(*view);
    ConsoleAccept(view->Record);
    // The command stays in the field, selected: typing replaces it, and Enter runs it again.
    view->Command->selectAll();
  });
  on(start, [](ConsoleView&) { ConsoleStartEmulation(); });
  on(stop, [](ConsoleView&) { ConsoleStopEmulation(); });
  on(memory, [](ConsoleView&) { ConsoleOpenMemoryViewer(); });
  on(registers, [](ConsoleView&) { ConsoleOpenRegisters(); });
  on(disassembly, [](ConsoleView&) { ConsoleOpenDisassembly(); });
  on(breakpoint, [](ConsoleView& v) { ConsoleSetBreakpoint(v.Record); });
  on(pc, [](ConsoleView& v) { ConsoleSetPc(v.Record); });
  on(step, [](ConsoleView&) { ConsoleStep(); });
  on(skip, [](ConsoleView&) { ConsoleSkipInstruction(); });
  on(clear, [](ConsoleView&) { ConsoleClearOutput(); });
  on(dump, [](ConsoleView&) { ConsoleDumpOutput(); });
  on(exit, [](ConsoleView&) { ConsoleExit(); });
  on(close, [](ConsoleView&) { ConsoleClose(); });

  // The close box and Escape do what "&Close Console" does.
  QObject::connect(dialog, &QDialog::rejected, dialog, [] { ConsoleClose(); });

  // The record is opened before the fields are filled, since they show the texts it holds
  // afterwards.
  OpenConsoleRecord(view->Record);
  view->Pc->setText(QString::fromStdString(view->Record.PcText));
  view->Breakpoint->setText(QString::fromStdString(view->Record.BreakpointText));
  PlatformDebugListBatch batch;
  // A read of no lines, made for the clear count alone. If the list had been cleared 3 times
  // before, a count left at 0 would make the first sync take that for a new clear.
  PlatformDebugListRead(0, 0, batch);
  view->ClearCount = batch.ClearCount;

  auto* poll = new QTimer(dialog);
  QObject::connect(poll, &QTimer::timeout, dialog, [dialog] { SyncConsoleOutput(dialog); });
  poll->start(OutputPollMilliseconds);
  dialog->resize(620, 640);
  return dialog;
}
