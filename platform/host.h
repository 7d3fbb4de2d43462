// The seam between the program and its front ends: every table and hook a front end
// (the Qt front end, kestrova-run, a test) installs at start-up, in one place. The
// layers below the front ends call only these, never the front end itself; each
// member and hook may be null, and the headless behaviour is then used.
//
// Installed into the platform layer (defined here):
//   PlatformUiBackend       message boxes, status bar, debug list changes, form
//                           dialogs, GUI-thread timers
//   PlatformSurfaceBackend  window geometry and picture changes
//   MainWindow              the window the machine presents its frames in
//   SetCaptionHook          the main window's caption, set when IP.BIN is read
// Installed into the layers above the core (their owner is named at each):
//   WindowServices          the shell's windows, dialogs and message loop
//   DebuggerWindowHooks     the Debug menu's windows
//   DebuggerHostRecord      what the debug console asks of the windows around it
//   SetDebugListListener    the Qt front end's listener for debug-list changes
// Installed into the core:
//   SerialHostEnd           the host end of the emulated serial port
#pragma once

#include "platform/display_surface.h"
#include "platform/platform.h"

// ---------------------------------------------------------------------------
// User-interface backend. Each member may be null: the headless behaviour is used.
// Members are called on the GUI thread: the platform layer posts calls made on other
// threads through `postToGuiThread` and never waits for the GUI thread, except that a
// worker's message box waits where PlatformRefuseWorkerDialogs can release it. A
// backend without `postToGuiThread` has its members called on the calling thread.

struct FormDialog;

struct PlatformUiBackend {
  // Queues `call(context)` to run on the GUI thread and returns at once.
  void (*postToGuiThread)(void (*call)(void*), void* context);
  int (*messageBox)(const char* caption, const char* text, unsigned style);
  bool (*createStatusBar)();
  void (*setStatusText)(int pane, const char* text);
  // The debug list changed (lines appended, cleared or selected); the view takes
  // the lines at its own pace. Called on any thread, must not block. Called once
  // per batch: after a call, again only once the view has read the list
  // (PlatformDebugListRead or PlatformDebugListLines).
  void (*debugListChanged)();
  // Runs the form dialog (platform/form_dialog.h) modally until it has ended.
  void (*runFormDialog)(PlatformWindow owner, FormDialog& dialog);
  // GUI-thread timer `id` is to fire `hz` times a second from now on (0: stop it); the
  // backend calls PlatformRunGuiTimer when it is due.
  void (*setGuiTimer)(int id, int hz);
};
// The table is copied; null goes back to the headless behaviour.
KESTROVA_EXPORT void PlatformInstallUiBackend(const PlatformUiBackend* backend);
KESTROVA_EXPORT const PlatformUiBackend* PlatformInstalledUiBackend();  // null: headless

// ---------------------------------------------------------------------------
// Surface backend (each member may be null: the headless behaviour is used).

struct PlatformSurfaceBackend {
  // Client area of `window` in window coordinates (left and top 0).
  PlatformRect (*clientRect)(PlatformWindow window);
  void (*clientOriginOnScreen)(PlatformWindow window, int* x, int* y);
  // Bits per pixel of the desktop.
  int (*displayBitCount)();
  // The window picture changed; called on any thread, must not block.
  void (*pictureChanged)();
};
KESTROVA_EXPORT void PlatformInstallSurfaceBackend(const PlatformSurfaceBackend* backend);

// ---------------------------------------------------------------------------
// The main window and its caption

// The main window; null when running without one (kestrova-run, tests).
extern KESTROVA_EXPORT PlatformWindow MainWindow;

// Sets the main window's caption; null while there is no main window.
extern KESTROVA_EXPORT void (*SetCaptionHook)(const char* caption);

// ---------------------------------------------------------------------------
// Tables of the layers above the core. They are declared here so that the whole seam
// reads in one file; their layouts and routines belong to the layer named.

// shell/window_services.h: the main window with its menu, the splash screen, the
// debug console window, the open-file dialog, modal dialogs and the message loop.
struct WindowServices;
// The table is copied; null goes back to the headless behaviour.
void InstallWindowServices(const WindowServices* services);
// The installed table (null: headless), so that a part can replace some members, as
// the debugger does with the console's.
const WindowServices* InstalledWindowServices();

// shell/menu_commands.cpp: the debugger windows the Debug menu opens (kestrova-debug
// sets them once the debugger provides them; unset ones only print their echo line).
struct DebuggerWindowHooks {
  void (*OpenDisassemblyWindow)();
  void (*OpenMemoryViewer)();
  void (*OpenRegisterViews)();
  void (*OpenHeaderViewer)();  // modal
  void (*OpenTranslator)();    // modal
  void (*OpenGdbServer)();     // modal: port, start and stop
  void (*StopGdbServer)();     // before the machine is freed at shutdown
  // The Emulation menu's Start and Stop as the debug console does them, so that they
  // neither resume a program gdb holds nor stop one behind its back. Null: plain ones.
  void (*StartEmulation)();
  void (*StopEmulation)();
};
extern DebuggerWindowHooks DebuggerWindows;

// debugger/console.cpp: what the console asks of the windows around it. Each member may
// be null: the request is then ignored (the headless backend has no windows).
struct DebuggerHostRecord {
  void (*OpenDisassemblyWindow)();
  void (*OpenMemoryViewer)();
  void (*OpenRegisterViews)();
  // Unchecks the Debug menu's "Debug Console..." item and destroys the console window.
  void (*CloseConsole)();
  // Destroys the console and every debugger window, then ends the message loop.
  void (*EndProgram)();
  // Asks the desktop to open "readme.txt" of the current directory.
  void (*OpenReadme)();
  // The program's shutdown sequence (ShutdownEmulator and what the shell releases with
  // it, once); null: ShutdownEmulator alone.
  void (*Shutdown)();
};
// The table is copied; null removes it.
void InstallDebuggerHost(const DebuggerHostRecord* host);

// frontend/qt/debug_output.cpp: also told, on any thread and without blocking, whenever
// the debug output list has changed (a console with a list view of its own); null for
// none.
void SetDebugListListener(void (*listener)());

// ---------------------------------------------------------------------------
// Installed into the core

// machine/serial.cpp: the host end of the emulated serial cable (kestrova-run's files
// and pseudo-terminal, the shell's serial console window). Both routines are called
// on the emulation thread, or on the thread that owns the stopped machine.
struct SerialHostEnd {
  // Takes one byte; false when the host side cannot take it now (it is offered again).
  bool (*Send)(uint8_t byte);
  // The next byte from the host; false when none is waiting.
  bool (*Receive)(uint8_t& byte);
};
// Copies the routines; null (or a null Send) means no cable: sent bytes go nowhere
// and nothing is received.
void SetSerialHostEnd(const SerialHostEnd* end);
