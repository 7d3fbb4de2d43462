// The emulator program: start-up, the main window's events and menu commands, the
// configuration dialogs and shutdown. Built into both programs; kestrova-release
// (KESTROVA_RELEASE) has no debug console and its Debug menu does nothing.
#pragma once

#include <string>
#include <vector>

#include "kestrova_version.h"
#include "platform/host.h"
#include "resources/resource_types.h"
#include "shell/window_services.h"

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

// The usage the programs print for --help (`program` is their name).
void PrintKestrovaUsage(const char* program);

// A file named on the command line: an ELF program is loaded and started, an ISO9660
// image (*.iso) put in as the disc, anything else loaded as "&Load IP.BIN..." loads an
// IP.BIN (with its boot file when AutoLoadBootFile is on). 1 when it was loaded.
int OpenCommandLineFile(const char* path);

// The main window's events.
void MainWindowCommand(int id);
void MainWindowKeyDown();
void MainWindowKeyUp();
void MainWindowCloseRequest();
void MainWindowResized(int clientWidth, int clientHeight);
void MainWindowFileDropped(const char* path);

// The menu the main window shows: kestrova-release leaves out the Debug menu.
std::vector<MenuEntry> ProgramMenu();

// Loading by path, as the File menu's commands do once a file is chosen; each adds the
// file to File > Recent when it loads. False when nothing was loaded.
bool LoadIpBinFile(const char* path);
// Loads an ELF program (its entry point becomes PC) and notes it as recent.
bool LoadElfFile(const char* path);
bool LoadBootFileFromPath(const char* path);
// Refuses, with a message, a file that is no ISO9660 image.
bool LoadIsoImageFile(const char* path);
// An ISO image, an IP.BIN or a raw boot file, told apart by their contents (a dropped
// file, a recent entry).
bool OpenFileByContents(const char* path);

// File > Recent, newest first (at most RecentFileCount), kept in Kestrova.ini.
std::vector<std::string> RecentFiles();
void NoteRecentFile(const char* path);
void OpenRecentFile(int index);

// readme.txt in the program directory, else beside the program; empty when missing.
std::string FindReadme();

// The View menu's choices and the window's place, kept in Kestrova.ini.
void ReadWindowSettings(MainWindowRequest& request);
void ShowWindowSettings();  // check marks and the front end follow the choices
void SaveWindowSettings();
const PictureOptions& CurrentPictureOptions();
void PictureCommand(int id);
void LeaveFullScreen();

// Writes the frame shown now as PNG into the screenshots folder beside Kestrova.ini
// and names it in the status bar; returns the path, empty when nothing was written.
std::string SaveScreenshot();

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
// The Input dialog's "Test": both controllers' live state while keys are pressed (and
// pads moved), until closed.
int RunControllerTestDialog();
int RunAboutDialog();

// The value start-up passes to the plug-in as the program instance.
void* ProgramInstance();

// Forgets the program's own state (menu states, shutdown flag, the console), so that
// tests can start it up again.
void ResetKestrovaState();
