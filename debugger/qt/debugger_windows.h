// The debugger's Qt windows, for kestrova-debug's front end (kestrova_debugger_qt).
// Everything here runs on the GUI thread of a QApplication.
#pragma once

class QWidget;

// The main window that owns every debugger window (null: top-level windows). Also
// connects the console's core to these windows.
void SetDebuggerOwnerWindow(QWidget* mainWindow);

// Fills the shell's DebuggerWindows hooks (the Debug menu's windows) and the console's
// requests with the windows below. Call once at start-up of kestrova-debug.
void InstallDebuggerWindows();

// The debug console, created modeless and owned by `owner`, hidden until shown; its
// output list starts empty and from then on shows the debug output list. When the user
// closes it ("&Close Console", the window's close box) `closedByUser` is called
// (it unchecks the Debug menu item) and the window is destroyed. Shapes of the shell's
// CreateDebugConsole, ShowDebugConsole and DestroyDebugConsole window services.
bool CreateDebugConsole(QWidget* owner, void (*closedByUser)());
void ShowDebugConsole();
void DestroyDebugConsole();
QWidget* DebugConsoleWindow();  // null when there is none

// Lines were added to the debug output list: the console takes them soon. Any thread;
// never blocks. (The console also looks for new lines by itself several times a second.)
void DebugConsoleListChanged();

// New modeless windows owned by the owner window; any number may be open.
void OpenDisassemblyWindow();
void OpenMemoryViewer();
void OpenRegisterViews();
// The two modal dialogs; they return when closed.
void OpenHeaderViewer();
void OpenInstructionTranslator();
// "GDB Server...": port, start and stop (modal).
void OpenGdbServerDialog();
QWidget* CreateGdbServerDialog();  // created but not run, for tests (deleted on close)
// The same two, created but not run, for tests (deleted on close).
QWidget* CreateHeaderViewer();
QWidget* CreateInstructionTranslator();

// The windows opened last (null when closed or none), for tests and the screenshots.
QWidget* NewestDisassemblyWidget();
QWidget* NewestMemoryViewerWidget();
QWidget* NewestRegisterSheetWidget();

// Destroys every debugger window (the console included), as the program ends.
void CloseAllDebuggerWindows();

// The control with `id` inside `window` (see debugger/control_ids.h), or null.
QWidget* DebuggerControl(QWidget* window, int id);
