// The host services Kestrova runs on: message boxes, status bar, the debug output
// list, threads, clock, files, settings files and dynamic libraries.
//
// Every function here works with the headless backend (the default). A user-interface
// backend (the Qt front end) installs its own routines with PlatformInstallUiBackend
// (platform/host.h, with every other table and hook a front end installs);
// the rest of the program never knows which backend is active.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#if defined(__GNUC__)
#define KESTROVA_EXPORT __attribute__((visibility("default")))
#else
#define KESTROVA_EXPORT
#endif

// A window of the user interface (the main window); null in the headless backend.
struct PlatformWindowObject;
using PlatformWindow = PlatformWindowObject*;

// ---------------------------------------------------------------------------
// Message boxes

// Style flags (the values the system's texts give, e.g. 0x10 = stop icon).
constexpr unsigned MessageBoxOk = 0x0000;
constexpr unsigned MessageBoxYesNo = 0x0004;
constexpr unsigned MessageBoxIconStop = 0x0010;
constexpr unsigned MessageBoxIconQuestion = 0x0020;
constexpr unsigned MessageBoxIconExclamation = 0x0030;
constexpr unsigned MessageBoxIconInformation = 0x0040;
constexpr unsigned MessageBoxDefaultButton2 = 0x0100;
constexpr unsigned MessageBoxButtonMask = 0x000F;
constexpr unsigned MessageBoxIconMask = 0x00F0;

// Results.
constexpr int MessageBoxResultOk = 1;
constexpr int MessageBoxResultCancel = 2;
constexpr int MessageBoxResultYes = 6;
constexpr int MessageBoxResultNo = 7;

// The answer a box gets when nobody chooses: OK, or the default button of Yes/No.
KESTROVA_EXPORT int PlatformDefaultMessageBoxResult(unsigned style);

// Shows a modal message box with no owner window and returns the button chosen.
// Safe from any thread. On a thread other than the GUI thread it blocks until
// answered, unless worker dialogs are refused (see below), in which case it returns
// the default result at once.
KESTROVA_EXPORT int PlatformMessageBox(const char* caption, const char* text, unsigned style);

// While refused, message boxes asked for by threads other than the GUI thread
// return their default result at once, and boxes such threads are waiting on are
// answered with it. Used by StopEmulation and shutdown so that the GUI thread can
// join the emulation thread without a deadlock.
KESTROVA_EXPORT void PlatformRefuseWorkerDialogs(bool refuse);

// ---------------------------------------------------------------------------
// Status bar (two panes: 0 progress, 1 frame rate)

KESTROVA_EXPORT bool PlatformCreateStatusBar();  // GUI thread; false: could not be created
KESTROVA_EXPORT bool PlatformStatusBarExists();
KESTROVA_EXPORT void PlatformSetStatusText(int pane, const char* text);
KESTROVA_EXPORT std::string PlatformStatusText(int pane);
// Pane 0 is 450 pixels wide, pane 1 takes the rest: the right edges for client width w.
// A user-interface backend lays its bar out by itself.
constexpr int StatusPane0Width = 450;
KESTROVA_EXPORT void PlatformLayoutStatusBar(int clientWidth, int clientHeight);
KESTROVA_EXPORT std::vector<int> PlatformStatusBarPaneEdges();

// ---------------------------------------------------------------------------
// Debug output list (the debug console's list control).
// Thread-safe: lines appended on any thread keep their order; the GUI view
// takes them in batches.

KESTROVA_EXPORT void PlatformDebugListSetOpen(bool open);  // console window open?
KESTROVA_EXPORT bool PlatformDebugListIsOpen();
KESTROVA_EXPORT void PlatformDebugListAppend(const char* line, bool select);
// The same for `length` bytes at `line`, none of them a NUL.
KESTROVA_EXPORT void PlatformDebugListAppendText(const char* line, size_t length, bool select);
KESTROVA_EXPORT void PlatformDebugListClear();
KESTROVA_EXPORT int PlatformDebugListCount();
KESTROVA_EXPORT std::vector<std::string> PlatformDebugListLines();
KESTROVA_EXPORT int PlatformDebugListSelection();  // -1: none
KESTROVA_EXPORT void PlatformDebugListSelect(int index);
// Every line appended is also passed to this routine (kestrova-run prints them), as
// `size` bytes: the line and a newline, so that one write puts it out. It is called
// under the list's lock, so echoed order is list order; it must not use the list.
// The list's lock, for a caller that makes several changes as one (the debug output's
// limit test, clear and append): between the two calls only the ...Locked routines
// below may touch the list on this thread. The view is told of the changes at the
// unlock.
KESTROVA_EXPORT void PlatformDebugListLock();
KESTROVA_EXPORT void PlatformDebugListUnlock();
KESTROVA_EXPORT void PlatformDebugListAppendLocked(const char* line, size_t length, bool select);
KESTROVA_EXPORT void PlatformDebugListClearLocked();
// Appends every line and a "\n" after each to `text`; returns the number of lines.
KESTROVA_EXPORT size_t PlatformDebugListJoinLocked(std::string& text);
KESTROVA_EXPORT void PlatformDebugListSetEcho(void (*echo)(const char* text, size_t size));

// What a view takes from the list in one batch: the lines from index `first` on (at most
// `maxLines`, all when negative). ClearCount changes each time the list is emptied, so a
// view that sees a new value starts over from line 0.
struct PlatformDebugListBatch {
  uint64_t ClearCount = 0;
  int Count = 0;
  int Selection = -1;
  std::vector<std::string> Lines;
};
KESTROVA_EXPORT void PlatformDebugListRead(int first, int maxLines, PlatformDebugListBatch& out);

// ---------------------------------------------------------------------------
// Threads and time

struct PlatformThread;
KESTROVA_EXPORT PlatformThread* PlatformCreateThread(void (*entry)());
// Waits for the thread to end and releases its handle.
KESTROVA_EXPORT void PlatformJoinThread(PlatformThread* thread);
KESTROVA_EXPORT bool PlatformIsCurrentThread(const PlatformThread* thread);
// Best-effort requests; refusal is silent.
KESTROVA_EXPORT void PlatformRequestHighProcessPriority();
KESTROVA_EXPORT void PlatformRequestNormalThreadPriority();
// The GUI thread is the thread that called this (default: the thread that loaded the
// platform library, that is the process's main thread).
KESTROVA_EXPORT void PlatformMarkGuiThread();
KESTROVA_EXPORT bool PlatformOnGuiThread();

KESTROVA_EXPORT uint32_t PlatformMilliseconds();  // wraps after 49.7 days

struct PlatformDateTime {
  int Year, Month, Day, Hour, Minute, Second;
};
KESTROVA_EXPORT PlatformDateTime PlatformUtcNow();

// ---------------------------------------------------------------------------
// Working directory and files

KESTROVA_EXPORT std::string PlatformGetWorkingDirectory();
// The folder the running program's file is in; empty when unknown.
KESTROVA_EXPORT std::string PlatformProgramFolder();
KESTROVA_EXPORT bool PlatformSetWorkingDirectory(const char* path);

// The host's file-name rules: trailing blanks are not part of a name and letter
// case does not matter. Returns the path of the existing file the name means, or
// the name (trailing blanks removed) when nothing matches.
KESTROVA_EXPORT std::string PlatformResolveFileName(const char* name);

struct PlatformFile;
// Only a regular file is opened; a FIFO, a device such as /dev/zero or a directory
// fails at once (the open never blocks).
KESTROVA_EXPORT PlatformFile* PlatformOpenFileForReading(const char* name);  // null: failed
KESTROVA_EXPORT int64_t PlatformFileSize(PlatformFile* file);
// Reads up to `count` bytes; returns the number read.
KESTROVA_EXPORT size_t PlatformReadFile(PlatformFile* file, void* buffer, size_t count);
// Reads up to `count` bytes from `offset` without moving the file position, so that
// several threads may read one file at once; returns the number read.
KESTROVA_EXPORT size_t PlatformReadFileAt(PlatformFile* file, uint64_t offset, void* buffer,
                                          size_t count);
KESTROVA_EXPORT void PlatformCloseFile(PlatformFile* file);
// Whole file into memory; false when it cannot be opened or read.
KESTROVA_EXPORT bool PlatformReadWholeFile(const char* name, std::vector<uint8_t>& out);

// File names (not paths) in `folder` that match `pattern` ("*.bin", "*.so";
// matched without regard to case), sorted.
KESTROVA_EXPORT std::vector<std::string> PlatformFindFiles(const char* folder, const char* pattern);

// Appends text to a file (created if missing); "\n" is written as CR LF.
KESTROVA_EXPORT bool PlatformAppendTextFile(const char* path, const std::string& text);

// ---------------------------------------------------------------------------
// Settings files (private-profile style: [Section] then key=value lines)

// Reads a text value; `room` is the buffer size the caller has, so at most
// room - 1 characters come back.
KESTROVA_EXPORT std::string PlatformProfileReadText(const char* file, const char* section,
                                                    const char* key, const char* defaultValue,
                                                    size_t room);
KESTROVA_EXPORT int PlatformProfileReadInt(const char* file, const char* section, const char* key,
                                           int defaultValue);
// Replaces the file atomically (temporary file, then rename), keeping its permissions;
// creates it when missing. The read, change and replacement happen under an advisory
// lock (flock) of the file, so writers in other processes lose no keys. Fails, leaving
// the file as it was, when it cannot be read or written (a file without write
// permission is never replaced) or the folder takes no new file.
KESTROVA_EXPORT bool PlatformProfileWriteText(const char* file, const char* section,
                                              const char* key, const char* value);

// ---------------------------------------------------------------------------
// Dynamic libraries

KESTROVA_EXPORT void* PlatformLoadLibrary(const char* path);
KESTROVA_EXPORT void* PlatformFindExport(void* library, const char* name);
KESTROVA_EXPORT void PlatformFreeLibrary(void* library);
KESTROVA_EXPORT std::string PlatformLibraryError();

// ---------------------------------------------------------------------------
// The program's settings file, named here so that a plug-in, which links this library
// only, keeps its own section in the same file.

KESTROVA_EXPORT void PlatformSetSettingsFile(const char* path);
KESTROVA_EXPORT std::string PlatformSettingsFile();

// ---------------------------------------------------------------------------
// GUI-thread timers: `tick` runs on the GUI thread `hz` times a second until the
// timer is stopped. The headless backend never fires them by itself
// (HeadlessFireGuiTimers does). Start and stop on the GUI thread.

KESTROVA_EXPORT int PlatformStartGuiTimer(int hz, void (*tick)());  // its id, never 0
KESTROVA_EXPORT void PlatformStopGuiTimer(int id);
// Called by a backend when timer `id` is due.
KESTROVA_EXPORT void PlatformRunGuiTimer(int id);

// The user-interface backend (PlatformUiBackend, PlatformInstallUiBackend):
// platform/host.h.

// ---------------------------------------------------------------------------
// Headless backend: scripted answers and records, for tests and kestrova-run.

struct HeadlessMessageBoxRecord {
  std::string Caption;
  std::string Text;
  unsigned Style;
  int Result;
};
// Answers for the next boxes, in order (replacing any still queued); when the script
// is empty a box gets its default result.
KESTROVA_EXPORT void HeadlessScriptMessageBoxAnswers(const std::vector<int>& answers);
// The newest HeadlessMessageBoxRecordLimit boxes, oldest first, and the number of boxes
// shown since the last clear.
constexpr size_t HeadlessMessageBoxRecordLimit = 1000;
KESTROVA_EXPORT std::vector<HeadlessMessageBoxRecord> HeadlessMessageBoxes();
KESTROVA_EXPORT uint64_t HeadlessMessageBoxCount();
KESTROVA_EXPORT void HeadlessClearMessageBoxes();
// With `wait` set, a box on a non-GUI thread blocks until HeadlessAnswerMessageBox
// (or until worker dialogs are refused), like a real modal box. Clearing it answers
// the boxes still waiting with their default.
KESTROVA_EXPORT void HeadlessSetMessageBoxesWait(bool wait);
KESTROVA_EXPORT int HeadlessWaitingMessageBoxes();
// Answers the box that has waited longest; ignored when no box is waiting.
KESTROVA_EXPORT void HeadlessAnswerMessageBox(int result);
// Every box is also printed here (kestrova-run: standard error), or nowhere.
KESTROVA_EXPORT void HeadlessSetMessageBoxEcho(void (*echo)(const HeadlessMessageBoxRecord&));

// Every status text set, in order, with its pane (also while no status bar exists;
// the newest 100,000 are kept).
struct HeadlessStatusRecord {
  int Pane;
  std::string Text;
};
KESTROVA_EXPORT std::vector<HeadlessStatusRecord> HeadlessStatusHistory();
KESTROVA_EXPORT void HeadlessClearStatusHistory();
// Lets tests make the status bar fail to be created.
KESTROVA_EXPORT void HeadlessFailStatusBar(bool fail);
// Runs the tick of every running GUI timer once, in the order they were started, and
// tells how many ran; HeadlessGuiTimerRate is the rate of a running timer (0: none).
KESTROVA_EXPORT int HeadlessFireGuiTimers();
KESTROVA_EXPORT int HeadlessGuiTimerRate(int id);
