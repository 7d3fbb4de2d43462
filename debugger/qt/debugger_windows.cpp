// The debugger windows' registry: the owner, the console, the windows opened last, and
// the requests of the console's core and of the shell's Debug menu.
#include "debugger/qt/debugger_windows.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QValidator>
#include <algorithm>
#include <atomic>
#include <vector>

#include "debugger/console.h"
#include "debugger/gdb_server.h"
#include "debugger/qt/widgets.h"
#include "platform/host.h"
#include "shell/application.h"
#include "shell/menu_state.h"
#include "shell/window_services.h"

namespace {

// These pointers become null by themselves when their window is deleted, so a closed window leaves
// no dangling pointer behind.
QPointer<QWidget> s_owner;
QPointer<QDialog> s_console;
// May be null. It is called when the user closes the console, not when the program drops or
// replaces it.
void (*ConsoleClosedByUser)() = nullptr;
QPointer<QDialog> s_newestDisassembly;
QPointer<QDialog> s_newestMemory;
QPointer<QDialog> s_newestRegisters;
// The windows that CloseAllDebuggerWindows has to close. Entries of deleted windows stay as nulls
// until the next TrackDebuggerWindow removes them.
std::vector<QPointer<QWidget>> s_windows;
// True while a queued sync waits in the event loop. It is atomic because any thread may announce
// new lines.
std::atomic<bool> s_consoleSyncPending{false};

// The console goes at once: the output list is closed before anything else can print,
// and the window itself is deleted once its own event has returned.
void DropConsole() {
  QDialog* console = s_console;
  if (!console) return;
  // Cleared before the rest, so that a sync or a second DropConsole arriving meanwhile finds no
  // console and returns.
  s_console = nullptr;
  CloseConsoleRecord();
  // The widget lives on until the deferred delete, so its entry would not be null yet and has to
  // be taken out by hand.
  std::erase_if(s_windows, [console](const QPointer<QWidget>& w) { return w == console; });
  // Only the close signal goes: `destroyed` still frees the window's state.
  QObject::disconnect(console, &QDialog::rejected, nullptr, nullptr);
  console->hide();
  console->deleteLater();
}

// The console is dropped before the callback runs, so the callback already finds
// DebugConsoleWindow() null.
void CloseConsoleByUser() {
  DropConsole();
  if (ConsoleClosedByUser) ConsoleClosedByUser();
}

void EndProgram() {
  CloseAllDebuggerWindows();
  PostQuitRequest(0);
}

void OpenReadme() {
  // The current directory's readme.txt, else the one the program ships with.
  std::string path = QDir::current().absoluteFilePath("readme.txt").toStdString();
  if (!QFileInfo::exists(QString::fromStdString(path))) path = FindReadme();
  if (!path.empty()) OpenDocument(path.c_str());
}

// A new window goes beside the main window, each a little below the one before, and
// never past the screen's edge; not over the picture at (0, 0).
void PlaceBesideOwner(QWidget* window) {
  if (!s_owner) return;
  static int s_placed = 0;
  // Offsets run 0, 28, 56 up to 196 and then start again at 0. One counter serves all kinds of
  // windows.
  const int step = 28 * (s_placed++ % 8);
  QRect main = s_owner->frameGeometry();
  QScreen* screen = s_owner->screen() ? s_owner->screen() : QGuiApplication::primaryScreen();
  // With no screen known, an area of 16384 by 16384 keeps the sums below meaningful.
  QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 14, 1 << 14);
  // A window that was never shown may not have its final size yet, so the larger of size and size
  // hint counts in each direction.
  QSize size = window->size().expandedTo(window->sizeHint());
  QPoint place(main.right() + 8 + step, main.top() + step);
  // With the owner's right edge at 1500, a step of 28, a window 900 wide and the room ending at
  // 1919, x is 1536. As 2436 is past the edge, x becomes 991. Subtracting the step keeps
  // successive windows apart here too.
  if (place.x() + size.width() > room.right()) place.setX(room.right() - size.width() - step);
  // std::clamp needs its upper bound not to be below the lower one. The inner max sees to that
  // when the window is wider than the room, which then puts it at the left edge.
  place.setX(
      std::clamp(place.x(), room.left(), std::max(room.left(), room.right() - size.width())));
  place.setY(
      std::clamp(place.y(), room.top(), std::max(room.top(), room.bottom() - size.height())));
  window->move(place);
}

// The window is placed before it is shown, so it does not appear elsewhere and then jump.
QDialog* ShowWindow(QDialog* window) {
  TrackDebuggerWindow(window);
  PlaceBesideOwner(window);
  window->show();
  window->raise();
  return window;
}

void ConnectCore() {
  // Static because its address is handed over and must stay valid. The entries go by position, so
  // their order must match the fields of DebuggerHostRecord.
  static const DebuggerHostRecord host = {
      OpenDisassemblyWindow, OpenMemoryViewer, OpenRegisterViews,
      CloseConsoleByUser,    EndProgram,       OpenReadme,
      ShutdownKestrova,
  };
  InstallDebuggerHost(&host);
}

}  // namespace

void TrackDebuggerWindow(QWidget* window) {
  // Dropping the entries of deleted windows here keeps the list from growing with each window
  // opened and closed.
  std::erase_if(s_windows, [](const QPointer<QWidget>& w) { return w.isNull(); });
  s_windows.emplace_back(window);
}

void SetDebuggerOwnerWindow(QWidget* mainWindow) {
  s_owner = mainWindow;
  ConnectCore();
}

void InstallDebuggerWindows() {
  ConnectCore();
  // A stop gdb caused shows in the windows as a console step does.
  SetGdbStopListener([] {
    // The queued call runs ShowGdbStop from the application's event loop, whichever thread the
    // listener runs on. Without an application there is no loop to post to.
    if (qApp)
      QMetaObject::invokeMethod(
          qApp, [] { ShowGdbStop(); }, Qt::QueuedConnection);
  });
  DebuggerWindows = {OpenDisassemblyWindow, OpenMemoryViewer,          OpenRegisterViews,
                     OpenHeaderViewer,      OpenInstructionTranslator, OpenGdbServerDialog,
                     StopGdbServerThread,   ConsoleStartEmulation,     ConsoleStopEmulation};
}

bool CreateDebugConsole(QWidget* owner, void (*closedByUser)()) {
  ConnectCore();
  // There is at most one console. An earlier one goes without its closedByUser being called, since
  // the user did not close it.
  DropConsole();
  ConsoleClosedByUser = closedByUser;
  s_console = CreateConsoleDialog(owner ? owner : s_owner.data());
  TrackDebuggerWindow(s_console);
  return true;
}

void ShowDebugConsole() {
  if (!s_console) return;
  s_console->show();
  s_console->raise();
}

void DestroyDebugConsole() { DropConsole(); }

QWidget* DebugConsoleWindow() { return s_console; }

void DebugConsoleListChanged() {
  // exchange returns the former value: the first caller gets false and posts a sync, later ones
  // get true and leave. A burst of 1000 lines before the sync runs costs one queued call.
  if (!qApp || s_consoleSyncPending.exchange(true)) return;
  QMetaObject::invokeMethod(
      qApp,
      [] {
        // Cleared before the sync and not after it, so that a line added while the sync is reading
        // queues another one.
        s_consoleSyncPending = false;
        if (s_console) SyncConsoleOutput(s_console);
      },
      Qt::QueuedConnection);
}

// Each call of these three openers makes a further window. The pointer moves to the latest, and
// when that one is deleted it becomes null even if older ones are still open.
void OpenDisassemblyWindow() { s_newestDisassembly = ShowWindow(CreateDisassemblyDialog(s_owner)); }
void OpenMemoryViewer() { s_newestMemory = ShowWindow(CreateMemoryViewerDialog(s_owner)); }
void OpenRegisterViews() { s_newestRegisters = ShowWindow(CreateRegisterSheetDialog(s_owner)); }

QWidget* CreateHeaderViewer() {
  QDialog* dialog = CreateHeaderViewerDialog(s_owner);
  TrackDebuggerWindow(dialog);
  return dialog;
}

QWidget* CreateInstructionTranslator() {
  QDialog* dialog = CreateTranslatorDialog(s_owner);
  TrackDebuggerWindow(dialog);
  return dialog;
}

void OpenHeaderViewer() { static_cast<QDialog*>(CreateHeaderViewer())->exec(); }
void OpenInstructionTranslator() { static_cast<QDialog*>(CreateInstructionTranslator())->exec(); }

QWidget* NewestDisassemblyWidget() { return s_newestDisassembly; }
QWidget* NewestMemoryViewerWidget() { return s_newestMemory; }
QWidget* NewestRegisterSheetWidget() { return s_newestRegisters; }

void CloseAllDebuggerWindows() {
  DropConsole();
  std::vector<QPointer<QWidget>> windows;
  // The list is taken out first, because reject() runs close handlers, and a change they made to
  // s_windows would upset the loop.
  windows.swap(s_windows);
  for (const QPointer<QWidget>& window : windows)
    if (auto* dialog = qobject_cast<QDialog*>(window.data())) dialog->reject();
}

QWidget* DebuggerControl(QWidget* window, int id) {
  if (!window) return nullptr;
  // An unset property reads as 0, so only nonzero ids tell a control apart. The search covers
  // children at all depths, and the first match wins.
  if (window->property("controlId").toInt() == id) return window;
  for (QWidget* child : window->findChildren<QWidget*>())
    if (child->property("controlId").toInt() == id) return child;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Shared pieces

namespace {

// Shows typed letters in upper case.
class UpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // The line edit takes over the changed input as its text. Acceptable is returned for whatever is
  // typed, so checking the characters is left to the code that reads the field.
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

}  // namespace

QDialog* MakeDialog(QWidget* owner, int id, const char* title, bool modal) {
  QDialog* dialog = WithId(new QDialog(owner), id);
  dialog->setWindowTitle(title);
  dialog->setModal(modal);
  return dialog;
}

QListView* MakeLineList(LineModel* model, int id, QWidget* parent) {
  QListView* list = WithId(new QListView(parent), id);
  // Lets the view measure one row instead of all of them, which matters with many thousands of
  // lines.
  list->setUniformItemSizes(true);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The view does not take ownership of the model, which needs a parent of its own.
  list->setModel(model);
  return list;
}

void SelectLine(QListView* list, int row) {
  const QModelIndex index = list->model()->index(row, 0);
  list->setCurrentIndex(index);
  list->scrollTo(index);
}

QGroupBox* MakeGroup(const char* title, QWidget* parent) {
  auto* group = new QGroupBox(title, parent);
  // Given the group as its parent, the grid installs itself as the group's layout. Callers rely on
  // this when they cast layout() to QGridLayout.
  new QGridLayout(group);
  return group;
}

void CloseWith(QDialog* dialog, std::function<void()> closing) {
  QObject::connect(dialog, &QDialog::rejected, dialog, [dialog, closing] {
    if (closing) closing();
    // Makes `closing` run once even if reject() comes again before the deferred delete. It cuts
    // all connections to this dialog's rejected signal, not just this one.
    QObject::disconnect(dialog, &QDialog::rejected, nullptr, nullptr);
    dialog->hide();
    dialog->deleteLater();
  });
}

QLineEdit* MakeUpperCaseEdit(int id, int maxLength, QWidget* parent) {
  QLineEdit* edit = WithId(new QLineEdit(parent), id);
  edit->setMaxLength(maxLength);
  edit->setValidator(new UpperCaseValidator(edit));
  return edit;
}

QPushButton* MakeButton(const char* text, int id, QWidget* parent) {
  QPushButton* button = WithId(new QPushButton(text, parent), id);
  // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a line edit would
  // then press one of them.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}
