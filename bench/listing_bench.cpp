// kestrova-listing-bench: how long the disassembly window takes from "Refresh" on the
// full "SRAM" range (8,388,608 lines) to the first paint of the list, how long a jump to
// its last line takes to paint, and the resident memory of the process around it.
//
//   kestrova-listing-bench [--runs N]
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "cpu/decode.h"
#include "debugger/control_ids.h"
#include "debugger/qt/debugger_windows.h"
#include "machine/memory.h"
#include "machine/registers.h"
#include "machine/run_loop.h"
#include "media/boot_file.h"
#include "platform/platform.h"

namespace {

long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

// Counts the list's paints.
class PaintCounter : public QObject {
 public:
  using QObject::QObject;
  int Paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

// Milliseconds from `action` until the list has painted once more.
double TimeToPaint(QListView* list, PaintCounter& counter, void (*action)(QListView*)) {
  QApplication::processEvents();
  const int before = counter.Paints;
  QElapsedTimer timer;
  timer.start();
  action(list);
  while (counter.Paints == before) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (timer.elapsed() > 20000) {
      std::fprintf(stderr, "the list did not paint within 20 s\n");
      std::exit(1);
    }
  }
  return double(timer.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: %s [--runs N]\n", argv[0]);
      return 2;
    }
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);

  PlatformDebugListSetOpen(false);
  BuildDecodeTables();
  if (!AllocateMachineMemory()) return 1;
  BindRegisterCells();
  ResetMachine();
  // System RAM full of arbitrary words, so that every kind of line is drawn.
  std::mt19937 random(7);
  for (uint32_t i = 0; i < SystemRamSize; ++i) MachineMemory.SystemRam[i] = uint8_t(random());
  BootFileLoaded = 1;
  const long baseKb = ResidentKilobytes();

  OpenDisassemblyWindow();
  QWidget* window = NewestDisassemblyWidget();
  auto* list = static_cast<QListView*>(DebuggerControl(window, DisassemblyList));
  static_cast<QAbstractButton*>(DebuggerControl(window, DisassemblyFullRange))->click();
  PaintCounter counter;
  list->viewport()->installEventFilter(&counter);
  QApplication::processEvents();
  const long windowKb = ResidentKilobytes();

  std::vector<double> refresh, bottom;
  long peakKb = windowKb;
  for (int run = 0; run < runs; ++run) {
    refresh.push_back(TimeToPaint(list, counter, [](QListView* l) {
      static_cast<QAbstractButton*>(DebuggerControl(l->window(), DisassemblyRefreshButton))
          ->click();
    }));
    bottom.push_back(TimeToPaint(list, counter, [](QListView* l) { l->scrollToBottom(); }));
    peakKb = std::max(peakKb, ResidentKilobytes());
  }
  std::printf("lines listed:              %d\n", list->model()->rowCount());
  std::printf("refresh to first paint:    %.1f ms (median of %d)\n", Median(refresh), runs);
  std::printf("jump to last line, paint:  %.1f ms\n", Median(bottom));
  std::printf("resident memory:           %.1f MB (machine %.1f MB, listing window +%.1f MB)\n",
              double(peakKb) / 1024, double(baseKb) / 1024, double(peakKb - baseKb) / 1024);
  CloseAllDebuggerWindows();
  return 0;
}
