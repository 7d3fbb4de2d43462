#include "machine/console.h"

#include "cpu/cpu_state.h"
#include "machine/beam.h"
#include "machine/clock.h"
#include "machine/memory.h"
#include "machine/registers.h"
#include "machine/run_loop.h"
#include "machine/timer_unit.h"
#include "services/message_output.h"

uint32_t CpuSleeping = 0;

namespace {

// System ASIC interrupt registers, offsets from 0xA05F6900.
constexpr uint32_t kAsicBase = 0x005F6900;  // under any of the top three address bits
constexpr uint32_t kAsicSize = 0x40;
uint32_t s_istnrm, s_isterr;
uint32_t s_masks[3][3];                         // [level 2, 4, 6][NRM, EXT, ERR]
constexpr uint32_t kIstnrmEvents = 0x3FFFFFFF;  // bits 30 and 31 summarise ISTEXT, ISTERR

constexpr uint32_t kTmuWindow = 0x0FD80000;  // low 28 bits
constexpr uint32_t kIntcWindow = 0x0FD00000;

// A write to the timers or the beam's registers is taken in at the next event service,
// with the cycle it happened at.
bool s_timerWritten, s_beamWritten;
uint64_t s_timerWriteCycle, s_beamWriteCycle;

struct PendingException {
  uint32_t Code, Pc, Sr, R15, Blocked, Opcode;
};
PendingException s_exception;

uint32_t Istnrm() {
  uint32_t value = s_istnrm;
  if (s_isterr) value |= 1u << 31;
  return value;
}

// The ASIC's highest unmasked level (6, 4, 2) as the IRL priority, or 0.
uint32_t AsicLevel() {
  static const uint32_t levels[3] = {2, 4, 6};
  uint32_t sources[3] = {s_istnrm & kIstnrmEvents, 0, s_isterr};
  for (int level = 2; level >= 0; --level)
    for (int s = 0; s < 3; ++s)
      if (sources[s] & s_masks[level][s]) return levels[level];
  return 0;
}

struct Request {
  uint32_t Priority, Code;
};

// The most urgent request; on equal priority IRL comes first, then TMU 0, 1, 2, then
// the serial port, as the SH-4's fixed order has them.
Request MostUrgentRequest() {
  Request best{0, 0};
  auto offer = [&best](uint32_t priority, uint32_t code) {
    if (priority > best.Priority) best = {priority, code};
  };
  if (uint32_t level = AsicLevel()) offer(level, 0x200 + 0x20 * (15 - level));
  uint32_t ipra = IPRA.Get(), timers = TimerInterruptRequests();
  for (int ch = 0; ch < 3; ++ch)
    if (timers >> ch & 1) offer((ipra >> (12 - 4 * ch)) & 15, 0x400 + 0x20 * ch);
  uint32_t scif = (IPRC.Get() >> 4) & 15;
  if (scif) {
    uint32_t control = SCSCR2.Get(), status = SCFSR2.Get();
    // The first of the port's requests that its enable bit lets through.
    const struct {
      uint32_t Enable, Flags, Code;
    } kinds[] = {
        {0x40, 0x8C, 0x700},  // RIE: ER, FER, PER
        {0x40, 0x03, 0x720},  // RIE: RDF, DR
        {0x40, 0x10, 0x740},  // RIE: BRK
        {0x80, 0x20, 0x760},  // TIE: TDFE
    };
    for (const auto& kind : kinds) {
      if ((control & kind.Enable) && (status & kind.Flags)) {
        offer(scif, kind.Code);
        break;
      }
    }
  }
  return best;
}

bool AcceptInterrupt() {
  CpuStateRecord& c = CpuState;
  if (c.BL) return false;
  Request r = MostUrgentRequest();
  if (r.Priority <= c.IMASK) return false;
  c.SPC = c.PC;
  c.SSR = ComposedStatusRegister();
  c.SGR = c.R[c.PreviousBank][15];  // R8-R15 are current in the bank last synced
  INTEVT.Set(r.Code);
  c.MD = c.RB = c.BL = 1;
  c.PC = c.VBR + 0x600;
  CpuSleeping = 0;
  return true;
}

void FireBeamEvent(BeamEvent event) {
  switch (event) {
    case BeamVblankIn:
      s_istnrm |= AsicVblankIn;
      ConsoleVerticalBlank();
      break;
    case BeamVblankOut: s_istnrm |= AsicVblankOut; break;
    default: s_istnrm |= AsicHblank; break;
  }
}

[[maybe_unused]] const char* ExceptionName(uint32_t code) {
  switch (code) {
    case ExceptionTrapa: return "TRAPA";
    case ExceptionGeneralIllegal: return "general illegal instruction";
    case ExceptionSlotIllegal: return "slot illegal instruction";
  }
  return "exception";
}

inline void NeedEventService() { StepAttention |= AttentionEvents; }

}  // namespace

void ResetConsoleHardware() {
  ResetCycleCount();
  s_istnrm = s_isterr = 0;
  for (auto& level : s_masks)
    for (uint32_t& mask : level) mask = 0;
  s_timerWritten = s_beamWritten = false;
  s_exception = {};
  CpuSleeping = 0;
  ResetTimerUnit(0);
  ResetBeam(0);
}

uint64_t NextConsoleEventCycle() {
  uint64_t beam = NextBeamEventCycle(), timer = NextTimerInterruptCycle();
  return beam < timer ? beam : timer;
}

bool ServiceConsoleEvents(uint64_t now) {
  if (s_timerWritten) {
    s_timerWritten = false;
    TimerUnitWritten(0, s_timerWriteCycle);
  }
  if (s_beamWritten) {
    s_beamWritten = false;
    BeamTimingWritten(s_beamWriteCycle);
  }
  SyncTimerUnit(now);
  RunBeamEvents(now, FireBeamEvent);
  return AcceptInterrupt();
}

void EnterSleep() {
  CpuSleeping = 1;
  NeedEventService();
}

void RaiseCpuException(uint32_t code) {
  const CpuStateRecord& c = CpuState;
  s_exception.Code = code;
  s_exception.Pc = c.PC;
  s_exception.Sr = ComposedStatusRegister();
  s_exception.R15 = c.R[c.PreviousBank][15];
  s_exception.Blocked = c.BL;
  s_exception.Opcode = c.CurrentOpcode;
  StepAttention |= AttentionException;
}

void StopOnBlockedException([[maybe_unused]] uint32_t code, uint32_t pc) {
  DebugPrint(
      "*Exception 0x%03X (%s) at H'%08X while SR.BL = 1: the SH-4 resets here; "
      "emulation stopped",
      code, ExceptionName(code), pc);
  CpuState.PC = pc;
  LastStopReason = StopReason::Unhandled;
  StopEmulation(true);
}

void ApplyPendingException() {
  StepAttention &= ~AttentionException;
  const PendingException& e = s_exception;
  if (e.Blocked) {
    StopOnBlockedException(e.Code, e.Pc);
    return;
  }
  CpuStateRecord& c = CpuState;
  c.SPC = e.Pc;
  c.SSR = e.Sr;
  c.SGR = e.R15;
  EXPEVT.Set(e.Code);
  c.MD = c.RB = c.BL = 1;
  c.PC = c.VBR + 0x100;
  DebugPrint("@Exception 0x%03X (%s H'%04X) at H'%08X: handler at VBR + 0x100 = H'%08X", e.Code,
             ExceptionName(e.Code), e.Opcode & 0xFFFF, e.Pc, c.PC);
}

void RaiseAsicEvent(uint32_t events) {
  s_istnrm |= events & kIstnrmEvents;
  NeedEventService();
}

bool ConsoleBusRead(uint32_t address, uint32_t width, uint32_t& value) {
  if ((address & 0x0FFFFFFF) - kTmuWindow <= 0x30) {
    SyncTimerUnit(CurrentCycle());
    return false;  // the block's cells are up to date; the bus reads them
  }
  if (address - SpgStatusAddress < 4) {  // also read a byte or half at a time
    value = BeamStatus(CurrentCycle()) >> 8 * (address - SpgStatusAddress);
    return true;
  }
  if (width != 4) return false;
  uint32_t offset = (address & 0x1FFFFFFF) - kAsicBase;
  if (offset >= kAsicSize) return false;
  switch (offset) {
    case 0x00: value = Istnrm(); break;
    case 0x04: value = 0; break;  // no external source is emulated
    case 0x08: value = s_isterr; break;
    default:
      value = (offset & 0xC) != 0xC && offset >= 0x10
                  ? s_masks[offset / 0x10 - 1][(offset & 0xC) / 4]
                  : 0;
      break;
  }
  return true;
}

bool ConsoleBusWrite(uint32_t address, uint32_t width, uint32_t value) {
  uint32_t low = address & 0x0FFFFFFF;
  if (low - kTmuWindow <= 0x2C) {
    uint64_t now = CurrentCycle();
    SyncTimerUnit(now);
    s_timerWritten = true;
    s_timerWriteCycle = now;
    NeedEventService();
    return false;  // stored by the bus as usual
  }
  if (low - kIntcWindow <= 0x0C) {
    NeedEventService();
    return false;
  }
  if (width != 4) return false;
  if (IsBeamTimingRegister(address)) {
    s_beamWritten = true;
    s_beamWriteCycle = CurrentCycle();
    NeedEventService();
    return false;
  }
  uint32_t offset = (address & 0x1FFFFFFF) - kAsicBase;
  if (offset >= kAsicSize) return false;
  switch (offset) {
    case 0x00: s_istnrm &= ~(value & kIstnrmEvents); break;  // writing 1 clears
    case 0x04: break;
    case 0x08: s_isterr &= ~value; break;
    default:
      if ((offset & 0xC) != 0xC && offset >= 0x10)
        s_masks[offset / 0x10 - 1][(offset & 0xC) / 4] = value;
      break;
  }
  NeedEventService();
  return true;
}
