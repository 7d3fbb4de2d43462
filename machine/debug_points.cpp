/*
 * Keeps a sorted array of breakpoint addresses and a list of watched ranges in the order they were
 * added, each behind a bitmap that rules out most addresses without a search. Adding, removing or
 * clearing entries rebuilds the bitmap from the array. A watchpoint change also moves
 * BusFastLimit, so that data accesses reach the bus slow paths, which report them to
 * CheckWatchedRead and CheckWatchedWrite. A match is recorded in LastWatchHit and flagged in
 * StepAttention.
 */
#include "machine/debug_points.h"

#include <algorithm>
#include <iterator>

#include "cpu/cpu_state.h"
#include "machine/memory.h"

uint32_t BreakpointSetCount = 0;
uint32_t WatchpointCount = 0;
WatchHitRecord LastWatchHit{};
uint64_t BreakpointFilter[1024];
uint64_t WatchPageFilter[2048];

namespace {

uint32_t s_breakpoints[BreakpointSetCapacity];
WatchpointRecord s_watchpoints[WatchpointSetCapacity];
// Starts false on each thread, so a thread takes no hits until it arms itself.
thread_local bool s_watchArmed = false;

// The P0-P3 views of one physical location compare equal.
constexpr uint32_t kPhysicalMask = 0x1FFFFFFF;

void RebuildBreakpointFilter() {
  // Addresses 128 KB apart share a bit, so clearing one bit on removal could hide another
  // breakpoint; the whole filter is rebuilt instead.
  std::fill(std::begin(BreakpointFilter), std::end(BreakpointFilter), 0);
  for (uint32_t i = 0; i < BreakpointSetCount; ++i) {
    // Must match BreakpointSetMayContain: 0x8C010000 gives bit 0x8000, which is bit 0 of word 512.
    const uint32_t bit = (s_breakpoints[i] >> 1) & 0xFFFF;
    BreakpointFilter[bit >> 6] |= uint64_t(1) << (bit & 63);
  }
}

void RebuildWatchPageFilter() {
  std::fill(std::begin(WatchPageFilter), std::end(WatchPageFilter), 0);
  for (uint32_t i = 0; i < WatchpointCount; ++i) {
    const WatchpointRecord& w = s_watchpoints[i];
    // A 4-byte range at 0x8C010FFE gives first 0xC010 and last 0xC011, so both pages are marked.
    const uint32_t first = (w.Address & kPhysicalMask) >> 12;
    const uint32_t last = ((w.Address + w.Length - 1) & kPhysicalMask) >> 12;
    // A range that wraps past the top of the address space watches every page.
    const uint32_t pages = last >= first ? last - first + 1 : 0x20000;
    for (uint32_t p = 0; p < pages && p < 0x20000; ++p) {
      const uint32_t page = (first + p) & 0x1FFFF;
      WatchPageFilter[page >> 6] |= uint64_t(1) << (page & 63);
    }
  }
}

void UpdateBusLimits() {
  RebuildWatchPageFilter();
  const bool watching = WatchpointCount != 0;
  // Exclusive bounds on the start offset: a long word may start no later than SystemRamSize - 4,
  // and 0 admits nothing.
  BusFastLimit.Byte = watching ? 0 : SystemRamSize;
  BusFastLimit.Word = watching ? 0 : SystemRamSize - 1;
  BusFastLimit.Long = watching ? 0 : SystemRamSize - 3;
}

void CheckAccess(uint32_t address, uint32_t size, bool write, uint32_t oldValue,
                 uint32_t newValue) {
  if (!s_watchArmed || (StepAttention & AttentionWatchpoint)) return;  // first hit wins
  const uint32_t start = address & kPhysicalMask;
  for (uint32_t i = 0; i < WatchpointCount; ++i) {
    const WatchpointRecord& w = s_watchpoints[i];
    if (!(w.Kind & (write ? WatchWrite : WatchRead))) continue;
    // Unsigned wrap makes the two differences enough: a 4-byte access starting 2 bytes below the
    // range has a huge start - first, but first - start is 2, so it hits.
    const uint32_t first = w.Address & kPhysicalMask;
    // Overlap of [start, start + size) and [first, first + length).
    if (start - first >= w.Length && first - start >= size) continue;
    LastWatchHit = {w.Address, w.Kind, write, address, size, oldValue, newValue, CpuState.PC};
    StepAttention |= AttentionWatchpoint;
    return;
  }
}

}  // namespace

int AddBreakpoint(uint32_t address) {
  uint32_t* end = s_breakpoints + BreakpointSetCount;
  uint32_t* at = std::lower_bound(s_breakpoints, end, address);
  // Tested before the capacity, so a repeated address succeeds even in a full set.
  if (at != end && *at == address) return 1;
  if (BreakpointSetCount == BreakpointSetCapacity) return 0;
  // Copies from the top down because source and destination overlap.
  std::copy_backward(at, end, end + 1);
  *at = address;
  ++BreakpointSetCount;
  RebuildBreakpointFilter();
  return 1;
}

int RemoveBreakpoint(uint32_t address) {
  uint32_t* end = s_breakpoints + BreakpointSetCount;
  uint32_t* at = std::lower_bound(s_breakpoints, end, address);
  if (at == end || *at != address) return 0;
  std::copy(at + 1, end, at);
  --BreakpointSetCount;
  RebuildBreakpointFilter();
  return 1;
}

void ClearBreakpointSet() {
  // Old entries stay in the array; the count alone decides what is valid.
  BreakpointSetCount = 0;
  RebuildBreakpointFilter();
}

bool BreakpointSetContains(uint32_t address) {
  if (!BreakpointSetMayContain(address)) return false;
  const uint32_t* begin = s_breakpoints;
  const uint32_t* end = begin + BreakpointSetCount;
  const uint32_t* at = std::lower_bound(begin, end, address);
  return at != end && *at == address;
}

const uint32_t* BreakpointSetAddresses() { return s_breakpoints; }

int AddWatchpoint(uint32_t address, uint32_t length, WatchKind kind) {
  if (length == 0 || (kind & WatchAccess) == 0) return 0;
  // Compares addresses as given, so 0x8C000000 and 0xAC000000 are separate entries although they
  // match the same accesses.
  for (uint32_t i = 0; i < WatchpointCount; ++i) {
    const WatchpointRecord& w = s_watchpoints[i];
    if (w.Address == address && w.Length == length && w.Kind == kind) return 1;
  }
  if (WatchpointCount == WatchpointSetCapacity) return 0;
  s_watchpoints[WatchpointCount++] = {address, length, kind};
  UpdateBusLimits();
  return 1;
}

int RemoveWatchpoint(uint32_t address, uint32_t length, WatchKind kind) {
  for (uint32_t i = 0; i < WatchpointCount; ++i) {
    const WatchpointRecord& w = s_watchpoints[i];
    if (w.Address != address || w.Length != length || w.Kind != kind) continue;
    // Closing the gap keeps the order, and with it which of two overlapping watchpoints is
    // reported.
    std::copy(s_watchpoints + i + 1, s_watchpoints + WatchpointCount, s_watchpoints + i);
    --WatchpointCount;
    UpdateBusLimits();
    return 1;
  }
  return 0;
}

void ClearWatchpointSet() {
  WatchpointCount = 0;
  UpdateBusLimits();
}

const WatchpointRecord* Watchpoints() { return s_watchpoints; }

const char* WatchKindName(WatchKind kind) {
  switch (kind) {
    case WatchWrite: return "write";
    case WatchRead: return "read";
    default: return "access";
  }
}

void CheckWatchedRead(uint32_t address, uint32_t size, uint32_t value) {
  // A read changes nothing, so the value serves as both old and new.
  CheckAccess(address, size, false, value, value);
}

void CheckWatchedWrite(uint32_t address, uint32_t size, uint32_t oldValue, uint32_t newValue) {
  CheckAccess(address, size, true, oldValue, newValue);
}

void ArmWatchHitsOnThisThread(bool armed) { s_watchArmed = armed; }
