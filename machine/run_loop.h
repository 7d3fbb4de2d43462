// The emulation thread and its control from the GUI thread.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<uint32_t> EmulationRunning;
// 0xFFFFFFFF: none. Written by the debug console on the GUI thread while the loop reads
// it each step, so it is atomic; the loop's relaxed load is a plain load on x86.
extern std::atomic<uint32_t> BreakpointAddress;
extern uint32_t FrameStepCounter;
extern uint32_t LastScreenLook;
extern uint32_t FrameStartTime;

constexpr uint32_t NoBreakpoint = 0xFFFFFFFF;
constexpr uint32_t ProgramExitAddress = 0xAC00E0B2;
constexpr uint32_t BiosCallAddress = 0x8C001000;
constexpr uint32_t FrameStepBits = 200000;

// Why the last emulation thread ended.
enum class StopReason {
  None,
  Requested,
  Breakpoint,
  ProgramExit,
  Unhandled,
  StepLimit,
  BreakpointSet,  // an address of the breakpoint set (debug_points.h)
  Watchpoint,     // LastWatchHit tells which access
};
extern std::atomic<StopReason> LastStopReason;

// Steps executed by emulation threads since program start (kept by the loop).
extern std::atomic<uint64_t> ExecutedSteps;
// Steps the running loop has counted so far; inside a decoded block, those before the
// block (LoopStepsNow is exact during every instruction).
extern uint64_t LoopSteps;
// When non-zero, the thread stops by itself once ExecutedSteps reaches it (kestrova-run).
extern uint64_t StepLimit;
// Console model: at each vertical blank the thread waits until the host has caught up
// with the emulated time (200 million cycles a second). Off unless the front end sets
// it, so kestrova-run and the tests run flat out; the simple model never waits.
extern std::atomic<bool> RealTimeLimit;

// The loop runs instructions in decoded blocks, with its checks made once per block;
// false runs every step through the plain per-step path. Read when a thread starts (the
// exactness tests compare both).
extern bool BlockDispatchEnabled;

// Steps the running loop has counted so far; exact during every instruction (the
// simple model's timer works its counts out from it).
uint64_t LoopStepsNow();

// WrapCounter as the program sees it at 0xA05F810C (the loop advances it per step).
uint32_t CurrentWrapCounter();

// The debug console's breakpoint, from any thread: it takes effect before the next
// decoded block starts.
void SetBreakpointAddress(uint32_t address);

void ResetMachine();
// Takes the model of Settings.HardwareModel (ResetMachine and the load commands).
void ApplyHardwareModelSetting();
void StartEmulation(bool report);
void StopEmulation(bool report);
void EmulationThread();
void ShutdownEmulator();

// The CPU part of one step, as the debugger's single step performs it:
// SR composed, banks synced, the BIOS-call hook at 0x8C001000, one instruction,
// one timer tick. Returns true when a watchpoint saw an access of the instruction
// (LastWatchHit).
bool PerformCpuStep();

// The debug line of a watch hit (LastWatchHit).
void ReportWatchHit();

// Waits until the emulation thread has ended by itself (breakpoint, program exit,
// unhandled instruction, step limit) and releases it. For kestrova-run and tests.
void WaitForEmulationEnd();
// True while called on the emulation thread.
bool OnEmulationThread();

// PC for the GUI thread: CpuState.PC while no emulation thread runs, otherwise a
// snapshot the loop takes at its start and every few thousand steps.
uint32_t CurrentPcSnapshot();

// The frame block's resize: when the Screen Look register no longer holds
// LastScreenLook, the display objects are made again for the main window, 320 x 240
// for a frame of 240 lines and 640 x 480 otherwise.
void FollowScreenLook();
