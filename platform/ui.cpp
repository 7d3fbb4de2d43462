// Message boxes, status bar and debug output list: the headless backend, its records,
// and the hand-over to an installed user-interface backend.
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/host.h"
#include "platform/platform.h"

namespace {

// ---------------------------------------------------------------------------
// GUI thread and backend

// The thread that loads the library (the main thread) until PlatformMarkGuiThread
// names another one.
std::atomic<std::thread::id> GuiThread{std::this_thread::get_id()};

// Installed backends are copied and never freed, so a call already under way on
// another thread keeps a valid table while a new one is installed.
std::atomic<const PlatformUiBackend*> Backend{nullptr};

const PlatformUiBackend* CurrentBackend() { return Backend.load(std::memory_order_acquire); }

// Runs a call that returns nothing on the GUI thread without making a worker wait
// for it; a worker blocked on the GUI thread could deadlock with a GUI thread that
// is joining it.
void HandToGuiThread(const PlatformUiBackend* backend, std::function<void()> call) {
  if (PlatformOnGuiThread() || !backend->postToGuiThread) {
    call();
    return;
  }
  auto* posted = new std::function<void()>(std::move(call));
  backend->postToGuiThread(
      [](void* context) {
        auto* f = static_cast<std::function<void()>*>(context);
        (*f)();
        delete f;
      },
      posted);
}

// ---------------------------------------------------------------------------
// Message boxes

struct BoxWaiter {
  bool Headless = true;  // answered by HeadlessAnswerMessageBox
  bool Answered = false;
  bool Abandoned = false;  // the asking thread has gone on with the default
  int Result = 0;
  std::string Caption, Text;
  unsigned Style = 0;
};

std::mutex BoxMutex;
std::condition_variable BoxAnswered;
bool WorkerDialogsRefused = false;
bool BoxesWait = false;
std::deque<int> ScriptedAnswers;
std::deque<std::shared_ptr<BoxWaiter>> Waiters;
// The newest boxes; a run that keeps showing boxes (kestrova-run answering them all)
// must not grow without end.
std::deque<HeadlessMessageBoxRecord> BoxRecords;
uint64_t BoxesShown = 0;  // since the last clear
void (*BoxEcho)(const HeadlessMessageBoxRecord&) = nullptr;

void RemoveWaiter(const std::shared_ptr<BoxWaiter>& waiter) {
  for (auto it = Waiters.begin(); it != Waiters.end(); ++it) {
    if (*it == waiter) {
      Waiters.erase(it);
      return;
    }
  }
}

// Called with BoxMutex held; waits until the box is answered or worker dialogs
// are refused, and returns the answer.
int WaitForAnswer(std::unique_lock<std::mutex>& lock, const std::shared_ptr<BoxWaiter>& waiter) {
  BoxAnswered.wait(lock, [&] { return waiter->Answered || WorkerDialogsRefused; });
  RemoveWaiter(waiter);
  waiter->Abandoned = true;
  return waiter->Answered ? waiter->Result : PlatformDefaultMessageBoxResult(waiter->Style);
}

int HeadlessMessageBox(bool onGuiThread, unsigned style) {
  std::unique_lock lock(BoxMutex);
  if (!ScriptedAnswers.empty()) {
    int answer = ScriptedAnswers.front();
    ScriptedAnswers.pop_front();
    return answer;
  }
  if (onGuiThread || !BoxesWait || WorkerDialogsRefused)
    return PlatformDefaultMessageBoxResult(style);
  auto waiter = std::make_shared<BoxWaiter>();
  waiter->Style = style;
  Waiters.push_back(waiter);
  return WaitForAnswer(lock, waiter);
}

// A worker's box shown by the backend on the GUI thread while the worker waits on
// BoxMutex, so that refusing worker dialogs can release it.
int WorkerBackendMessageBox(const PlatformUiBackend* backend, const char* caption, const char* text,
                            unsigned style) {
  if (!backend->postToGuiThread) {
    {
      std::lock_guard lock(BoxMutex);
      if (WorkerDialogsRefused) return PlatformDefaultMessageBoxResult(style);
    }
    return backend->messageBox(caption, text, style);
  }
  auto waiter = std::make_shared<BoxWaiter>();
  waiter->Headless = false;
  waiter->Caption = caption;
  waiter->Text = text;
  waiter->Style = style;
  {
    std::lock_guard lock(BoxMutex);
    if (WorkerDialogsRefused) return PlatformDefaultMessageBoxResult(style);
    Waiters.push_back(waiter);
  }
  auto* posted = new std::shared_ptr<BoxWaiter>(waiter);
  backend->postToGuiThread(
      [](void* context) {
        auto* request = static_cast<std::shared_ptr<BoxWaiter>*>(context);
        BoxWaiter& box = **request;
        bool show;
        {
          std::lock_guard lock(BoxMutex);
          show = !box.Abandoned && !box.Answered;
        }
        const PlatformUiBackend* current = CurrentBackend();
        if (show && current && current->messageBox) {
          int result = current->messageBox(box.Caption.c_str(), box.Text.c_str(), box.Style);
          std::lock_guard lock(BoxMutex);
          if (!box.Answered) {
            box.Answered = true;
            box.Result = result;
          }
        }
        BoxAnswered.notify_all();
        delete request;
      },
      posted);
  std::unique_lock lock(BoxMutex);
  return WaitForAnswer(lock, waiter);
}

// ---------------------------------------------------------------------------
// Status bar

// History entries kept; the oldest are dropped beyond this so that a long run of
// frame-rate texts cannot grow without end.
constexpr size_t StatusHistoryLimit = 100000;

std::mutex StatusMutex;
bool StatusBarExists = false;
bool StatusBarFails = false;
std::string PaneTexts[2];
int StatusClientWidth = 640;
std::vector<int> PaneEdges{StatusPane0Width, 640};
std::deque<HeadlessStatusRecord> StatusHistory;

// ---------------------------------------------------------------------------
// Debug output list

// The list's text, in large blocks that a clear keeps for reuse, so that appending a
// line allocates nothing once the blocks and the index have grown. Each line is stored
// with a newline after it, the form in which the echo writes it.
struct DebugLineStore {
  static constexpr size_t BlockSize = size_t(1) << 18;
  struct Line {
    const char* Text;
    size_t Length;  // without the newline
  };
  std::vector<std::unique_ptr<char[]>> Blocks;
  std::vector<std::unique_ptr<char[]>> Large;  // lines longer than a block, one each
  size_t Block = 0, Used = 0;                   // where the next line goes
  std::vector<Line> Lines;

  const char* Add(const char* text, size_t length) {
    size_t need = length + 1;
    char* at;
    if (need > BlockSize) {
      Large.push_back(std::make_unique<char[]>(need));
      at = Large.back().get();
    } else {
      if (Blocks.empty() || BlockSize - Used < need) {
        if (!Blocks.empty()) ++Block;
        if (Block == Blocks.size()) Blocks.push_back(std::make_unique<char[]>(BlockSize));
        Used = 0;
      }
      at = Blocks[Block].get() + Used;
      Used += need;
    }
    std::memcpy(at, text, length);
    at[length] = '\n';
    Lines.push_back({at, length});
    return at;
  }
  void Clear() {
    Lines.clear();
    Large.clear();
    Block = Used = 0;
  }
  size_t Size() const { return Lines.size(); }
  std::string operator[](size_t i) const { return {Lines[i].Text, Lines[i].Length}; }
};

std::mutex ListMutex;
DebugLineStore ListLines;
int ListSelection = -1;
bool ListOpen = true;
uint64_t ListClearCount = 0;
void (*ListEcho)(const char* text, size_t size) = nullptr;
// Set when the list changed and the view has not read it since; the view is told
// once per batch instead of once per line.
std::atomic<bool> ListChangePending{false};

void NotifyListChanged() {
  if (ListChangePending.exchange(true, std::memory_order_acq_rel)) return;
  const PlatformUiBackend* backend = CurrentBackend();
  if (backend && backend->debugListChanged) backend->debugListChanged();
}

}  // namespace

// ---------------------------------------------------------------------------
// GUI thread and backend

void PlatformMarkGuiThread() { GuiThread.store(std::this_thread::get_id()); }

bool PlatformOnGuiThread() { return GuiThread.load() == std::this_thread::get_id(); }

void PlatformInstallUiBackend(const PlatformUiBackend* backend) {
  static std::mutex installMutex;
  // Never destroyed, so that no call under way or made during exit finds a freed table.
  static std::deque<PlatformUiBackend>& installed = *new std::deque<PlatformUiBackend>;
  const PlatformUiBackend* copy = nullptr;
  if (backend) {
    std::lock_guard lock(installMutex);
    copy = &installed.emplace_back(*backend);
  }
  Backend.store(copy, std::memory_order_release);
  ListChangePending.store(false);
}

const PlatformUiBackend* PlatformInstalledUiBackend() { return CurrentBackend(); }

// ---------------------------------------------------------------------------
// Message boxes

int PlatformDefaultMessageBoxResult(unsigned style) {
  // Buttons of each button set, in the order the default-button flags count them.
  static const int buttons[][3] = {
      {MessageBoxResultOk, MessageBoxResultOk, MessageBoxResultOk},          // OK
      {MessageBoxResultOk, MessageBoxResultCancel, MessageBoxResultCancel},  // OK/Cancel
      {3, 4, 5},                                                             // Abort/Retry/Ignore
      {MessageBoxResultYes, MessageBoxResultNo, MessageBoxResultCancel},     // Yes/No/Cancel
      {MessageBoxResultYes, MessageBoxResultNo, MessageBoxResultNo},         // Yes/No
      {4, MessageBoxResultCancel, MessageBoxResultCancel},                   // Retry/Cancel
  };
  unsigned set = style & MessageBoxButtonMask;
  if (set >= sizeof buttons / sizeof buttons[0]) set = 0;
  unsigned button = (style >> 8) & 0xF;
  if (button > 2) button = 0;
  return buttons[set][button];
}

int PlatformMessageBox(const char* caption, const char* text, unsigned style) {
  if (!caption) caption = "";
  if (!text) text = "";
  bool onGuiThread = PlatformOnGuiThread();
  const PlatformUiBackend* backend = CurrentBackend();
  int result;
  if (backend && backend->messageBox) {
    result = onGuiThread ? backend->messageBox(caption, text, style)
                         : WorkerBackendMessageBox(backend, caption, text, style);
  } else {
    result = HeadlessMessageBox(onGuiThread, style);
  }
  HeadlessMessageBoxRecord record{caption, text, style, result};
  void (*echo)(const HeadlessMessageBoxRecord&);
  {
    std::lock_guard lock(BoxMutex);
    BoxRecords.push_back(record);
    if (BoxRecords.size() > HeadlessMessageBoxRecordLimit) BoxRecords.pop_front();
    ++BoxesShown;
    echo = BoxEcho;
  }
  if (echo) echo(record);
  return result;
}

void PlatformRefuseWorkerDialogs(bool refuse) {
  {
    std::lock_guard lock(BoxMutex);
    WorkerDialogsRefused = refuse;
    if (refuse) {
      for (auto& waiter : Waiters) {
        waiter->Abandoned = true;
        if (!waiter->Answered) {
          waiter->Answered = true;
          waiter->Result = PlatformDefaultMessageBoxResult(waiter->Style);
        }
      }
    }
  }
  if (refuse) BoxAnswered.notify_all();
}

void HeadlessScriptMessageBoxAnswers(const std::vector<int>& answers) {
  std::lock_guard lock(BoxMutex);
  ScriptedAnswers.assign(answers.begin(), answers.end());
}

std::vector<HeadlessMessageBoxRecord> HeadlessMessageBoxes() {
  std::lock_guard lock(BoxMutex);
  return {BoxRecords.begin(), BoxRecords.end()};
}

uint64_t HeadlessMessageBoxCount() {
  std::lock_guard lock(BoxMutex);
  return BoxesShown;
}

void HeadlessClearMessageBoxes() {
  std::lock_guard lock(BoxMutex);
  BoxRecords.clear();
  BoxesShown = 0;
}

void HeadlessSetMessageBoxesWait(bool wait) {
  {
    std::lock_guard lock(BoxMutex);
    BoxesWait = wait;
    if (!wait) {
      for (auto& waiter : Waiters) {
        if (waiter->Headless && !waiter->Answered) {
          waiter->Answered = true;
          waiter->Result = PlatformDefaultMessageBoxResult(waiter->Style);
        }
      }
    }
  }
  BoxAnswered.notify_all();
}

int HeadlessWaitingMessageBoxes() {
  std::lock_guard lock(BoxMutex);
  int count = 0;
  for (auto& waiter : Waiters) count += waiter->Headless;
  return count;
}

void HeadlessAnswerMessageBox(int result) {
  {
    std::lock_guard lock(BoxMutex);
    for (auto& waiter : Waiters) {
      if (waiter->Headless && !waiter->Answered) {
        waiter->Answered = true;
        waiter->Result = result;
        break;
      }
    }
  }
  BoxAnswered.notify_all();
}

void HeadlessSetMessageBoxEcho(void (*echo)(const HeadlessMessageBoxRecord&)) {
  std::lock_guard lock(BoxMutex);
  BoxEcho = echo;
}

// ---------------------------------------------------------------------------
// Status bar

bool PlatformCreateStatusBar() {
  const PlatformUiBackend* backend = CurrentBackend();
  bool created;
  if (backend && backend->createStatusBar) {
    created = backend->createStatusBar();
  } else {
    std::lock_guard lock(StatusMutex);
    created = !StatusBarFails;
  }
  std::lock_guard lock(StatusMutex);
  StatusBarExists = created;
  PaneTexts[0].clear();
  PaneTexts[1].clear();
  PaneEdges = {StatusPane0Width, StatusClientWidth};
  return created;
}

bool PlatformStatusBarExists() {
  std::lock_guard lock(StatusMutex);
  return StatusBarExists;
}

void PlatformSetStatusText(int pane, const char* text) {
  if (pane < 0 || pane > 1) return;
  std::string value = text ? text : "";
  bool exists;
  {
    std::lock_guard lock(StatusMutex);
    StatusHistory.push_back({pane, value});
    if (StatusHistory.size() > StatusHistoryLimit) StatusHistory.pop_front();
    exists = StatusBarExists;
    if (exists) PaneTexts[pane] = value;
  }
  const PlatformUiBackend* backend = CurrentBackend();
  if (exists && backend && backend->setStatusText) {
    HandToGuiThread(backend,
                    [backend, pane, value] { backend->setStatusText(pane, value.c_str()); });
  }
}

std::string PlatformStatusText(int pane) {
  if (pane < 0 || pane > 1) return {};
  std::lock_guard lock(StatusMutex);
  return PaneTexts[pane];
}

void PlatformLayoutStatusBar(int clientWidth, int) {
  std::lock_guard lock(StatusMutex);
  StatusClientWidth = clientWidth;
  PaneEdges = {StatusPane0Width, clientWidth};
}

std::vector<int> PlatformStatusBarPaneEdges() {
  std::lock_guard lock(StatusMutex);
  return PaneEdges;
}

std::vector<HeadlessStatusRecord> HeadlessStatusHistory() {
  std::lock_guard lock(StatusMutex);
  return {StatusHistory.begin(), StatusHistory.end()};
}

void HeadlessClearStatusHistory() {
  std::lock_guard lock(StatusMutex);
  StatusHistory.clear();
}

void HeadlessFailStatusBar(bool fail) {
  std::lock_guard lock(StatusMutex);
  StatusBarFails = fail;
}

// ---------------------------------------------------------------------------
// Debug output list

void PlatformDebugListSetOpen(bool open) {
  std::lock_guard lock(ListMutex);
  ListOpen = open;
}

bool PlatformDebugListIsOpen() {
  std::lock_guard lock(ListMutex);
  return ListOpen;
}

void PlatformDebugListAppend(const char* line, bool select) {
  if (!line) line = "";
  size_t length = std::strlen(line);
  {
    std::lock_guard lock(ListMutex);
    if (!ListOpen) return;
    const char* stored = ListLines.Add(line, length);
    if (select) ListSelection = static_cast<int>(ListLines.Size()) - 1;
    if (ListEcho) ListEcho(stored, length + 1);
  }
  NotifyListChanged();
}

void PlatformDebugListClear() {
  {
    std::lock_guard lock(ListMutex);
    ListLines.Clear();
    ListSelection = -1;
    ++ListClearCount;
  }
  NotifyListChanged();
}

int PlatformDebugListCount() {
  std::lock_guard lock(ListMutex);
  return static_cast<int>(ListLines.Size());
}

std::vector<std::string> PlatformDebugListLines() {
  std::lock_guard lock(ListMutex);
  ListChangePending.store(false);
  std::vector<std::string> lines;
  lines.reserve(ListLines.Size());
  for (size_t i = 0; i < ListLines.Size(); ++i) lines.push_back(ListLines[i]);
  return lines;
}

void PlatformDebugListRead(int first, int maxLines, PlatformDebugListBatch& out) {
  out.Lines.clear();
  std::lock_guard lock(ListMutex);
  ListChangePending.store(false);
  out.ClearCount = ListClearCount;
  out.Count = static_cast<int>(ListLines.Size());
  out.Selection = ListSelection;
  if (first < 0) first = 0;
  for (int i = first; i < out.Count && (maxLines < 0 || i - first < maxLines); ++i) {
    out.Lines.push_back(ListLines[size_t(i)]);
  }
}

int PlatformDebugListSelection() {
  std::lock_guard lock(ListMutex);
  return ListSelection;
}

void PlatformDebugListSelect(int index) {
  {
    std::lock_guard lock(ListMutex);
    ListSelection = index >= 0 && index < static_cast<int>(ListLines.Size()) ? index : -1;
  }
  NotifyListChanged();
}

void PlatformDebugListSetEcho(void (*echo)(const char* text, size_t size)) {
  std::lock_guard lock(ListMutex);
  ListEcho = echo;
}
