/*
 * Takes a snapshot of the global machine state and compares two such snapshots. The capture copies
 * the CPU registers and counters but folds RAMs, register blocks and cells into one 64-bit hash,
 * so a mismatch there tells that memory differs, not where. The globals are read without a lock,
 * so nothing may change them during a capture.
 */
#include "tests/sh4/machine_state.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "machine/clock.h"
#include "machine/console.h"
#include "machine/hardware_model.h"
#include "machine/memory.h"
#include "machine/run_loop.h"

namespace {

// Continues from `h`, so calls can be chained. Eight bytes go in per round and the rest singly: 20
// bytes make two words and four single bytes.
uint64_t Hash(uint64_t h, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  for (; i < size; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

}  // namespace

bool MachineState::operator==(const MachineState& o) const {
  return std::memcmp(&Cpu, &o.Cpu, sizeof Cpu) == 0 && Memory == o.Memory && Cycle == o.Cycle &&
         FrameSteps == o.FrameSteps && WrapCounter == o.WrapCounter &&
         SoundReadPhase == o.SoundReadPhase && Sleeping == o.Sleeping;
}

MachineState CaptureMachineState() {
  MachineState s{};
  s.Cpu = CpuState;
  // The RAMs, 27 MB, in pieces hashed side by side (a stop point costs a few of them
  // per test); the pieces' hashes are mixed in their order.
  struct Piece {
    const uint8_t* Data;
    size_t Size;
    uint64_t Hash;
  };
  static constexpr size_t kPiece = 1 << 20;
  std::vector<Piece> pieces;
  auto add = [&pieces](const uint8_t* data, size_t size) {
    // The last piece of a RAM may be shorter: 2.5 MB gives 1, 1 and 0.5 MB.
    for (size_t at = 0; at < size; at += kPiece)
      pieces.push_back({data + at, std::min(kPiece, size - at), 0});
  };
  add(MachineMemory.SystemRam, SystemRamSize);
  add(MachineMemory.VideoRam, VideoRamSize);
  add(MachineMemory.SoundRam, SoundRamSize);
  add(MachineMemory.CacheRam, CacheRamSize);
  std::vector<std::thread> workers;
  static constexpr size_t kWorkers = 8;
  for (size_t w = 0; w < kWorkers; ++w)
    workers.emplace_back([&pieces, w] {
      // Worker 1 takes pieces 1, 9, 17 and so on. Each piece has one writer and the vector no
      // longer grows, so no lock is needed.
      for (size_t i = w; i < pieces.size(); i += kWorkers)
        pieces[i].Hash = Hash(0x243F6A8885A308D3ull + i, pieces[i].Data, pieces[i].Size);
    });
  // The hashes may be read only after every join.
  for (std::thread& worker : workers) worker.join();
  uint64_t h = 0;
  for (const Piece& piece : pieces) h = Hash(h, &piece.Hash, sizeof piece.Hash);
  for (int id = 0; id < RegisterBlockCount; ++id)
    h = Hash(h, MachineMemory.Blocks[id], RegisterBlocks[id].Size);
  h = Hash(h, MachineMemory.SystemCells, sizeof MachineMemory.SystemCells);
  s.Memory = Hash(h, MachineMemory.SystemCellTable, sizeof MachineMemory.SystemCellTable);
  // The simple model's count runs on from one program to the next.
  s.Cycle = ConsoleHardware() ? CurrentCycle() : 0;
  s.FrameSteps = FrameStepCounter;
  s.WrapCounter = MachineMemory.WrapCounter;
  s.SoundReadPhase = MachineMemory.SoundReadPhase;
  s.Sleeping = CpuSleeping;
  return s;
}
