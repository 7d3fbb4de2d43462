// The three reporting routines: debug output list, status bar and message boxes.
#include "services/message_output.h"

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "platform/platform.h"
#include "services/line_format.h"
#include "services/settings.h"

namespace {

// Returns the length of the text, up to its first NUL.
size_t FormatMessage(char (&text)[MessageTextSize], const char* format, va_list args) {
  int length = format ? FormatLineText(text, sizeof text, format, args) : -1;
  if (length < 0) {
    text[0] = 0;
    return 0;
  }
  return size_t(length);
}

#ifndef KESTROVA_RELEASE
// The debug list's lock is held around the limit test, the clear, the append and the
// count, so that lines from two threads keep the count and the list in step; the dump
// budget is kept under it too.
struct ListHold {
  ListHold() { PlatformDebugListLock(); }
  ~ListHold() { PlatformDebugListUnlock(); }
  ListHold(const ListHold&) = delete;
  ListHold& operator=(const ListHold&) = delete;
};
int32_t s_linesAdded = 0;

DebugDumpBudgetRecord s_dumpBudget = DefaultDebugDumpBudget;
std::deque<uint32_t> s_recentDumpTimes;  // automatic dumps within the last window
uint64_t s_dumpedBytes = 0;              // by automatic dumps in this run
bool s_dumpPauseReported = false;

// A dump's text: the heading, every line of the list, two empty lines. Called with the
// list's lock held; `lines` gets the number of lines.
std::string DumpTextLocked(size_t& lines) {
  std::string text = "Output for Kestrova Debug Session\n\n";
  lines = PlatformDebugListJoinLocked(text);
  text += "\n\n";
  return text;
}

void WriteDump(const std::string& text) {
  PlatformDateTime now = PlatformUtcNow();
  char stamp[64];
  snprintf(stamp, sizeof stamp, "%02d%02d%02d-%02d%02d%04d", now.Hour, now.Minute, now.Second,
           now.Day, now.Month, now.Year);
  std::string path = ProgramDirectoryPath(("dbgout-" + std::string(stamp) + ".txt").c_str());
  PlatformAppendTextFile(path.c_str(), text);
}

// The dump before the list is emptied at the limit, within the budget: a program that
// prints without end would otherwise fill the disk. Called with the list's lock held.
// Returns the notice to print when dumping has just been paused, or empty.
std::string DumpAtLimit() {
  size_t lines;
  std::string text = DumpTextLocked(lines);
  uint64_t bytes = text.size() + lines + 2;  // each "\n" is written as CR LF
  uint32_t now = s_dumpBudget.Clock ? s_dumpBudget.Clock() : PlatformMilliseconds();
  while (!s_recentDumpTimes.empty() &&
         now - s_recentDumpTimes.front() >= s_dumpBudget.WindowMilliseconds)
    s_recentDumpTimes.pop_front();

  char notice[MessageTextSize] = "";
  if (s_dumpedBytes + bytes > s_dumpBudget.BytesPerRun) {
    snprintf(notice, sizeof notice,
             "@debug output dumps stopped: this run's dumps would exceed %llu MB; the list is "
             "emptied without a dump from now on",
             static_cast<unsigned long long>(s_dumpBudget.BytesPerRun >> 20));
  } else if (s_recentDumpTimes.size() >= s_dumpBudget.DumpsPerWindow) {
    snprintf(notice, sizeof notice,
             "@debug output dumps paused: %u dumps within %u seconds; the list is emptied "
             "without a dump until the rate drops",
             static_cast<unsigned>(s_recentDumpTimes.size()),
             static_cast<unsigned>(s_dumpBudget.WindowMilliseconds / 1000));
  } else {
    WriteDump(text);
    s_dumpedBytes += bytes;
    s_recentDumpTimes.push_back(now);
    s_dumpPauseReported = false;
    return {};
  }
  if (s_dumpPauseReported) return {};
  s_dumpPauseReported = true;
  return notice;
}
#endif

}  // namespace

#ifndef KESTROVA_RELEASE
namespace {

// At the limit: the dump within the budget, the clear and the notice. Called with the
// list's lock held.
[[gnu::noinline]] void EmptyAtLimit() {
  std::string notice = Settings.DumpOnLimit ? DumpAtLimit() : std::string();
  PlatformDebugListClearLocked();
  s_linesAdded = 0;
  if (!notice.empty()) {
    PlatformDebugListAppendLocked(notice.data(), notice.size(), Settings.AutoScrollDebugOutput != 0);
    ++s_linesAdded;
  }
}

}  // namespace

void DebugPrintLine(const char* format, ...) {
  char text[MessageTextSize];
  va_list args;
  va_start(args, format);
  size_t length = FormatMessage(text, format, args);
  va_end(args);
  DebugPrintText(text, length);
}

void DebugPrintText(const char* text, size_t length) {
  if (length > MessageTextSize - 1) length = MessageTextSize - 1;
  ListHold hold;
  if (Settings.LimitDebugOutput && s_linesAdded >= DebugLineLimit) [[unlikely]]
    EmptyAtLimit();
  PlatformDebugListAppendLocked(text, length, Settings.AutoScrollDebugOutput != 0);
  ++s_linesAdded;
}

int32_t DebugLineCount() {
  ListHold hold;
  return s_linesAdded;
}

void ResetDebugLineCount() {
  ListHold hold;
  s_linesAdded = 0;
}

void DumpDebugOutput() {
  std::string text;
  {
    ListHold hold;
    size_t lines;
    text = DumpTextLocked(lines);
  }
  WriteDump(text);
}

void SetDebugDumpBudget(const DebugDumpBudgetRecord& budget) {
  ListHold hold;
  s_dumpBudget = budget;
  s_recentDumpTimes.clear();
  s_dumpedBytes = 0;
  s_dumpPauseReported = false;
}
#endif

void SetStatusText(int pane, const char* format, ...) {
  char text[MessageTextSize];
  va_list args;
  va_start(args, format);
  FormatMessage(text, format, args);
  va_end(args);
  PlatformSetStatusText(pane, text);
}

int ShowMessage(const char* caption, unsigned style, const char* format, ...) {
  char text[MessageTextSize];
  va_list args;
  va_start(args, format);
  FormatMessage(text, format, args);
  va_end(args);
  return PlatformMessageBox(caption, text, style);
}

bool CreateStatusBar() {
  DebugPrint("Creating statusbar...");
  if (!PlatformCreateStatusBar()) {
    DebugPrint("*Could not create status bar");
    ShowMessage("Initialisation Error", MessageBoxIconStop, "%s", "Could not create status bar");
    return false;
  }
  PlatformSetStatusText(0, "Ready");
  PlatformSetStatusText(1, "FPS: 0.0");
  DebugPrint("!Statusbar created");
  return true;
}
