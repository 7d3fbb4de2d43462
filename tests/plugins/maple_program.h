// The compiled Maple program (programs/maple_query.c): loaded into system RAM and its
// result words read back.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "cpu/cpu_state.h"
#include "machine/memory.h"
#include "platform/platform.h"

inline uint8_t* MapleRam(uint32_t address) {
  return MachineMemory.SystemRam + ((address & 0x0FFFFFFF) - SystemRamBase);
}

inline bool LoadMapleProgram(const char* path) {
  std::vector<uint8_t> bytes;
  if (!PlatformReadWholeFile(path, bytes) || bytes.size() > 0x100000) return false;
  std::memcpy(MapleRam(0x8C010000), bytes.data(), bytes.size());
  CpuState.PC = 0x8C010000;
  return true;
}

// Word `index` of ProgramResults: the reply frames start at 1 (device information,
// port 0), 17 (port 2), 33 (condition, port 1) and 49 (condition, port 0).
inline uint32_t MapleResultWord(int index) {
  uint32_t value;
  std::memcpy(&value, MapleRam(0x8C800000 + 4 * uint32_t(index)), 4);
  return value;
}
