// debugger-screenshot FILE.png [SECOND.png]: the console, a disassembly window of the
// boot file and the register sheet after a few console steps through a small program,
// taken from the screen; then, into SECOND.png, a memory viewer, the header viewer and
// the translator. Run under a real display, e.g. xvfb-run -s "-screen 0 1600x1000x24".
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstring>

#include "cpu/cpu_state.h"
#include "cpu/decode.h"
#include "debugger/control_ids.h"
#include "debugger/qt/debugger_windows.h"
#include "kestrova_version.h"
#include "machine/memory.h"
#include "machine/registers.h"
#include "machine/run_loop.h"
#include "media/boot_file.h"
#include "media/ip_bin.h"
#include "platform/platform.h"
#include "services/message_output.h"

namespace {

// Keeps the event loop turning while the time passes, so that the windows get laid out and
// painted. A plain sleep would leave them undrawn in the picture.
void Wait(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The cast is unchecked: id must name a button that exists in this window.
void Click(QWidget* window, int id) {
  static_cast<QAbstractButton*>(DebuggerControl(window, id))->click();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s FILE.png [SECOND.png]\n", argv[0]);
    return 2;
  }
  // Qt needs the application object before the first widget is created.
  QApplication application(argc, argv);
  BuildDecodeTables();
  if (!AllocateMachineMemory()) return 1;
  BindRegisterCells();
  ResetMachine();

  // Counts R1 down from 10 while R0 counts up, then loops at its end.
  const uint16_t program[] = {0xE000, 0xE10A, 0x7001, 0x4110, 0x8BFC,
                              0x0009, 0xF38D, 0xAFFE, 0x0009};
  // Nine words, so the last one lands at 0x8C010010. The memory must have been allocated by now.
  for (size_t i = 0; i < sizeof program / 2; ++i) WriteWord(0x8C010000 + 2 * i, program[i]);
  // No file is read: the flag and the size make the words above count as the loaded boot file,
  // which the listing opened below relies on.
  BootFileLoaded = 1;
  BootFileSize = sizeof program;
  CpuState.PC = 0x8C010000;

  CreateDebugConsole(nullptr, nullptr);
  ShowDebugConsole();
  QWidget* console = DebugConsoleWindow();
  // Printed after the console is created, since lines printed without a console are lost.
  DebugPrint("Kestrova - Debugger");
  DebugPrint("%s", KestrovaVersion);
  DebugPrint("----------------------------------------------");
  console->move(0, 0);

  Click(console, ConsoleDisassemblyButton);
  // Fetched right after the click, while the window just opened is still the newest.
  QWidget* listing = NewestDisassemblyWidget();
  static_cast<QComboBox*>(DebuggerControl(listing, DisassemblyLocationCombo))
      ->setEditText("BOOTFILE");
  // Setting the combo's text lists nothing by itself; the refresh button does.
  Click(listing, DisassemblyRefreshButton);
  listing->move(640, 0);
  listing->resize(900, 420);

  Click(console, ConsoleRegistersButton);
  QWidget* sheet = NewestRegisterSheetWidget();
  sheet->move(640, 460);
  sheet->resize(900, 520);

  // 8C01000C is the seventh word, the first instruction after the loop and its NOP.
  static_cast<QLineEdit*>(DebuggerControl(console, ConsoleBreakpointEdit))->setText("8C01000C");
  Click(console, ConsoleBreakpointButton);
  static_cast<QLineEdit*>(DebuggerControl(console, ConsoleCommandEdit))
      ->setText("readword 8C010000");
  Click(console, ConsoleAcceptButton);
  // Seven steps run the two loads, one full pass of the three-instruction loop, and the ADD and DT
  // of the second pass. That leaves R0 at 2, R1 at 8 and PC at 8C010008, short of the breakpoint.
  for (int step = 0; step < 7; ++step) Click(console, ConsoleStepButton);
  Wait(1500);

  const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
  if (!screen.save(argv[1])) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  if (argc == 3) {
    // The first set of windows has to be gone from the screen before the second picture is taken.
    CloseAllDebuggerWindows();
    Wait(200);
    // strcpy also writes a terminator, so the 16 characters here take 17 bytes of the field.
    std::strcpy(IpBinHeader.hardwareId, "SEGA SEGAKATANA ");
    std::strcpy(IpBinHeader.makerId, "SEGA ENTERPRISES");
    std::strcpy(IpBinHeader.peripherals, "E000F10 ");
    std::strcpy(IpBinHeader.areaSymbols, "JUE     ");
    std::strcpy(IpBinHeader.bootFileName, "1ST_READ.BIN    ");
    std::strcpy(IpBinHeader.title, "KESTROVA TEST");
    OpenMemoryViewer();
    QWidget* memory = NewestMemoryViewerWidget();
    static_cast<QLineEdit*>(DebuggerControl(memory, MemoryCountEdit))->setText("40");
    static_cast<QLineEdit*>(DebuggerControl(memory, MemoryAddressEdit))->setText("8C010000");
    Click(memory, MemoryDisplayButton);
    memory->move(0, 0);
    QWidget* header = CreateHeaderViewer();
    header->move(0, 420);
    header->show();
    QWidget* translator = CreateInstructionTranslator();
    static_cast<QLineEdit*>(DebuggerControl(translator, TranslatorCodeEdit))->setText("D10A");
    Click(translator, TranslatorTranslateButton);
    translator->move(900, 0);
    translator->show();
    // Gives the new windows time to paint before the second grab.
    Wait(1500);
    if (!QGuiApplication::primaryScreen()->grabWindow(0).save(argv[2])) return 1;
  }
  CloseAllDebuggerWindows();
  return 0;
}
