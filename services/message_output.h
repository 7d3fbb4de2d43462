// The three reporting routines: debug output list, status bar, message boxes.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__GNUC__)
#define KESTROVA_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define KESTROVA_PRINTF(fmt, args)
#endif

// One message holds at most 499 characters; longer texts are cut.
constexpr int MessageTextSize = 500;
// The debug list is emptied (after a dump) when this many lines have been added.
constexpr int32_t DebugLineLimit = 0x7FFF;

#ifdef KESTROVA_RELEASE
// kestrova-release has no debug output: the calls and their arguments vanish.
#define DebugPrint(...) ((void)0)
#else
#define DebugPrint(...) DebugPrintLine(__VA_ARGS__)
void DebugPrintLine(const char* format, ...) KESTROVA_PRINTF(1, 2);
// A line composed by the caller (`length` characters, cut at 499), added as DebugPrint
// adds its lines.
void DebugPrintText(const char* text, size_t length);
// Lines DebugPrint has added since start or since its last automatic clear.
int32_t DebugLineCount();
void ResetDebugLineCount();
// Appends every line of the debug list to ProgramDirectory/dbgout-HHMMSS-DDMMYYYY.txt.
// Fails quietly when the file cannot be written.
void DumpDebugOutput();

// What the dumps at the line limit may write: at most DumpsPerWindow dumps within any
// WindowMilliseconds, and BytesPerRun in all. Past that the list is emptied without a
// dump, and one debug line says so (again only after dumping has resumed). A dump
// asked for by the user (DumpDebugOutput) is not limited.
struct DebugDumpBudgetRecord {
  size_t DumpsPerWindow;
  uint32_t WindowMilliseconds;
  uint64_t BytesPerRun;
  uint32_t (*Clock)();  // null: PlatformMilliseconds
};
constexpr DebugDumpBudgetRecord DefaultDebugDumpBudget = {4, 60000, uint64_t(100) << 20, nullptr};
// Replaces the budget and forgets the dumps made so far.
void SetDebugDumpBudget(const DebugDumpBudgetRecord& budget);
#endif

void SetStatusText(int pane, const char* format, ...) KESTROVA_PRINTF(2, 3);
int ShowMessage(const char* caption, unsigned style, const char* format, ...) KESTROVA_PRINTF(3, 4);

// Creates the two-pane status bar: pane 0 "Ready", pane 1 "FPS: 0.0".
// Returns false (after its message box) when it cannot be created.
bool CreateStatusBar();
