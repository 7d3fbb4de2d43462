// GUI-thread timers: the registry of running timers, fired by the installed backend
// or, headless, by HeadlessFireGuiTimers.
#include <mutex>
#include <vector>

#include "platform/host.h"
#include "platform/platform.h"

namespace {

struct GuiTimer {
  int Id;
  int Hz;
  void (*Tick)();
};

std::mutex s_timerMutex;
std::vector<GuiTimer> s_timers;
int s_lastTimerId = 0;

}  // namespace

int PlatformStartGuiTimer(int hz, void (*tick)()) {
  if (hz <= 0 || !tick) return 0;
  int id;
  {
    std::lock_guard lock(s_timerMutex);
    // Counting up before use makes the first id 1, which leaves 0 to mean that no timer was
    // started.
    id = ++s_lastTimerId;
    s_timers.push_back({id, hz, tick});
  }
  // The backend is told after the lock is released, so it may call PlatformRunGuiTimer from here
  // without deadlocking.
  if (const PlatformUiBackend* backend = PlatformInstalledUiBackend())
    if (backend->setGuiTimer) backend->setGuiTimer(id, hz);
  return id;
}

void PlatformStopGuiTimer(int id) {
  bool found = false;
  {
    std::lock_guard lock(s_timerMutex);
    for (auto it = s_timers.begin(); it != s_timers.end(); ++it) {
      if (it->Id == id) {
        s_timers.erase(it);
        found = true;
        break;
      }
    }
  }
  // An unknown or already stopped id never reaches the backend.
  if (!found) return;
  if (const PlatformUiBackend* backend = PlatformInstalledUiBackend())
    if (backend->setGuiTimer) backend->setGuiTimer(id, 0);
}

void PlatformRunGuiTimer(int id) {
  // Stays null when the timer is gone, so a late call from the backend does nothing.
  void (*tick)() = nullptr;
  {
    std::lock_guard lock(s_timerMutex);
    for (const GuiTimer& timer : s_timers)
      if (timer.Id == id) tick = timer.Tick;
  }
  // Called unlocked: a tick may start or stop timers.
  if (tick) tick();
}

int HeadlessFireGuiTimers() {
  // Ids are copied because ticks may change the registry. If timer 1 stops timer 2, only 1 ticks,
  // yet the result is 2; a timer started by a tick waits for the next call.
  std::vector<int> ids;
  {
    std::lock_guard lock(s_timerMutex);
    for (const GuiTimer& timer : s_timers) ids.push_back(timer.Id);
  }
  for (int id : ids) PlatformRunGuiTimer(id);
  return int(ids.size());
}

int HeadlessGuiTimerRate(int id) {
  std::lock_guard lock(s_timerMutex);
  for (const GuiTimer& timer : s_timers)
    if (timer.Id == id) return timer.Hz;
  return 0;
}
