#include "machine/beam.h"

#include <numeric>

#include "machine/clock.h"
#include "machine/memory.h"

namespace {

struct Timing {
  uint64_t ClocksPerLine;
  uint64_t FieldLines[2];  // interlaced: the two fields of a frame; else one field twice
  uint64_t PixelHz;
  uint64_t PixelsPer, CyclesPer;  // pixel clocks per CPU cycles, as a reduced fraction
  bool Interlaced;
  uint32_t VblankIn, VblankOut;
  uint32_t HblankMode, HblankLine, HblankClock;
  uint32_t VblankStart, VblankEnd, HblankStart, HblankEnd;
};

Timing s_timing;
uint64_t s_origin;  // cycle at which field 0, line 0, clock 0 began
uint64_t s_next[BeamEventCount];

uint32_t Cell(uint32_t address) { return *SystemRegisterCell(address); }

Timing ReadTiming() {
  Timing t{};
  uint32_t load = Cell(SpgLoadAddress), control = Cell(SpgControlAddress);
  uint64_t clocks = (load & 0x3FF) + 1, lines = ((load >> 16) & 0x3FF) + 1;
  // A line or frame too short to be a picture is taken as unset.
  if (clocks < 16) clocks = (kDefaultSpgLoad & 0x3FF) + 1;
  if (lines < 2) lines = ((kDefaultSpgLoad >> 16) & 0x3FF) + 1;
  t.ClocksPerLine = clocks;
  t.Interlaced = control & 0x10;
  t.FieldLines[0] = t.Interlaced ? (lines + 1) / 2 : lines;
  t.FieldLines[1] = t.Interlaced ? lines / 2 : lines;
  t.PixelHz = (control & 0xC0) ? kVideoClockHz / 2 : kVideoClockHz;  // NTSC or PAL
  uint64_t common = std::gcd(t.PixelHz, kCpuClockHz);
  t.PixelsPer = t.PixelHz / common;
  t.CyclesPer = kCpuClockHz / common;
  uint32_t vint = Cell(SpgVblankIntAddress), hint = Cell(SpgHblankIntAddress);
  t.VblankIn = vint & 0x3FF;
  t.VblankOut = (vint >> 16) & 0x3FF;
  t.HblankLine = hint & 0x3FF;
  t.HblankMode = (hint >> 12) & 3;
  t.HblankClock = (hint >> 16) & 0x3FF;
  if (t.HblankClock >= clocks) t.HblankClock = uint32_t(clocks - 1);
  uint32_t vblank = Cell(SpgVblankAddress), hblank = Cell(SpgHblankAddress);
  t.VblankStart = vblank & 0x3FF;
  t.VblankEnd = (vblank >> 16) & 0x3FF;
  t.HblankStart = hblank & 0x3FF;
  t.HblankEnd = (hblank >> 16) & 0x3FF;
  return t;
}

bool SameScan(const Timing& a, const Timing& b) {
  return a.ClocksPerLine == b.ClocksPerLine && a.FieldLines[0] == b.FieldLines[0] &&
         a.FieldLines[1] == b.FieldLines[1] && a.PixelHz == b.PixelHz;
}

// Pixel clocks from the origin to `cycle` (rounded down), and the first cycle at which
// pixel clock `p` has begun.
uint64_t PixelAt(uint64_t cycle) {
  return (cycle - s_origin) * s_timing.PixelsPer / s_timing.CyclesPer;
}
uint64_t CycleOfPixel(uint64_t p) {
  return s_origin + (p * s_timing.CyclesPer + s_timing.PixelsPer - 1) / s_timing.PixelsPer;
}

uint64_t FrameLines() { return s_timing.FieldLines[0] + s_timing.FieldLines[1]; }

// Absolute line (since the origin) -> field number and line in the field.
void FieldOf(uint64_t absolute, uint64_t& field, uint64_t& line) {
  uint64_t frame = absolute / FrameLines(), rest = absolute % FrameLines();
  bool second = rest >= s_timing.FieldLines[0];
  field = frame * 2 + second;
  line = second ? rest - s_timing.FieldLines[0] : rest;
}
uint64_t FieldStart(uint64_t field) {
  return field / 2 * FrameLines() + (field & 1) * s_timing.FieldLines[0];
}

// The first line >= `from` of a field of `length` lines at which `event` happens.
bool EventLine(BeamEvent event, uint64_t from, uint64_t length, uint64_t& line) {
  const Timing& t = s_timing;
  auto at = [&](uint64_t l) {
    if (l < from || l >= length) return false;
    line = l;
    return true;
  };
  switch (event) {
    case BeamVblankIn: return at(t.VblankIn);
    case BeamVblankOut: return at(t.VblankOut);
    default: break;
  }
  switch (t.HblankMode) {
    case 0: return at(t.HblankLine);
    case 1: {  // every HblankLine lines
      uint64_t step = t.HblankLine ? t.HblankLine : 1;
      return at((from + step - 1) / step * step);
    }
    default: return at(from);  // every line
  }
}

// The first cycle >= `cycle` at which `event` happens.
uint64_t NextEvent(BeamEvent event, uint64_t cycle) {
  uint64_t clock = event == BeamHblank ? s_timing.HblankClock : 0;
  // Pixel clocks that begin at or after `cycle`.
  uint64_t first = cycle <= s_origin ? 0 : PixelAt(cycle - 1) + 1;
  uint64_t cpl = s_timing.ClocksPerLine;
  uint64_t absolute = first <= clock ? 0 : (first - clock + cpl - 1) / cpl;
  uint64_t field, line;
  FieldOf(absolute, field, line);
  for (int i = 0; i < 3; ++i, ++field, line = 0) {
    uint64_t found;
    if (EventLine(event, line, s_timing.FieldLines[field & 1], found))
      return CycleOfPixel((FieldStart(field) + found) * cpl + clock);
  }
  return kNoCycle;
}

void ScheduleAll(uint64_t cycle) {
  for (int e = 0; e < BeamEventCount; ++e) s_next[e] = NextEvent(BeamEvent(e), cycle);
}

// A model switched on without its reset still gets a timing (the defaults of unset
// registers) before anything divides by it.
void EnsureTiming() {
  if (s_timing.ClocksPerLine) return;
  s_timing = ReadTiming();
  s_origin = CurrentCycle();
  ScheduleAll(s_origin);
}

}  // namespace

void ResetBeam(uint64_t now) {
  const struct {
    uint32_t Address, Value;
  } defaults[] = {
      {SpgLoadAddress, kDefaultSpgLoad},           {SpgHblankAddress, kDefaultSpgHblank},
      {SpgVblankAddress, kDefaultSpgVblank},       {SpgVblankIntAddress, kDefaultSpgVblankInt},
      {SpgHblankIntAddress, kDefaultSpgHblankInt}, {SpgControlAddress, kDefaultSpgControl},
  };
  for (const auto& d : defaults) *SystemRegisterCell(d.Address) = d.Value;
  s_timing = ReadTiming();
  s_origin = now;
  ScheduleAll(now);
}

bool IsBeamTimingRegister(uint32_t address) {
  switch (address) {
    case SpgHblankIntAddress:
    case SpgVblankIntAddress:
    case SpgControlAddress:
    case SpgHblankAddress:
    case SpgLoadAddress:
    case SpgVblankAddress: return true;
  }
  return false;
}

void BeamTimingWritten(uint64_t now) {
  EnsureTiming();
  Timing t = ReadTiming();
  bool restart = !SameScan(t, s_timing);
  s_timing = t;
  if (restart) {
    s_origin = now;
    ScheduleAll(now);
  } else {
    ScheduleAll(now + 1);
  }
}

uint32_t BeamStatus(uint64_t now) {
  EnsureTiming();
  const Timing& t = s_timing;
  uint64_t p = PixelAt(now);
  uint64_t clock = p % t.ClocksPerLine, field, line;
  FieldOf(p / t.ClocksPerLine, field, line);
  bool vblank = t.VblankStart > t.VblankEnd ? line >= t.VblankStart || line < t.VblankEnd
                                            : line >= t.VblankStart && line < t.VblankEnd;
  bool hblank = t.HblankStart > t.HblankEnd ? clock >= t.HblankStart || clock < t.HblankEnd
                                            : clock >= t.HblankStart && clock < t.HblankEnd;
  uint32_t status = uint32_t(line & 0x3FF);
  if (t.Interlaced && (field & 1)) status |= 1u << 10;
  if (vblank || hblank) status |= 1u << 11;
  if (hblank) status |= 1u << 12;
  if (vblank) status |= 1u << 13;
  return status;
}

uint64_t NextBeamEventCycle() {
  uint64_t next = s_next[0];
  for (int e = 1; e < BeamEventCount; ++e)
    if (s_next[e] < next) next = s_next[e];
  return next;
}

void RunBeamEvents(uint64_t now, void (*fire)(BeamEvent event)) {
  EnsureTiming();
  for (;;) {
    uint64_t due = NextBeamEventCycle();
    if (due > now) return;
    for (int e = 0; e < BeamEventCount; ++e) {
      if (s_next[e] != due) continue;
      s_next[e] = NextEvent(BeamEvent(e), due + 1);
      fire(BeamEvent(e));
    }
  }
}
