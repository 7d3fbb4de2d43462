// The emulator program: start-up, the main window's events and menu commands, the
// configuration dialogs and shutdown. Built into both programs; kestrova-release
// (KESTROVA_RELEASE) has no debug console and its Debug menu does nothing.
#pragma once

#include "kestrova_version.h"
#include "platform/host.h"

#ifdef KESTROVA_RELEASE
inline constexpr const char* MainWindowTitle = "Kestrova";
#else
inline constexpr const char* MainWindowTitle = "Kestrova - Debugger";
#endif

// Start-up up to the message loop, on the current thread (which becomes the GUI
// thread). `commandLine` is the text after the program name.
void StartUpKestrova(const char* commandLine);
// Start-up, then the message loop; returns the program's exit code.
int RunKestrova(const char* commandLine);

// The main window's events.
void MainWindowCommand(int id);
void MainWindowKeyDown();
void MainWindowKeyUp();
void MainWindowCloseRequest();
void MainWindowResized(int clientWidth, int clientHeight);

// Menu item states as the menu shows them.
bool MenuItemIsChecked(int id);
bool MenuItemIsEnabled(int id);

// The shutdown sequence of "&Exit" and of closing the window (the emulation stopped,
// the plug-in's input object closed, display, plug-in, machine memory and ISO image
// released); runs once. The caller then posts the quit request.
void ShutdownKestrova();
// True once the shutdown sequence has run; later commands and keys are ignored.
bool KestrovaShutDown();

// Closes kestrova-debug's console as the Debug menu's toggle does: the item is
// unchecked, the window destroyed, and debug lines are lost until it opens again.
void CloseDebugConsole();

// DebuggerWindowHooks and DebuggerWindows: platform/host.h.

// The configuration dialogs of the "&Settings" menu and the About box; each returns
// 1 for OK and 2 for Cancel.
int RunPreferencesDialog();
int RunVideoDialog();
int RunBiosDialog();
int RunDirectorysDialog();
int RunInputDialog();
int RunAboutDialog();

// The value start-up passes to the plug-in as the program instance.
void* ProgramInstance();

// Forgets the program's own state (menu states, shutdown flag, the console), so that
// tests can start it up again.
void ResetKestrovaState();
