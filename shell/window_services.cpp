// The window services: the installed front end's routines, or the headless
// behaviour that records and answers from scripts.
#include "shell/window_services.h"

#include <atomic>
#include <deque>

#include "platform/host.h"
#include "shell/dialog.h"

namespace {

// Null means headless. The release store paired with the acquire load ensures that a thread seeing
// a new table also sees its members filled in.
std::atomic<const WindowServices*> s_services{nullptr};

const WindowServices* Current() { return s_services.load(std::memory_order_acquire); }

HeadlessWindowsRecord s_record;
bool s_failClass = false;
bool s_failWindow = false;
std::deque<HeadlessFileAnswer> s_fileAnswers;
std::deque<std::function<void(Dialog&)>> s_dialogScripts;
MainWindowEvents s_events = {};
// What the headless main window handle points at.
char s_headlessWindowObject;

}  // namespace

// The table is copied, so the caller's may be a temporary. Passing null returns to the headless
// behaviour.
void InstallWindowServices(const WindowServices* services) {
  // Copies are kept for good, as a call under way may still use the old table.
  s_services.store(services ? new WindowServices(*services) : nullptr, std::memory_order_release);
}

const WindowServices* InstalledWindowServices() { return Current(); }

bool RegisterMainWindowClass() {
  // The pattern of the calls below: load the table once, so that the test and the call use the
  // same one, and take the headless path if the table or this member is null.
  if (const WindowServices* s = Current(); s && s->RegisterWindowClass)
    return s->RegisterWindowClass();
  s_record.Events.push_back("register class");
  return !s_failClass;
}

PlatformWindow CreateMainWindowObject(const MainWindowRequest& request) {
  if (const WindowServices* s = Current(); s && s->CreateMainWindow)
    return s->CreateMainWindow(request);
  // Recorded before the failure test, so a refused creation still appears in the events while
  // title, size and handlers keep their former values.
  s_record.Events.push_back("create main window");
  if (s_failWindow) return nullptr;
  s_record.Title = request.Title ? request.Title : "";
  s_record.Caption = s_record.Title;
  s_record.ClientWidth = request.ClientWidth;
  s_record.ClientHeight = request.ClientHeight;
  s_record.Placement = request.Placement;
  s_record.Picture = request.Picture;
  s_events = request.Events;
  // An address that is merely non-null, so callers see success; there is no window behind it to
  // read.
  return reinterpret_cast<PlatformWindow>(&s_headlessWindowObject);
}

void ShowMainWindowObject(PlatformWindow window) {
  if (const WindowServices* s = Current(); s && s->ShowMainWindow) return s->ShowMainWindow(window);
  s_record.Events.push_back("show main window");
}

void SetMainWindowCaption(PlatformWindow window, const char* caption) {
  if (const WindowServices* s = Current(); s && s->SetCaption)
    return s->SetCaption(window, caption);
  s_record.Caption = caption ? caption : "";
}

// Without a front end the state is dropped: unlike its neighbours, this call leaves no record.
void SetMenuItemState(PlatformWindow window, int id, bool checked, bool enabled) {
  if (const WindowServices* s = Current(); s && s->SetMenuItemState)
    s->SetMenuItemState(window, id, checked, enabled);
}

bool ShowSplashScreen(int bitmapResource) {
  if (const WindowServices* s = Current(); s && s->ShowSplash) return s->ShowSplash(bitmapResource);
  s_record.Events.push_back("splash");
  return true;
}

void CloseSplashScreen() {
  if (const WindowServices* s = Current(); s && s->CloseSplash) return s->CloseSplash();
  s_record.Events.push_back("close splash");
}

// Headless, closedByUser is neither kept nor called.
bool CreateDebugConsoleWindow(PlatformWindow owner, void (*closedByUser)()) {
  if (const WindowServices* s = Current(); s && s->CreateDebugConsole)
    return s->CreateDebugConsole(owner, closedByUser);
  s_record.Events.push_back("create console");
  return true;
}

void ShowDebugConsoleWindow() {
  if (const WindowServices* s = Current(); s && s->ShowDebugConsole) return s->ShowDebugConsole();
  s_record.Events.push_back("show console");
}

void ShowSerialConsoleWindow() {
  if (const WindowServices* s = Current(); s && s->ShowSerialConsole) return s->ShowSerialConsole();
  s_record.Events.push_back("show serial console");
}

void DestroyDebugConsoleWindow() {
  if (const WindowServices* s = Current(); s && s->DestroyDebugConsole)
    return s->DestroyDebugConsole();
  s_record.Events.push_back("destroy console");
}

// The request is recorded even when no answer is waiting. With the answers {true, "a.iso"} and
// {false, ""}, the first call sets the path and returns true; the second and later ones return
// false and leave the path alone.
bool ChooseFileToOpen(PlatformWindow owner, const OpenFileRequest& request, std::string& path) {
  if (const WindowServices* s = Current(); s && s->ChooseFile)
    return s->ChooseFile(owner, request, path);
  s_record.FileRequests.push_back(request);
  if (s_fileAnswers.empty()) return false;
  HeadlessFileAnswer answer = s_fileAnswers.front();
  s_fileAnswers.pop_front();
  if (answer.Chosen) path = answer.Path;
  return answer.Chosen;
}

bool OpenDocument(const char* path) {
  if (const WindowServices* s = Current(); s && s->OpenDocument) return s->OpenDocument(path);
  s_record.OpenedDocuments.push_back(path ? path : "");
  return true;
}

void RunDialogWindow(PlatformWindow owner, Dialog& dialog) {
  if (const WindowServices* s = Current(); s && s->RunDialog) return s->RunDialog(owner, dialog);
  s_record.DialogsRun.push_back(dialog.Template ? dialog.Template->Resource : 0);
  if (s_dialogScripts.empty()) return;
  // Taken off the queue before it runs, so a script that opens another dialog gets the next script
  // and not itself again.
  std::function<void(Dialog&)> script = std::move(s_dialogScripts.front());
  s_dialogScripts.pop_front();
  if (script) script(dialog);
}

void PostQuitRequest(int code) {
  if (const WindowServices* s = Current(); s && s->PostQuit) return s->PostQuit(code);
  s_record.Events.push_back("quit");
  // The first code wins: after a start-up failure posts 1, a later quit with 0 leaves the result
  // at 1.
  if (!s_record.QuitPosted) s_record.QuitCode = code;
  s_record.QuitPosted = true;
}

// Headless it returns at once, even with no quit posted, and then gives 0.
int RunMessageLoop() {
  if (const WindowServices* s = Current(); s && s->RunMessageLoop) return s->RunMessageLoop();
  // Headless there are no messages: the loop ends with the quit request, if any.
  return s_record.QuitPosted ? s_record.QuitCode : 0;
}

void SetPictureOptions(PlatformWindow window, const PictureOptions& options) {
  if (const WindowServices* s = Current(); s && s->SetPictureOptions)
    return s->SetPictureOptions(window, options);
  s_record.Picture = options;
}

bool GetWindowPlacement(PlatformWindow window, WindowPlacement& placement) {
  if (const WindowServices* s = Current(); s && s->GetWindowPlacement)
    return s->GetWindowPlacement(window, placement);
  // Filled in even for a null window, so go by the result and not by the contents.
  placement = s_record.Placement;
  return window != nullptr;
}

// A reference to the live record: later calls change what it shows, and a reset clears it.
const HeadlessWindowsRecord& HeadlessWindows() { return s_record; }

void HeadlessSetWindowPlacement(const WindowPlacement& placement) {
  s_record.Placement = placement;
}

// An installed front end table is not touched; only the headless state goes back to its beginning.
void ResetHeadlessWindows() {
  s_record = HeadlessWindowsRecord{};
  s_failClass = false;
  s_failWindow = false;
  s_fileAnswers.clear();
  s_dialogScripts.clear();
  s_events = {};
}

void HeadlessFailWindowClass(bool fail) { s_failClass = fail; }

void HeadlessFailMainWindow(bool fail) { s_failWindow = fail; }

// Replaces answers still waiting instead of adding to them.
void HeadlessScriptChooseFile(const std::vector<HeadlessFileAnswer>& answers) {
  s_fileAnswers.assign(answers.begin(), answers.end());
}

// Scripts left over from an earlier call are discarded here too.
void HeadlessScriptDialogs(const std::vector<std::function<void(Dialog&)>>& scripts) {
  s_dialogScripts.assign(scripts.begin(), scripts.end());
}

// The handlers are null until a headless main window has been created, and again after a reset.
const MainWindowEvents& HeadlessMainWindowEvents() { return s_events; }
