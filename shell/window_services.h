// The windows the application shell drives beyond the reporting routines of the
// platform layer: the main window with its menu, the splash screen, the debug
// console window, the open-file dialog, the desktop's "open", modal dialogs and the
// message loop.
//
// The shell declares them and a front end defines them: the Qt front end installs its
// routines with InstallWindowServices; without one the headless behaviour below is
// used, which records what was asked and answers from a script.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/platform.h"
#include "resources/resource_types.h"

struct Dialog;

struct MainWindowEvents {
  void (*Command)(int id);
  void (*KeyDown)();  // after the key went into the keyboard device
  void (*KeyUp)();
  void (*CloseRequest)();
  void (*Resized)(int clientWidth, int clientHeight);
  void (*FileDropped)(const char* path);  // a file dropped onto the window
};

// How the frame fills the picture area.
enum class PictureScaling { FitWindow, IntegerScale, OriginalSize };
struct PictureOptions {
  PictureScaling Scaling = PictureScaling::FitWindow;
  bool Smooth = true;
  bool FullScreen = false;
};

// The main window's place on the screen, as kept in the settings file. X and Y are
// those of the outer frame; the size is that of the picture area.
struct WindowPlacement {
  bool HasPosition = false;
  int X = 0, Y = 0;
  int ClientWidth = 0, ClientHeight = 0;
  bool Maximized = false;
};

struct MainWindowRequest {
  const char* Title;
  int ClientWidth, ClientHeight;  // the picture area
  int IconResource;
  const MenuEntry* Menu;
  int MenuCount;
  MainWindowEvents Events;
  WindowPlacement Placement;  // without a position the window is placed on screen
  PictureOptions Picture;
};

struct FileFilter {
  const char* Name;
  const char* Pattern;
};

struct OpenFileRequest {
  std::string Title;
  std::vector<FileFilter> Filters;
  std::string InitialFolder;
};

// Every member may be null: the headless behaviour is used for it.
struct WindowServices {
  bool (*RegisterWindowClass)();
  // Creates the main window hidden, placed at (0, 0); null when it cannot be created.
  PlatformWindow (*CreateMainWindow)(const MainWindowRequest& request);
  void (*ShowMainWindow)(PlatformWindow window);
  void (*SetCaption)(PlatformWindow window, const char* caption);
  void (*SetMenuItemState)(PlatformWindow window, int id, bool checked, bool enabled);
  bool (*ShowSplash)(int bitmapResource);
  void (*CloseSplash)();
  // Modeless, owned by the main window; `closedByUser` is called when the user closes
  // it from its own window.
  bool (*CreateDebugConsole)(PlatformWindow owner, void (*closedByUser)());
  void (*ShowDebugConsole)();
  void (*DestroyDebugConsole)();
  // The serial console window (modeless, made on first use), brought to the front.
  void (*ShowSerialConsole)();
  // Files that must exist; false when cancelled, otherwise `path` is the choice.
  bool (*ChooseFile)(PlatformWindow owner, const OpenFileRequest& request, std::string& path);
  // Opens a document with the desktop's handler for it (never a command line).
  bool (*OpenDocument)(const char* path);
  // Shows the dialog modally until it has ended.
  void (*RunDialog)(PlatformWindow owner, Dialog& dialog);
  void (*PostQuit)(int code);
  int (*RunMessageLoop)();
  void (*SetPictureOptions)(PlatformWindow window, const PictureOptions& options);
  // The window's normal (not maximised, not full-screen) place; false when unknown.
  bool (*GetWindowPlacement)(PlatformWindow window, WindowPlacement& placement);
};
// InstallWindowServices and InstalledWindowServices: platform/host.h.

// ---------------------------------------------------------------------------
// The shell's calls (headless unless a front end is installed)

bool RegisterMainWindowClass();
PlatformWindow CreateMainWindowObject(const MainWindowRequest& request);
void ShowMainWindowObject(PlatformWindow window);
void SetMainWindowCaption(PlatformWindow window, const char* caption);
void SetMenuItemState(PlatformWindow window, int id, bool checked, bool enabled);
bool ShowSplashScreen(int bitmapResource);
void CloseSplashScreen();
bool CreateDebugConsoleWindow(PlatformWindow owner, void (*closedByUser)());
void ShowDebugConsoleWindow();
void DestroyDebugConsoleWindow();
void ShowSerialConsoleWindow();
bool ChooseFileToOpen(PlatformWindow owner, const OpenFileRequest& request, std::string& path);
bool OpenDocument(const char* path);
void RunDialogWindow(PlatformWindow owner, Dialog& dialog);
void PostQuitRequest(int code);
int RunMessageLoop();
void SetPictureOptions(PlatformWindow window, const PictureOptions& options);
bool GetWindowPlacement(PlatformWindow window, WindowPlacement& placement);

// ---------------------------------------------------------------------------
// Headless records and scripts

struct HeadlessWindowsRecord {
  // What happened, in order: "register class", "splash", "create main window",
  // "show main window", "close splash", "create console", "show console",
  // "destroy console", "show serial console", "quit" ...
  std::vector<std::string> Events;
  std::string Title;
  std::string Caption;
  int ClientWidth = 0, ClientHeight = 0;
  bool QuitPosted = false;
  int QuitCode = 0;
  std::vector<OpenFileRequest> FileRequests;
  std::vector<std::string> OpenedDocuments;
  std::vector<int> DialogsRun;  // resource numbers
  WindowPlacement Placement;    // as created, then as set by HeadlessSetWindowPlacement
  PictureOptions Picture;       // as created, then as last set
};
const HeadlessWindowsRecord& HeadlessWindows();
// Forgets the records, scripts and failures.
void ResetHeadlessWindows();
void HeadlessFailWindowClass(bool fail);
void HeadlessFailMainWindow(bool fail);
// Answers of the next open-file dialogs, in order. Without a script the dialog is
// cancelled.
struct HeadlessFileAnswer {
  bool Chosen;
  std::string Path;
};
void HeadlessScriptChooseFile(const std::vector<HeadlessFileAnswer>& answers);
// What the user does in the next modal dialogs, in order; a dialog the script leaves
// open is cancelled. Without a script the dialog is cancelled.
void HeadlessScriptDialogs(const std::vector<std::function<void(Dialog&)>>& scripts);
// Where the headless window is now (what GetWindowPlacement reports).
void HeadlessSetWindowPlacement(const WindowPlacement& placement);
// The main window's events, so that a test can act as the user.
const MainWindowEvents& HeadlessMainWindowEvents();
