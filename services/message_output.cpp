// The three reporting routines: debug output list, status bar and message boxes.
#include "services/message_output.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/platform.h"
#include "services/settings.h"

namespace {

void FormatMessage(char (&text)[MessageTextSize], const char* format, va_list args) {
  if (!format || vsnprintf(text, sizeof text, format, args) < 0) text[0] = 0;
}

#ifndef KESTROVA_RELEASE
// Held around the limit test, the dump, the clear, the append and the count, so
// that lines from two threads keep the count and the list in step.
std::mutex DebugOutputMutex;
int32_t LinesAdded = 0;

void DumpDebugLines() {
  std::vector<std::string> lines = PlatformDebugListLines();
  PlatformDateTime now = PlatformUtcNow();
  char stamp[64];
  snprintf(stamp, sizeof stamp, "%02d%02d%02d-%02d%02d%04d", now.Hour, now.Minute, now.Second,
           now.Day, now.Month, now.Year);
  std::string path = ProgramDirectoryPath(("dbgout-" + std::string(stamp) + ".txt").c_str());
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
  PlatformAppendTextFile(path.c_str(), text);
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
    if (Settings.DumpOnLimit) DumpDebugLines();
    PlatformDebugListClear();
    LinesAdded = 0;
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

void DumpDebugOutput() { DumpDebugLines(); }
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
