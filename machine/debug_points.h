// Sets of execution breakpoints and data watchpoints beside the single BreakpointAddress.
// The run loop tests BreakpointSetCount once per step; the bus reaches the watch check
// only while a watchpoint is set (BusFastLimit sends every data access to the slow
// path then). Change the sets only while no emulation thread runs.
#pragma once

#include <cstdint>

constexpr int BreakpointSetCapacity = 256;
constexpr int WatchpointSetCapacity = 32;

// Non-zero while the set holds an address.
extern uint32_t BreakpointSetCount;

// One bit per instruction address modulo 128 KB: a step tests its PC here first, and
// searches the set only when the bit is on.
extern uint64_t BreakpointFilter[1024];
inline bool BreakpointSetMayContain(uint32_t address) {
  const uint32_t bit = (address >> 1) & 0xFFFF;
  return (BreakpointFilter[bit >> 6] >> (bit & 63)) & 1;
}

// 1 when added (or already there), 0 when the set is full.
int AddBreakpoint(uint32_t address);
// 1 when removed, 0 when it was not set.
int RemoveBreakpoint(uint32_t address);
void ClearBreakpointSet();
bool BreakpointSetContains(uint32_t address);
// The addresses in ascending order; BreakpointSetCount of them.
const uint32_t* BreakpointSetAddresses();

enum WatchKind : uint32_t { WatchWrite = 1, WatchRead = 2, WatchAccess = 3 };

struct WatchpointRecord {
  uint32_t Address;
  uint32_t Length;  // bytes, 1 or more
  WatchKind Kind;
};

// What the last watch hit saw; the access has completed when it is reported.
struct WatchHitRecord {
  uint32_t WatchAddress;  // the watchpoint that matched
  WatchKind Kind;         // its kind
  bool Write;             // the access was a write
  uint32_t Address, Size;
  uint32_t OldValue, NewValue;
  uint32_t Pc;  // PC of the instruction that made the access
};

extern uint32_t WatchpointCount;
extern WatchHitRecord LastWatchHit;

// One bit per 4 KB page of the physical address space: the bus slow path compares an
// access with the watchpoints only when one of its pages is watched.
extern uint64_t WatchPageFilter[2048];
inline bool WatchedPage(uint32_t address) {
  const uint32_t page = (address & 0x1FFFFFFF) >> 12;
  return (WatchPageFilter[page >> 6] >> (page & 63)) & 1;
}
inline bool MayBeWatched(uint32_t address, uint32_t size) {
  return WatchedPage(address) || WatchedPage(address + size - 1);
}

// 1 when added (an equal one already set counts), 0 when the set is full or the
// length is 0.
int AddWatchpoint(uint32_t address, uint32_t length, WatchKind kind);
// 1 when a watchpoint with this address, length and kind was removed.
int RemoveWatchpoint(uint32_t address, uint32_t length, WatchKind kind);
void ClearWatchpointSet();
const WatchpointRecord* Watchpoints();
const char* WatchKindName(WatchKind kind);  // "write", "read", "access"

// Called by the bus slow paths while WatchpointCount is non-zero, for data accesses
// only. A write passes the value the location held before it. A hit while watching
// is armed (the emulation thread, a debugger step) sets AttentionWatchpoint.
void CheckWatchedRead(uint32_t address, uint32_t size, uint32_t value);
void CheckWatchedWrite(uint32_t address, uint32_t size, uint32_t oldValue, uint32_t newValue);

// Watch hits are taken only on a thread that executes instructions; other readers of
// the bus (the console's read commands) pass unseen.
void ArmWatchHitsOnThisThread(bool armed);
