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

std::mutex TimerMutex;
std::vector<GuiTimer> Timers;
int LastTimerId = 0;

}  // namespace

int PlatformStartGuiTimer(int hz, void (*tick)()) {
  if (hz <= 0 || !tick) return 0;
  int id;
  {
    std::lock_guard lock(TimerMutex);
    id = ++LastTimerId;
    Timers.push_back({id, hz, tick});
  }
  if (const PlatformUiBackend* backend = PlatformInstalledUiBackend())
    if (backend->setGuiTimer) backend->setGuiTimer(id, hz);
  return id;
}

void PlatformStopGuiTimer(int id) {
  bool found = false;
  {
    std::lock_guard lock(TimerMutex);
    for (auto it = Timers.begin(); it != Timers.end(); ++it) {
      if (it->Id == id) {
        Timers.erase(it);
        found = true;
        break;
      }
    }
  }
  if (!found) return;
  if (const PlatformUiBackend* backend = PlatformInstalledUiBackend())
    if (backend->setGuiTimer) backend->setGuiTimer(id, 0);
}

void PlatformRunGuiTimer(int id) {
  void (*tick)() = nullptr;
  {
    std::lock_guard lock(TimerMutex);
    for (const GuiTimer& timer : Timers)
      if (timer.Id == id) tick = timer.Tick;
  }
  // Called unlocked: a tick may start or stop timers.
  if (tick) tick();
}

int HeadlessFireGuiTimers() {
  std::vector<int> ids;
  {
    std::lock_guard lock(TimerMutex);
    for (const GuiTimer& timer : Timers) ids.push_back(timer.Id);
  }
  for (int id : ids) PlatformRunGuiTimer(id);
  return int(ids.size());
}

int HeadlessGuiTimerRate(int id) {
  std::lock_guard lock(TimerMutex);
  for (const GuiTimer& timer : Timers)
    if (timer.Id == id) return timer.Hz;
  return 0;
}
