#include "machine/run_loop.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "cpu/cpu_state.h"
#include "cpu/decode.h"
#include "machine/block_cache.h"
#include "display/display.h"
#include "machine/clock.h"
#include "machine/console.h"
#include "machine/debug_points.h"
#include "machine/hardware_model.h"
#include "machine/maple.h"
#include "machine/memory.h"
#include "machine/registers.h"
#include "machine/serial.h"
#include "media/bios_services.h"
#include "media/images.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "plugins/host/controller_host.h"
#include "services/message_output.h"
#include "services/settings.h"

std::atomic<uint32_t> EmulationRunning{0};
std::atomic<uint32_t> BreakpointAddress{NoBreakpoint};
uint32_t FrameStepCounter = 0;
uint32_t LastScreenLook = 0;
uint32_t FrameStartTime = 0;
std::atomic<StopReason> LastStopReason{StopReason::None};
std::atomic<uint64_t> ExecutedSteps{0};
uint64_t LoopSteps = 0;
uint64_t StepLimit = 0;
std::atomic<bool> RealTimeLimit{false};
bool BlockDispatchEnabled = true;

namespace {

PlatformThread* s_emulationThreadHandle = nullptr;
std::mutex s_controlMutex;  // Start/Stop from the GUI thread
std::atomic<bool> s_stopRequested{false};
std::atomic<uint32_t> s_pcSnapshot{0};
thread_local bool s_isEmulationThread = false;

// While the loop runs it counts steps in LoopSteps and derives FrameStepCounter and
// WrapCounter from it; they are written back when the loop ends.
std::atomic<bool> s_loopActive{false};
uint32_t s_wrapAtStart = 0;
uint64_t s_frameOrigin = 0;  // LoopSteps at which FrameStepCounter was 0

// The exact step count at any point of an instruction: inside a run of decoded ops
// LoopSteps holds the count at the run's first op, and the op's index follows from PC
// (an op runs at its own address; a branch's slot runs with PC on the branch).
inline uint64_t StepsNow() {
  if (RunningOps) return LoopSteps + (CpuState.PC - RunningPc) / 2;
  return LoopSteps;
}

// Console model: while the loop runs the cycle count is s_cycleOffset + LoopSteps (SLEEP
// moves s_cycleOffset on); s_storedCycle holds it between runs.
uint64_t s_cycleOffset = 0;
uint64_t s_storedCycle = 0;

// Pacing and the speed shown in the status bar (console model, emulation thread).
using HostClock = std::chrono::steady_clock;
HostClock::time_point s_paceStartTime;
uint64_t s_paceStartCycle = 0;
HostClock::time_point s_rateStartTime;
uint64_t s_rateStartCycle = 0;
uint32_t s_rateFrames = 0;
constexpr auto kRateInterval = std::chrono::milliseconds(500);
constexpr auto kMostBehind = std::chrono::milliseconds(250);  // not caught up beyond this

// The loop looks at the slow conditions (stop request, step limit, frame block, the
// console model's events) only at LoopSteps == s_nextEventStep.
constexpr uint64_t kStopPollInterval = 4096;
uint64_t s_nextEventStep = 0;

// Smallest x >= c whose bits include all bits of FrameStepBits (as a 64-bit count,
// so that a value past 2^32 means the 32-bit counter wraps first).
uint64_t NextFrameCandidate(uint32_t c) {
  constexpr uint32_t m = FrameStepBits;
  if ((c & m) == m) return c;
  for (int k = 0; k < 32; ++k) {
    uint32_t bit = 1u << k;
    if (c & bit) continue;
    uint32_t above = k == 31 ? 0 : ~((bit << 1) - 1);
    if ((c & above & m) != (m & above)) continue;
    // The lowest usable bit gives the smallest value.
    return (c & above) | bit | (m & (bit - 1));
  }
  return (uint64_t(1) << 32) + m;
}

// Schedules the next look at the slow conditions, at step `from` or later.
template <bool kConsole>
void ScheduleNextEvent(uint64_t from) {
  uint64_t next;
  if constexpr (kConsole) {
    uint64_t due = NextConsoleEventCycle(), cycle = s_cycleOffset + from;
    next = due == kNoCycle ? kNoCycle : due <= cycle ? from : from + (due - cycle);
  } else if (DisplayModeConfigCell() & 1) {
    uint32_t frame = uint32_t(from - s_frameOrigin);
    next = from + (NextFrameCandidate(frame) - frame);
  } else {
    next = kNoCycle;  // no frame block while the display is off (its writes reschedule)
  }
  uint64_t poll = from + kStopPollInterval;
  if (poll < next) next = poll;
  if (StepLimit) {
    uint64_t done = ExecutedSteps.load(std::memory_order_relaxed);
    uint64_t remaining = StepLimit > done ? StepLimit - done : 0;
    if (remaining < from) remaining = from;
    if (remaining < next) next = remaining;
  }
  s_nextEventStep = next;
}

void FrameBlock() {
  FollowScreenLook();
  s_frameOrigin = LoopSteps;
  uint32_t now = PlatformMilliseconds();
  uint32_t elapsed = now - FrameStartTime;
  if (elapsed == 0) {
    SetStatusText(1, "FPS: inf");
  } else {
    float rate = 1.0f / (float(elapsed) * 0.001f);
    SetStatusText(1, "FPS: %.2f", double(rate));
  }
  PresentFrame(MainWindow);
  FrameStartTime = now;
}

// What the loop does after its look at the slow conditions.
enum class EventOutcome {
  Step,         // execute the instruction at PC
  End,          // leave the loop
  SwitchModel,  // leave the loop and run the other model's
  Restart,      // an interrupt was accepted: begin the step again at the handler
  Sleep,        // SLEEP goes on: count the step without executing anything
};

template <bool kConsole>
EventOutcome HandleEvents() {
  s_pcSnapshot.store(CpuState.PC, std::memory_order_relaxed);
  if (s_stopRequested.load(std::memory_order_relaxed)) {
    LastStopReason = StopReason::Requested;
    return EventOutcome::End;
  }
  if (StepLimit && ExecutedSteps.load(std::memory_order_relaxed) + LoopSteps >= StepLimit) {
    LastStopReason = StopReason::StepLimit;
    return EventOutcome::End;
  }
  if (SerialOutputWaiting()) ServiceSerialPort();  // the host end was full
  if (ConsoleHardware() != kConsole) return EventOutcome::SwitchModel;  // reset meanwhile
  if constexpr (kConsole) {
    uint64_t now = s_cycleOffset + LoopSteps;
    if (CpuSleeping) {
      uint64_t due = NextConsoleEventCycle();
      if (due != kNoCycle && due > now) {
        s_cycleOffset += due - now;
        now = due;
      }
    }
    bool accepted = ServiceConsoleEvents(now);
    ScheduleNextEvent<true>(LoopSteps + 1);
    if (accepted) return EventOutcome::Restart;
    if (CpuSleeping) {
      s_nextEventStep = LoopSteps + 1;
      return EventOutcome::Sleep;
    }
  } else {
    uint32_t frame = uint32_t(LoopSteps - s_frameOrigin);
    if ((frame & FrameStepBits) == FrameStepBits && (DisplayModeConfigCell() & 1)) FrameBlock();
    ScheduleNextEvent<false>(LoopSteps + 1);
  }
  return EventOutcome::Step;
}

void ServicePeripheralWrites() {
  StepAttention &= ~AttentionPeripheral;
  if (MapleEnable.Get() == 1 && MapleStatus.Get() == 1) {
    RunMapleDma();
    if (ConsoleHardware()) RaiseAsicEvent(AsicMapleDmaEnd);
  }
  if (!ConsoleHardware()) SerialTransmitReady();  // the console's status tells the truth
}

// Host time that `cycles` of the console's clock take.
HostClock::duration HostTimeOf(uint64_t cycles) {
  return std::chrono::duration_cast<HostClock::duration>(
      std::chrono::nanoseconds(cycles * (1'000'000'000 / kCpuClockHz)));
}

void StartPacing(uint64_t cycle) {
  s_paceStartTime = s_rateStartTime = HostClock::now();
  s_paceStartCycle = s_rateStartCycle = cycle;
  s_rateFrames = 0;
}

// Waits until the host has caught up with the emulated time (when the speed limit is
// on), and every half second shows the frame rate and the speed against real time.
void PaceAndShowSpeed(uint64_t cycle) {
  HostClock::time_point now = HostClock::now();
  if (RealTimeLimit.load(std::memory_order_relaxed)) {
    HostClock::time_point due = s_paceStartTime + HostTimeOf(cycle - s_paceStartCycle);
    if (due > now) {
      std::this_thread::sleep_for(due - now);
      now = HostClock::now();
    } else if (now - due > kMostBehind) {
      s_paceStartTime = now;
      s_paceStartCycle = cycle;
    }
  } else {
    s_paceStartTime = now;
    s_paceStartCycle = cycle;
  }
  ++s_rateFrames;
  HostClock::duration elapsed = now - s_rateStartTime;
  if (elapsed < kRateInterval) return;
  double seconds = std::chrono::duration<double>(elapsed).count();
  double emulated = double(cycle - s_rateStartCycle) / double(kCpuClockHz);
  SetStatusText(1, "FPS: %.2f  Speed: %.0f%%", s_rateFrames / seconds, 100.0 * emulated / seconds);
  s_rateStartTime = now;
  s_rateStartCycle = cycle;
  s_rateFrames = 0;
}

void EndLoop() {
  ComposeStatusRegister();
  EndLazyTimer();
  s_storedCycle = s_cycleOffset + LoopSteps;
  FrameStepCounter = uint32_t(LoopSteps - s_frameOrigin);
  MachineMemory.WrapCounter = uint32_t((s_wrapAtStart + LoopSteps) & 1023);
  ExecutedSteps.fetch_add(LoopSteps, std::memory_order_relaxed);
  LoopSteps = 0;
  s_loopActive.store(false, std::memory_order_release);
}

void ReportStopped() {
  DebugPrint("Stopping emulation...");
  SetStatusText(0, "Status: Emulation Stopped");
}

void JoinFinishedThread() {
  if (s_emulationThreadHandle) {
    PlatformJoinThread(s_emulationThreadHandle);
    s_emulationThreadHandle = nullptr;
  }
}

// The body of every step, single or in the loop: the BIOS call when PC is on its
// address, then the instruction at PC.
inline void ExecuteStep() {
  if (CpuState.PC == BiosCallAddress) ServiceBiosCall(Reg(6), Reg(7));
  ExecuteCurrentInstruction();
}

}  // namespace

uint64_t CurrentCycle() {
  if (s_loopActive.load(std::memory_order_acquire)) return s_cycleOffset + StepsNow();
  return s_storedCycle;
}

void SkipToCycle(uint64_t cycle) {
  uint64_t now = CurrentCycle();
  if (cycle <= now) return;
  if (s_loopActive.load(std::memory_order_acquire))
    s_cycleOffset += cycle - now;
  else
    s_storedCycle = cycle;
}

void ResetCycleCount() {
  s_storedCycle = 0;
  s_cycleOffset = uint64_t(0) - StepsNow();
}

void ConsoleVerticalBlank() {
  if (DisplayModeConfigCell() & 1) {
    FollowScreenLook();
    PresentFrame(MainWindow);
  }
  if (s_isEmulationThread) PaceAndShowSpeed(CurrentCycle());
}

uint64_t LoopStepsNow() { return StepsNow(); }

void SetBreakpointAddress(uint32_t address) {
  BreakpointAddress.store(address);
  BlockFlushRequested.store(true);  // blocks end before the breakpoint when decoded
}

uint32_t CurrentWrapCounter() {
  if (s_loopActive.load(std::memory_order_acquire))
    return uint32_t((s_wrapAtStart + StepsNow()) & 1023);
  return MachineMemory.WrapCounter;
}

bool OnEmulationThread() { return s_isEmulationThread; }

uint32_t CurrentPcSnapshot() {
  // Only the GUI thread starts a thread, so a clear flag stays clear during the read;
  // a thread that ended by itself published its last PC before clearing it.
  if (EmulationRunning.load(std::memory_order_acquire) == 0) return CpuState.PC;
  return s_pcSnapshot.load(std::memory_order_relaxed);
}

void FollowScreenLook() {
  uint32_t look = ScreenLookCell();
  if (look == LastScreenLook) return;
  uint32_t lines = ((look >> 10) & 0x3FF) + 1;
  ReleaseDisplay();
  if (lines == 240)
    SetUpDisplay(MainWindow, 320, 240);
  else
    SetUpDisplay(MainWindow, 640, 480);
  LastScreenLook = look;
}

void ApplyHardwareModelSetting() {
  HardwareModelKind before = ActiveHardwareModel;
  ActiveHardwareModel = ParseHardwareModel(Settings.HardwareModel.c_str());
  // A load that switches the console model on starts its clock as a reset does.
  if (ActiveHardwareModel != before && ConsoleHardware()) ResetConsoleHardware();
}

void ResetMachine() {
  ApplyHardwareModelSetting();
  ResetHardwareRegisters();
  ResetSerialPort();
  if (ConsoleHardware()) ResetConsoleHardware();
  BreakpointAddress = NoBreakpoint;
  if (BiosLoaded) return;
  uint8_t* ram = MachineMemory.SystemRam;
  auto word = [ram](uint32_t address, uint16_t value) {
    std::memcpy(ram + SystemRamOffset(address), &value, 2);
  };
  auto longWord = [ram](uint32_t address, uint32_t value) {
    std::memcpy(ram + SystemRamOffset(address), &value, 4);
  };
  word(0x8C000000, 0x000B);  // RTS
  word(0x8C000002, 0x0009);  // NOP
  word(0x8C000018, 0x000B);
  word(0x8C00001A, 0x0009);
  longWord(0x8C0000B0, 0x8C000000);
  longWord(0x8C0000B4, 0x8C003B80);
  longWord(0x8C0000BC, BiosCallAddress);
  longWord(0x8C0000E0, 0x8C000000);
  word(0x8C001000, 0x0009);  // NOP, then RTS, NOP: the BIOS-call entry
  word(0x8C001002, 0x000B);
  word(0x8C001004, 0x0009);
  word(0x8C003B80, 0xD002);  // MOV.L @(8,PC),R0
  if (ConsoleHardware()) {
    // The font vector's function in R1: 0 gives the font's address, the others
    // (1 lock, 2 unlock) succeed with 0.
    word(0x8C003B82, 0x2118);  // TST R1,R1
    word(0x8C003B84, 0x8900);  // BT 0x8C003B88
    word(0x8C003B86, 0xE000);  // MOV #0,R0
    word(0x8C003B88, 0x000B);  // RTS
    word(0x8C003B8A, 0x0009);  // NOP
  } else {
    word(0x8C003B82, 0x000B);
    word(0x8C003B84, 0x0009);
  }
  longWord(0x8C003B8C, 0xA0100020);
  CpuState.GBR = 0x8C000000;
  CpuState.VBR = 0x8C000000;
  // The boot ROM enters the bootstrap with its stack here.
  if (ConsoleHardware()) CpuState.R[0][15] = CpuState.R[1][15] = 0x8C00F400;
  // The console's boot ROM hands over with exceptions unblocked (an exception with
  // BL = 1 would reset the SH-4).
  if (ConsoleHardware()) CpuState.BL = 0;
}

bool PerformCpuStep() {
  ArmWatchHitsOnThisThread(true);
  ComposeStatusRegister();
  SyncRegisterBanks();
  if (!ConsoleHardware()) {
    SyncLazyTimer();
    ExecuteStep();
    TimerTick();
  } else if (CpuSleeping) {
    // Console model: a sleeping CPU waits for the next event instead of a step.
    SkipToCycle(NextConsoleEventCycle());
  } else {
    // Console model: one cycle per step.
    ExecuteStep();
    if (StepAttention & AttentionException) ApplyPendingException();
    if (StepAttention & AttentionPeripheral) ServicePeripheralWrites();
    s_storedCycle = CurrentCycle() + 1;
  }
  ArmWatchHitsOnThisThread(false);
  const bool watched = (StepAttention & AttentionWatchpoint) != 0;
  StepAttention &= ~(AttentionEndThread | AttentionWatchpoint | AttentionEvents);
  if (ConsoleHardware()) ServiceConsoleEvents(CurrentCycle());
  if (watched) ReportWatchHit();
  return watched;
}

void ReportWatchHit() {
  [[maybe_unused]] const WatchHitRecord& hit = LastWatchHit;  // no debug lines in release
  DebugPrint("Watchpoint (%s 0x%08X) hit by 0x%08X: %s of %u bytes at 0x%08X, old 0x%X, new 0x%X",
             WatchKindName(hit.Kind), hit.WatchAddress, hit.Pc, hit.Write ? "write" : "read",
             hit.Size, hit.Address, hit.OldValue, hit.NewValue);
}

namespace {

// A step whose instruction left StepAttention set.
enum class AfterStep {
  Counted,  // the step is done and counted
  Ended,    // the instruction stopped the run: the step is not counted
  Stopped,  // a watchpoint saw the step's access: counted, and the loop stops
};

template <bool kConsole>
inline AfterStep ServiceStepAttention() {
  if constexpr (kConsole) {
    if (StepAttention & AttentionException) ApplyPendingException();
  }
  if (StepAttention & AttentionEndThread) return AfterStep::Ended;  // unhandled instruction
  if (StepAttention & AttentionPeripheral) ServicePeripheralWrites();
  if (StepAttention & AttentionWatchpoint) {
    // The access has completed: the step is finished, then the loop stops.
    StepAttention &= ~AttentionWatchpoint;
    ++LoopSteps;
    ReportWatchHit();
    LastStopReason = StopReason::Watchpoint;
    ReportStopped();
    return AfterStep::Stopped;
  }
  if (StepAttention & AttentionEvents) {
    StepAttention &= ~AttentionEvents;
    s_nextEventStep = LoopSteps + 1;
  }
  if constexpr (!kConsole) StepAttention &= ~AttentionException;
  StepAttention &= ~AttentionCode;
  ++LoopSteps;
  return AfterStep::Counted;
}

// Runs the ops from `ops` (the block at `pc`) to the last, or to one that leaves
// StepAttention set. LoopSteps stays at the block's start while they run (StepsNow
// counts from PC).
inline void RunChain(const BlockOp* ops, uint32_t pc, uint32_t* bank) {
  RunningPc = pc;
  RunningOps = ops;
  ops->Handler(ops, bank);
  RunningOps = nullptr;
}

// Runs `count` ops from `ops` (the block at `pc`); false when the loop must end.
// Afterwards LoopSteps counts the steps done.
template <bool kConsole>
inline bool RunOps(const BlockOp* ops, uint32_t pc, uint32_t count, uint32_t* bank) {
  RunChain(ops, pc, bank);
  if (StepAttention) [[unlikely]]
    return ServiceStepAttention<kConsole>() == AfterStep::Counted;
  LoopSteps += count;
  return true;
}

// Runs the first `count` instructions of `block` only: a copy whose last op is there.
template <bool kConsole>
[[gnu::noinline]] bool RunBlockPart(const DecodedBlock* block, uint32_t count) {
  if (count == block->Count) return RunOps<kConsole>(block->Ops, block->Pc, count, ActiveBank());
  BlockOp ops[kMaxBlockLength];
  std::memcpy(ops, block->Ops, count * sizeof(BlockOp));
  ops[count - 1].Handler = LastHandlerOf(ops[count - 1].Opcode);
  return RunOps<kConsole>(ops, block->Pc, count, ActiveBank());
}

// The steps until the loop ends, for one model (the simple model's has no console work
// in it at all), with or without a breakpoint set, and by blocks or step by step. The set
// is changed only while no thread runs, so a thread started without one never tests it.
//
// By blocks, the checks at the top are made for a block's first instruction; the rest
// of the block needs none of them: it holds no breakpoint, exit or BIOS-call address
// (decoding ends before those), it is cut before the step at which the slow conditions
// are due, and it ends after any instruction that
// leaves StepAttention set (an exception, a stop, a watch hit, a store into code ...).
template <bool kConsole, bool kBreakpointSet, bool kBlocks>
EventOutcome RunSteps() {
  CpuStateRecord& cpu = CpuState;
  for (;;) {
    SyncRegisterBanks();
    if constexpr (kBlocks) {
      // The common case: whole blocks, one after the other, that none of the checks
      // below can stop. Blocks never start at the exit address, the breakpoint or an
      // address of the set, and end before them; a block runs only when the events are
      // not due within it and no other thread changed the breakpoint or memory. After
      // a block that may have changed the bank, or an instruction that left
      // StepAttention set, the loop starts again with the bank sync.
      uint32_t* bank = ActiveBank();
      bool again = false;
      for (;;) {
        const DecodedBlock* block = FindBlock(cpu.PC, kBreakpointSet);
        if (!block || s_nextEventStep - LoopSteps < block->Count ||
            BlockFlushRequested.load(std::memory_order_relaxed)) [[unlikely]]
          break;
        RunChain(block->Ops, block->Pc, bank);
        if (StepAttention) [[unlikely]] {
          if (ServiceStepAttention<kConsole>() != AfterStep::Counted) return EventOutcome::End;
          again = true;
          break;
        }
        LoopSteps += block->Count;
        if (block->ChangesBank) [[unlikely]] {
          again = true;
          break;
        }
      }
      if (again) continue;
    }
#ifndef KESTROVA_RELEASE
    if (cpu.PC == BreakpointAddress.load(std::memory_order_relaxed)) {
      DebugPrint("Breakpoint encountered at 0x%08X", cpu.PC);
      BreakpointAddress.store(NoBreakpoint, std::memory_order_relaxed);
      LastStopReason = StopReason::Breakpoint;
      ReportStopped();
      return EventOutcome::End;
    }
    // A thread started at a set address executes it: that is how it goes on from there.
    if (kBreakpointSet && BreakpointSetMayContain(cpu.PC) && LoopSteps != 0 &&
        BreakpointSetContains(cpu.PC)) {
      DebugPrint("Breakpoint hit at 0x%08X", cpu.PC);
      LastStopReason = StopReason::BreakpointSet;
      ReportStopped();
      return EventOutcome::End;
    }
    if (cpu.PC == ProgramExitAddress) {
      DebugPrint("program terminated, return code 0x%x", Reg(0));
      PresentFrame(MainWindow);
      LastStopReason = StopReason::ProgramExit;
      ReportStopped();
      return EventOutcome::End;
    }
#endif
    if (LoopSteps == s_nextEventStep) {
      EventOutcome outcome = HandleEvents<kConsole>();
      if (outcome == EventOutcome::End || outcome == EventOutcome::SwitchModel) return outcome;
      if constexpr (kConsole) {
        if (outcome == EventOutcome::Restart) continue;
        if (outcome == EventOutcome::Sleep) {
          ++LoopSteps;
          continue;
        }
      }
    }
    if constexpr (kBlocks) {
      if (BlockFlushRequested.load(std::memory_order_relaxed)) [[unlikely]] {
        BlockFlushRequested.store(false, std::memory_order_relaxed);
        FlushDecodedBlocks();
      }
      const DecodedBlock* block = FindBlock(cpu.PC, kBreakpointSet);
      uint32_t count = block ? block->Count : 0;
      uint64_t room = s_nextEventStep - LoopSteps;
      if (room < count) count = uint32_t(room);
#ifndef KESTROVA_RELEASE
      uint32_t toBreakpoint = BreakpointAddress.load(std::memory_order_relaxed) - cpu.PC;
      if (toBreakpoint < 2 * count) count = toBreakpoint / 2;
#endif
      if (count != 0) {
        if (RunBlockPart<kConsole>(block, count)) continue;
        return EventOutcome::End;
      }
    }
    ExecuteStep();
    if (StepAttention) {
      if (ServiceStepAttention<kConsole>() != AfterStep::Counted) return EventOutcome::End;
    } else {
      ++LoopSteps;
    }
  }
}

template <bool kConsole, bool kBlocks>
EventOutcome RunStepsOfModel() {
  return BreakpointSetCount ? RunSteps<kConsole, true, kBlocks>()
                            : RunSteps<kConsole, false, kBlocks>();
}

template <bool kConsole>
EventOutcome RunStepsOfModel(bool blocks) {
  return blocks ? RunStepsOfModel<kConsole, true>() : RunStepsOfModel<kConsole, false>();
}

}  // namespace

void EmulationThread() {
  s_isEmulationThread = true;
  ArmWatchHitsOnThisThread(true);
  CpuState.PreviousBank = CpuState.RB;
  LastScreenLook = ScreenLookCell();
  PlatformRequestHighProcessPriority();
  PlatformRequestNormalThreadPriority();
  FrameStartTime = PlatformMilliseconds();

  for (;;) {
    LoopSteps = 0;
    s_wrapAtStart = MachineMemory.WrapCounter;
    s_frameOrigin =
        uint64_t(0) - FrameStepCounter;  // LoopSteps - s_frameOrigin == FrameStepCounter
    s_cycleOffset = s_storedCycle;
    StartPacing(s_storedCycle);
    StepAttention = AttentionPeripheral;  // memory may have changed while stopped
    s_loopActive.store(true, std::memory_order_release);
    bool console = ConsoleHardware();
    if (console) {
      s_nextEventStep = 0;  // a request may be pending already
    } else {
      ScheduleNextEvent<false>(0);
      StartLazyTimer();
    }
    const bool blocks = BlockDispatchEnabled;
    if (blocks) {
      // Memory, the breakpoint set and the model may all have changed while stopped.
      BlockFlushRequested.store(false, std::memory_order_relaxed);
      FlushDecodedBlocks();
    }
    EventOutcome outcome =
        console ? RunStepsOfModel<true>(blocks) : RunStepsOfModel<false>(blocks);
    StepAttention &= ~(AttentionEndThread | AttentionWatchpoint);
    EndLoop();
    if (outcome != EventOutcome::SwitchModel) break;
  }
  EmulationRunning.store(0, std::memory_order_release);
  ArmWatchHitsOnThisThread(false);
  s_isEmulationThread = false;
}

void StartEmulation(bool report) {
  if (report) {
    DebugPrint("Starting emulation...");
    SetStatusText(0, "Status: Emulating...");
  }
  std::lock_guard<std::mutex> lock(s_controlMutex);
  if (EmulationRunning.load()) return;
  JoinFinishedThread();  // a thread that ended by itself
  s_stopRequested = false;
  LastStopReason = StopReason::None;
  s_pcSnapshot.store(CpuState.PC, std::memory_order_relaxed);
  EmulationRunning.store(1);
  s_emulationThreadHandle = PlatformCreateThread(EmulationThread);
  if (!s_emulationThreadHandle) EmulationRunning.store(0);
}

void StopEmulation(bool report) {
  if (s_isEmulationThread) {
    // Ends the thread after the current handler returns: the loop leaves before this
    // step's timer tick, peripheral service and step count.
    if (report && !s_stopRequested.load()) ReportStopped();
    StepAttention |= AttentionEndThread;
    return;
  }
  if (report) ReportStopped();
  std::lock_guard<std::mutex> lock(s_controlMutex);
  if (!s_emulationThreadHandle) return;
  s_stopRequested = true;
  // A message box the emulation thread waits in is answered, so the join cannot hang.
  PlatformRefuseWorkerDialogs(true);
  JoinFinishedThread();
  PlatformRefuseWorkerDialogs(false);
  s_stopRequested = false;
  EmulationRunning.store(0);
}

void WaitForEmulationEnd() {
  std::lock_guard<std::mutex> lock(s_controlMutex);
  JoinFinishedThread();
}

void ShutdownEmulator() {
  DebugPrint("Shutting down...");
  StopEmulation(true);
  Controller_CloseInputObject();
  ReleaseDisplay();
  UnloadControllerPlugin();
  FreeMachineMemory();
  if (IsoLoaded) FreeIsoImage();
  DebugPrint("!shutdown complete");
}
