// The window services: the installed front end's routines, or the headless
// behaviour that records and answers from scripts.
#include "shell/window_services.h"

#include <atomic>
#include <deque>

#include "platform/host.h"
#include "shell/dialog.h"

namespace {

std::atomic<const WindowServices*> Services{nullptr};

const WindowServices* Current() { return Services.load(std::memory_order_acquire); }

HeadlessWindowsRecord Record;
bool FailClass = false;
bool FailWindow = false;
std::deque<HeadlessFileAnswer> FileAnswers;
std::deque<std::function<void(Dialog&)>> DialogScripts;
MainWindowEvents Events = {};
// What the headless main window handle points at.
char HeadlessWindowObject;

}  // namespace

void InstallWindowServices(const WindowServices* services) {
  // Copies are kept for good, as a call under way may still use the old table.
  Services.store(services ? new WindowServices(*services) : nullptr, std::memory_order_release);
}

const WindowServices* InstalledWindowServices() { return Current(); }

bool RegisterMainWindowClass() {
  if (const WindowServices* s = Current(); s && s->RegisterWindowClass)
    return s->RegisterWindowClass();
  Record.Events.push_back("register class");
  return !FailClass;
}

PlatformWindow CreateMainWindowObject(const MainWindowRequest& request) {
  if (const WindowServices* s = Current(); s && s->CreateMainWindow)
    return s->CreateMainWindow(request);
  Record.Events.push_back("create main window");
  if (FailWindow) return nullptr;
  Record.Title = request.Title ? request.Title : "";
  Record.Caption = Record.Title;
  Record.ClientWidth = request.ClientWidth;
  Record.ClientHeight = request.ClientHeight;
  Record.Placement = request.Placement;
  Record.Picture = request.Picture;
  Events = request.Events;
  return reinterpret_cast<PlatformWindow>(&HeadlessWindowObject);
}

void ShowMainWindowObject(PlatformWindow window) {
  if (const WindowServices* s = Current(); s && s->ShowMainWindow) return s->ShowMainWindow(window);
  Record.Events.push_back("show main window");
}

void SetMainWindowCaption(PlatformWindow window, const char* caption) {
  if (const WindowServices* s = Current(); s && s->SetCaption)
    return s->SetCaption(window, caption);
  Record.Caption = caption ? caption : "";
}

void SetMenuItemState(PlatformWindow window, int id, bool checked, bool enabled) {
  if (const WindowServices* s = Current(); s && s->SetMenuItemState)
    s->SetMenuItemState(window, id, checked, enabled);
}

bool ShowSplashScreen(int bitmapResource) {
  if (const WindowServices* s = Current(); s && s->ShowSplash) return s->ShowSplash(bitmapResource);
  Record.Events.push_back("splash");
  return true;
}

void CloseSplashScreen() {
  if (const WindowServices* s = Current(); s && s->CloseSplash) return s->CloseSplash();
  Record.Events.push_back("close splash");
}

bool CreateDebugConsoleWindow(PlatformWindow owner, void (*closedByUser)()) {
  if (const WindowServices* s = Current(); s && s->CreateDebugConsole)
    return s->CreateDebugConsole(owner, closedByUser);
  Record.Events.push_back("create console");
  return true;
}

void ShowDebugConsoleWindow() {
  if (const WindowServices* s = Current(); s && s->ShowDebugConsole) return s->ShowDebugConsole();
  Record.Events.push_back("show console");
}

void ShowSerialConsoleWindow() {
  if (const WindowServices* s = Current(); s && s->ShowSerialConsole) return s->ShowSerialConsole();
  Record.Events.push_back("show serial console");
}

void DestroyDebugConsoleWindow() {
  if (const WindowServices* s = Current(); s && s->DestroyDebugConsole)
    return s->DestroyDebugConsole();
  Record.Events.push_back("destroy console");
}

bool ChooseFileToOpen(PlatformWindow owner, const OpenFileRequest& request, std::string& path) {
  if (const WindowServices* s = Current(); s && s->ChooseFile)
    return s->ChooseFile(owner, request, path);
  Record.FileRequests.push_back(request);
  if (FileAnswers.empty()) return false;
  HeadlessFileAnswer answer = FileAnswers.front();
  FileAnswers.pop_front();
  if (answer.Chosen) path = answer.Path;
  return answer.Chosen;
}

bool OpenDocument(const char* path) {
  if (const WindowServices* s = Current(); s && s->OpenDocument) return s->OpenDocument(path);
  Record.OpenedDocuments.push_back(path ? path : "");
  return true;
}

void RunDialogWindow(PlatformWindow owner, Dialog& dialog) {
  if (const WindowServices* s = Current(); s && s->RunDialog) return s->RunDialog(owner, dialog);
  Record.DialogsRun.push_back(dialog.Template ? dialog.Template->Resource : 0);
  if (DialogScripts.empty()) return;
  std::function<void(Dialog&)> script = std::move(DialogScripts.front());
  DialogScripts.pop_front();
  if (script) script(dialog);
}

void PostQuitRequest(int code) {
  if (const WindowServices* s = Current(); s && s->PostQuit) return s->PostQuit(code);
  Record.Events.push_back("quit");
  if (!Record.QuitPosted) Record.QuitCode = code;
  Record.QuitPosted = true;
}

int RunMessageLoop() {
  if (const WindowServices* s = Current(); s && s->RunMessageLoop) return s->RunMessageLoop();
  // Headless there are no messages: the loop ends with the quit request, if any.
  return Record.QuitPosted ? Record.QuitCode : 0;
}

void SetPictureOptions(PlatformWindow window, const PictureOptions& options) {
  if (const WindowServices* s = Current(); s && s->SetPictureOptions)
    return s->SetPictureOptions(window, options);
  Record.Picture = options;
}

bool GetWindowPlacement(PlatformWindow window, WindowPlacement& placement) {
  if (const WindowServices* s = Current(); s && s->GetWindowPlacement)
    return s->GetWindowPlacement(window, placement);
  placement = Record.Placement;
  return window != nullptr;
}

const HeadlessWindowsRecord& HeadlessWindows() { return Record; }

void HeadlessSetWindowPlacement(const WindowPlacement& placement) { Record.Placement = placement; }

void ResetHeadlessWindows() {
  Record = HeadlessWindowsRecord{};
  FailClass = false;
  FailWindow = false;
  FileAnswers.clear();
  DialogScripts.clear();
  Events = {};
}

void HeadlessFailWindowClass(bool fail) { FailClass = fail; }

void HeadlessFailMainWindow(bool fail) { FailWindow = fail; }

void HeadlessScriptChooseFile(const std::vector<HeadlessFileAnswer>& answers) {
  FileAnswers.assign(answers.begin(), answers.end());
}

void HeadlessScriptDialogs(const std::vector<std::function<void(Dialog&)>>& scripts) {
  DialogScripts.assign(scripts.begin(), scripts.end());
}

const MainWindowEvents& HeadlessMainWindowEvents() { return Events; }
