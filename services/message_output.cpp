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

void FormatMessage(char (&text)[MessageTextSize], const char* format, va_list args) {
  if (!format || FormatLine(text, sizeof text, format, args) < 0) text[0] = 0;
}

#ifndef KESTROVA_RELEASE
// Held around the limit test, the dump, the clear, the append and the count, so
// that lines from two threads keep the count and the list in step.
std::mutex DebugOutputMutex;
int32_t LinesAdded = 0;

DebugDumpBudgetRecord DumpBudget = DefaultDebugDumpBudget;
std::deque<uint32_t> RecentDumpTimes;  // automatic dumps within the last window
uint64_t DumpedBytes = 0;              // by automatic dumps in this run
bool DumpPauseReported = false;

std::string DumpText(const std::vector<std::string>& lines) {
  size_t size = 64;
  for (const std::string& line : lines) size += line.size() + 1;
  std::string text;
  text.reserve(size);
  text += "Output for Kestrova Debug Session\n\n";
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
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
// prints without end would otherwise fill the disk. Returns the notice to print when
// dumping has just been paused, or empty.
std::string DumpAtLimit() {
  std::vector<std::string> lines = PlatformDebugListLines();
  std::string text = DumpText(lines);
  uint64_t bytes = text.size() + lines.size() + 2;  // each "\n" is written as CR LF
  uint32_t now = DumpBudget.Clock ? DumpBudget.Clock() : PlatformMilliseconds();
  while (!RecentDumpTimes.empty() && now - RecentDumpTimes.front() >= DumpBudget.WindowMilliseconds)
    RecentDumpTimes.pop_front();

  char notice[MessageTextSize] = "";
  if (DumpedBytes + bytes > DumpBudget.BytesPerRun) {
    snprintf(notice, sizeof notice,
             "@debug output dumps stopped: this run's dumps would exceed %llu MB; the list is "
             "emptied without a dump from now on",
             static_cast<unsigned long long>(DumpBudget.BytesPerRun >> 20));
  } else if (RecentDumpTimes.size() >= DumpBudget.DumpsPerWindow) {
    snprintf(notice, sizeof notice,
             "@debug output dumps paused: %u dumps within %u seconds; the list is emptied "
             "without a dump until the rate drops",
             static_cast<unsigned>(RecentDumpTimes.size()),
             static_cast<unsigned>(DumpBudget.WindowMilliseconds / 1000));
  } else {
    WriteDump(text);
    DumpedBytes += bytes;
    RecentDumpTimes.push_back(now);
    DumpPauseReported = false;
    return {};
  }
  if (DumpPauseReported) return {};
  DumpPauseReported = true;
  return notice;
}
#endif

}  // namespace

#ifndef KESTROVA_RELEASE
void DebugPrintLine(const char* format, ...) {
  char text[MessageTextSize];
  va_list args;
  va_start(args, format);
  FormatMessage(text, format, args);
  va_end(args);

  std::lock_guard lock(DebugOutputMutex);
  if (Settings.LimitDebugOutput && LinesAdded >= DebugLineLimit) {
    std::string notice = Settings.DumpOnLimit ? DumpAtLimit() : std::string();
    PlatformDebugListClear();
    LinesAdded = 0;
    if (!notice.empty()) {
      PlatformDebugListAppend(notice.c_str(), Settings.AutoScrollDebugOutput != 0);
      ++LinesAdded;
    }
  }
  PlatformDebugListAppend(text, Settings.AutoScrollDebugOutput != 0);
  ++LinesAdded;
}

int32_t DebugLineCount() {
  std::lock_guard lock(DebugOutputMutex);
  return LinesAdded;
}

void ResetDebugLineCount() {
  std::lock_guard lock(DebugOutputMutex);
  LinesAdded = 0;
}

void DumpDebugOutput() { WriteDump(DumpText(PlatformDebugListLines())); }

void SetDebugDumpBudget(const DebugDumpBudgetRecord& budget) {
  std::lock_guard lock(DebugOutputMutex);
  DumpBudget = budget;
  RecentDumpTimes.clear();
  DumpedBytes = 0;
  DumpPauseReported = false;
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
