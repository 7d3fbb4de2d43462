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
std::atomic<std::thread::id> s_guiThread{std::this_thread::get_id()};

// Installed backends are copied and never freed, so a call already under way on
// another thread keeps a valid table while a new one is installed.
std::atomic<const PlatformUiBackend*> s_backend{nullptr};

const PlatformUiBackend* CurrentBackend() { return s_backend.load(std::memory_order_acquire); }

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

std::mutex s_boxMutex;
std::condition_variable s_boxAnswered;
bool s_workerDialogsRefused = false;
bool s_boxesWait = false;
std::deque<int> s_scriptedAnswers;
std::deque<std::shared_ptr<BoxWaiter>> s_waiters;
// The newest boxes; a run that keeps showing boxes (kestrova-run answering them all)
// must not grow without end.
std::deque<HeadlessMessageBoxRecord> s_boxRecords;
uint64_t s_boxesShown = 0;  // since the last clear
void (*s_boxEcho)(const HeadlessMessageBoxRecord&) = nullptr;

void RemoveWaiter(const std::shared_ptr<BoxWaiter>& waiter) {
  for (auto it = s_waiters.begin(); it != s_waiters.end(); ++it) {
    if (*it == waiter) {
      s_waiters.erase(it);
      return;
    }
  }
}

// Called with s_boxMutex held; waits until the box is answered or worker dialogs
// are refused, and returns the answer.
int WaitForAnswer(std::unique_lock<std::mutex>& lock, const std::shared_ptr<BoxWaiter>& waiter) {
  s_boxAnswered.wait(lock, [&] { return waiter->Answered || s_workerDialogsRefused; });
  RemoveWaiter(waiter);
  waiter->Abandoned = true;
  return waiter->Answered ? waiter->Result : PlatformDefaultMessageBoxResult(waiter->Style);
}

int HeadlessMessageBox(bool onGuiThread, unsigned style) {
  std::unique_lock lock(s_boxMutex);
  if (!s_scriptedAnswers.empty()) {
    int answer = s_scriptedAnswers.front();
    s_scriptedAnswers.pop_front();
    return answer;
  }
  if (onGuiThread || !s_boxesWait || s_workerDialogsRefused)
    return PlatformDefaultMessageBoxResult(style);
  auto waiter = std::make_shared<BoxWaiter>();
  waiter->Style = style;
  s_waiters.push_back(waiter);
  return WaitForAnswer(lock, waiter);
}

// A worker's box shown by the backend on the GUI thread while the worker waits on
// s_boxMutex, so that refusing worker dialogs can release it.
int WorkerBackendMessageBox(const PlatformUiBackend* backend, const char* caption, const char* text,
                            unsigned style) {
  if (!backend->postToGuiThread) {
    {
      std::lock_guard lock(s_boxMutex);
      if (s_workerDialogsRefused) return PlatformDefaultMessageBoxResult(style);
    }
    return backend->messageBox(caption, text, style);
  }
  auto waiter = std::make_shared<BoxWaiter>();
  waiter->Headless = false;
  waiter->Caption = caption;
  waiter->Text = text;
  waiter->Style = style;
  {
    std::lock_guard lock(s_boxMutex);
    if (s_workerDialogsRefused) return PlatformDefaultMessageBoxResult(style);
    s_waiters.push_back(waiter);
  }
  auto* posted = new std::shared_ptr<BoxWaiter>(waiter);
  backend->postToGuiThread(
      [](void* context) {
        auto* request = static_cast<std::shared_ptr<BoxWaiter>*>(context);
        BoxWaiter& box = **request;
        bool show;
        {
          std::lock_guard lock(s_boxMutex);
          show = !box.Abandoned && !box.Answered;
        }
        const PlatformUiBackend* current = CurrentBackend();
        if (show && current && current->messageBox) {
          int result = current->messageBox(box.Caption.c_str(), box.Text.c_str(), box.Style);
          std::lock_guard lock(s_boxMutex);
          if (!box.Answered) {
            box.Answered = true;
            box.Result = result;
          }
        }
        s_boxAnswered.notify_all();
        delete request;
      },
      posted);
  std::unique_lock lock(s_boxMutex);
  return WaitForAnswer(lock, waiter);
}

// ---------------------------------------------------------------------------
// Status bar

// History entries kept; the oldest are dropped beyond this so that a long run of
// frame-rate texts cannot grow without end.
constexpr size_t kStatusHistoryLimit = 100000;

std::mutex s_statusMutex;
bool s_statusBarExists = false;
bool s_statusBarFails = false;
std::string s_paneTexts[2];
int s_statusClientWidth = 640;
std::vector<int> s_paneEdges{StatusPane0Width, 640};
std::deque<HeadlessStatusRecord> s_statusHistory;

// ---------------------------------------------------------------------------
// Debug output list

// Copies a line; the usual short one with a few overlapping stores instead of a call.
inline void CopyText(char* to, const char* from, size_t n) {
  if (n >= 16 && n <= 64) {
    for (size_t i = 0; i + 16 < n; i += 16) std::memcpy(to + i, from + i, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8 && n < 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n < 8) {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  } else {
    std::memcpy(to, from, n);
  }
}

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
      Large.push_back(std::make_unique_for_overwrite<char[]>(need));
      at = Large.back().get();
    } else {
      if (Blocks.empty() || BlockSize - Used < need) [[unlikely]] {
        if (!Blocks.empty()) ++Block;
        // Every byte of a block is written before it is read.
        if (Block == Blocks.size()) Blocks.push_back(std::make_unique_for_overwrite<char[]>(BlockSize));
        Used = 0;
      }
      at = Blocks[Block].get() + Used;
      Used += need;
    }
    CopyText(at, text, length);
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

// A lock that costs one atomic exchange each way when no other thread wants it (the
// usual flood of lines from one thread); a waiter sleeps on the state.
struct ListLock {
  std::atomic<int> State{0};  // 0 free, 1 held, 2 held and waited for
  void lock() {
    int expected = 0;
    if (State.compare_exchange_strong(expected, 1, std::memory_order_acquire)) [[likely]]
      return;
    while (State.exchange(2, std::memory_order_acquire) != 0) State.wait(2, std::memory_order_relaxed);
  }
  void unlock() {
    if (State.exchange(0, std::memory_order_release) == 2) [[unlikely]]
      State.notify_one();
  }
};

ListLock s_listMutex;
DebugLineStore s_listLines;
int s_listSelection = -1;
bool s_listOpen = true;
uint64_t s_listClearCount = 0;
void (*s_listEcho)(const char* text, size_t size) = nullptr;
// Set when the list changed and the view has not read it since; the view is told
// once per batch instead of once per line.
std::atomic<bool> s_listChangePending{false};

// Called after the change, its lock released: a view that read the list since cleared
// the mark under the lock before, so a mark still set means the view has yet to read.
void NotifyListChanged() {
  if (s_listChangePending.load(std::memory_order_relaxed)) return;
  if (s_listChangePending.exchange(true, std::memory_order_acq_rel)) return;
  const PlatformUiBackend* backend = CurrentBackend();
  if (backend && backend->debugListChanged) backend->debugListChanged();
}

}  // namespace

// ---------------------------------------------------------------------------
// GUI thread and backend

void PlatformMarkGuiThread() { s_guiThread.store(std::this_thread::get_id()); }

bool PlatformOnGuiThread() { return s_guiThread.load() == std::this_thread::get_id(); }

void PlatformInstallUiBackend(const PlatformUiBackend* backend) {
  static std::mutex installMutex;
  // Never destroyed, so that no call under way or made during exit finds a freed table.
  static std::deque<PlatformUiBackend>& installed = *new std::deque<PlatformUiBackend>;
  const PlatformUiBackend* copy = nullptr;
  if (backend) {
    std::lock_guard lock(installMutex);
    copy = &installed.emplace_back(*backend);
  }
  s_backend.store(copy, std::memory_order_release);
  s_listChangePending.store(false);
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
    std::lock_guard lock(s_boxMutex);
    s_boxRecords.push_back(record);
    if (s_boxRecords.size() > HeadlessMessageBoxRecordLimit) s_boxRecords.pop_front();
    ++s_boxesShown;
    echo = s_boxEcho;
  }
  if (echo) echo(record);
  return result;
}

void PlatformRefuseWorkerDialogs(bool refuse) {
  {
    std::lock_guard lock(s_boxMutex);
    s_workerDialogsRefused = refuse;
    if (refuse) {
      for (auto& waiter : s_waiters) {
        waiter->Abandoned = true;
        if (!waiter->Answered) {
          waiter->Answered = true;
          waiter->Result = PlatformDefaultMessageBoxResult(waiter->Style);
        }
      }
    }
  }
  if (refuse) s_boxAnswered.notify_all();
}

void HeadlessScriptMessageBoxAnswers(const std::vector<int>& answers) {
  std::lock_guard lock(s_boxMutex);
  s_scriptedAnswers.assign(answers.begin(), answers.end());
}

std::vector<HeadlessMessageBoxRecord> HeadlessMessageBoxes() {
  std::lock_guard lock(s_boxMutex);
  return {s_boxRecords.begin(), s_boxRecords.end()};
}

uint64_t HeadlessMessageBoxCount() {
  std::lock_guard lock(s_boxMutex);
  return s_boxesShown;
}

void HeadlessClearMessageBoxes() {
  std::lock_guard lock(s_boxMutex);
  s_boxRecords.clear();
  s_boxesShown = 0;
}

void HeadlessSetMessageBoxesWait(bool wait) {
  {
    std::lock_guard lock(s_boxMutex);
    s_boxesWait = wait;
    if (!wait) {
      for (auto& waiter : s_waiters) {
        if (waiter->Headless && !waiter->Answered) {
          waiter->Answered = true;
          waiter->Result = PlatformDefaultMessageBoxResult(waiter->Style);
        }
      }
    }
  }
  s_boxAnswered.notify_all();
}

int HeadlessWaitingMessageBoxes() {
  std::lock_guard lock(s_boxMutex);
  int count = 0;
  for (auto& waiter : s_waiters) count += waiter->Headless;
  return count;
}

void HeadlessAnswerMessageBox(int result) {
  {
    std::lock_guard lock(s_boxMutex);
    for (auto& waiter : s_waiters) {
      if (waiter->Headless && !waiter->Answered) {
        waiter->Answered = true;
        waiter->Result = result;
        break;
      }
    }
  }
  s_boxAnswered.notify_all();
}

void HeadlessSetMessageBoxEcho(void (*echo)(const HeadlessMessageBoxRecord&)) {
  std::lock_guard lock(s_boxMutex);
  s_boxEcho = echo;
}

// ---------------------------------------------------------------------------
// Status bar

bool PlatformCreateStatusBar() {
  const PlatformUiBackend* backend = CurrentBackend();
  bool created;
  if (backend && backend->createStatusBar) {
    created = backend->createStatusBar();
  } else {
    std::lock_guard lock(s_statusMutex);
    created = !s_statusBarFails;
  }
  std::lock_guard lock(s_statusMutex);
  s_statusBarExists = created;
  s_paneTexts[0].clear();
  s_paneTexts[1].clear();
  s_paneEdges = {StatusPane0Width, s_statusClientWidth};
  return created;
}

bool PlatformStatusBarExists() {
  std::lock_guard lock(s_statusMutex);
  return s_statusBarExists;
}

void PlatformSetStatusText(int pane, const char* text) {
  if (pane < 0 || pane > 1) return;
  std::string value = text ? text : "";
  bool exists;
  {
    std::lock_guard lock(s_statusMutex);
    s_statusHistory.push_back({pane, value});
    if (s_statusHistory.size() > kStatusHistoryLimit) s_statusHistory.pop_front();
    exists = s_statusBarExists;
    if (exists) s_paneTexts[pane] = value;
  }
  const PlatformUiBackend* backend = CurrentBackend();
  if (exists && backend && backend->setStatusText) {
    HandToGuiThread(backend,
                    [backend, pane, value] { backend->setStatusText(pane, value.c_str()); });
  }
}

std::string PlatformStatusText(int pane) {
  if (pane < 0 || pane > 1) return {};
  std::lock_guard lock(s_statusMutex);
  return s_paneTexts[pane];
}

void PlatformLayoutStatusBar(int clientWidth, int) {
  std::lock_guard lock(s_statusMutex);
  s_statusClientWidth = clientWidth;
  s_paneEdges = {StatusPane0Width, clientWidth};
}

std::vector<int> PlatformStatusBarPaneEdges() {
  std::lock_guard lock(s_statusMutex);
  return s_paneEdges;
}

std::vector<HeadlessStatusRecord> HeadlessStatusHistory() {
  std::lock_guard lock(s_statusMutex);
  return {s_statusHistory.begin(), s_statusHistory.end()};
}

void HeadlessClearStatusHistory() {
  std::lock_guard lock(s_statusMutex);
  s_statusHistory.clear();
}

void HeadlessFailStatusBar(bool fail) {
  std::lock_guard lock(s_statusMutex);
  s_statusBarFails = fail;
}

// ---------------------------------------------------------------------------
// Debug output list

void PlatformDebugListSetOpen(bool open) {
  std::lock_guard lock(s_listMutex);
  s_listOpen = open;
}

bool PlatformDebugListIsOpen() {
  std::lock_guard lock(s_listMutex);
  return s_listOpen;
}

void PlatformDebugListAppend(const char* line, bool select) {
  if (!line) line = "";
  PlatformDebugListAppendText(line, std::strlen(line), select);
}

namespace {

// Called with the list's lock held.
void AppendLine(const char* line, size_t length, bool select) {
  const char* stored = s_listLines.Add(line, length);
  if (select) s_listSelection = static_cast<int>(s_listLines.Size()) - 1;
  if (s_listEcho) s_listEcho(stored, length + 1);
}

void ClearLines() {
  s_listLines.Clear();
  s_listSelection = -1;
  ++s_listClearCount;
}

// Set by the calls made under PlatformDebugListLock, for the notice at the unlock.
bool s_listChangedWhileLocked = false;

}  // namespace

void PlatformDebugListAppendText(const char* line, size_t length, bool select) {
  {
    std::lock_guard lock(s_listMutex);
    if (!s_listOpen) return;
    AppendLine(line, length, select);
  }
  NotifyListChanged();
}

void PlatformDebugListClear() {
  {
    std::lock_guard lock(s_listMutex);
    ClearLines();
  }
  NotifyListChanged();
}

void PlatformDebugListLock() { s_listMutex.lock(); }

void PlatformDebugListUnlock() {
  bool changed = s_listChangedWhileLocked;
  s_listChangedWhileLocked = false;
  s_listMutex.unlock();
  if (changed) NotifyListChanged();
}

void PlatformDebugListAppendLocked(const char* line, size_t length, bool select) {
  if (!s_listOpen) return;
  AppendLine(line, length, select);
  s_listChangedWhileLocked = true;
}

void PlatformDebugListClearLocked() {
  ClearLines();
  s_listChangedWhileLocked = true;
}

size_t PlatformDebugListJoinLocked(std::string& text) {
  s_listChangePending.store(false);
  size_t size = text.size();
  for (const auto& line : s_listLines.Lines) size += line.Length + 1;
  text.reserve(size);
  // Each stored line is followed by its "\n".
  for (const auto& line : s_listLines.Lines) text.append(line.Text, line.Length + 1);
  return s_listLines.Size();
}

int PlatformDebugListCount() {
  std::lock_guard lock(s_listMutex);
  return static_cast<int>(s_listLines.Size());
}

std::vector<std::string> PlatformDebugListLines() {
  std::lock_guard lock(s_listMutex);
  s_listChangePending.store(false);
  std::vector<std::string> lines;
  lines.reserve(s_listLines.Size());
  for (size_t i = 0; i < s_listLines.Size(); ++i) lines.push_back(s_listLines[i]);
  return lines;
}

void PlatformDebugListRead(int first, int maxLines, PlatformDebugListBatch& out) {
  out.Lines.clear();
  std::lock_guard lock(s_listMutex);
  s_listChangePending.store(false);
  out.ClearCount = s_listClearCount;
  out.Count = static_cast<int>(s_listLines.Size());
  out.Selection = s_listSelection;
  if (first < 0) first = 0;
  for (int i = first; i < out.Count && (maxLines < 0 || i - first < maxLines); ++i) {
    out.Lines.push_back(s_listLines[size_t(i)]);
  }
}

int PlatformDebugListSelection() {
  std::lock_guard lock(s_listMutex);
  return s_listSelection;
}

void PlatformDebugListSelect(int index) {
  {
    std::lock_guard lock(s_listMutex);
    s_listSelection = index >= 0 && index < static_cast<int>(s_listLines.Size()) ? index : -1;
  }
  NotifyListChanged();
}

void PlatformDebugListSetEcho(void (*echo)(const char* text, size_t size)) {
  std::lock_guard lock(s_listMutex);
  s_listEcho = echo;
}
