// The emulated address space: memory regions, on-chip register blocks, the
// single-address system registers, and the six bus routines.
#pragma once

#include <cstdint>
#include <cstring>

constexpr uint32_t BootRomSize = 0x200000;
constexpr uint32_t FlashRomSize = 0x40000;
constexpr uint32_t SoundRamSize = 0x200000;
constexpr uint32_t SystemRamSize = 0x1000000;
constexpr uint32_t VideoRamSize = 0x800000;
constexpr uint32_t CacheRamSize = 0x4000;

constexpr uint32_t SystemRamBase = 0x0C000000;  // matched on the low 28 bits
constexpr uint32_t VideoRamBase = 0xA5000000;   // whole address
constexpr uint32_t SoundRamBase = 0xA0800000;   // whole address
constexpr uint32_t CacheRamBase = 0x7E000000;   // whole address, first 8 KB
constexpr uint32_t CacheRamWindowSize = 0x2000;

enum RegisterBlockId {
  BlockCcn,
  BlockUbc,
  BlockBsc,
  BlockDmac,
  BlockCpg,
  BlockRtc,
  BlockIntc,
  BlockTmu,
  BlockSci,
  BlockScif,
  BlockHudi,
  BlockMaple,
  RegisterBlockCount
};

struct RegisterBlockInfo {
  const char* Name;
  uint32_t Size;
  uint32_t Address;  // SH-4 address of offset 0
};
extern const RegisterBlockInfo RegisterBlocks[RegisterBlockCount];

// Single-address 32-bit cells (video and system registers at 0xA05Fxxxx ...) that
// store what a long-word write gives them. Reads return the value only where
// `Readable` is set; the others are write-only to the program but read by the
// emulator itself (display) and the register view.
struct SystemRegisterCellInfo {
  uint32_t Address;
  bool Readable;
  const char* Label;  // empty when the register view has no name for it
};
inline constexpr SystemRegisterCellInfo SystemRegisterCellTable[] = {
    {0xA05F6884, false, ""}, {0xA05F6888, false, ""}, {0xA05F6900, true, ""},
    {0xA05F7490, false, ""}, {0xA05F7494, false, ""}, {0xA05F74A0, false, ""},
    {0xA05F74A4, false, ""}, {0xA05F7890, false, ""}, {0xA05F7894, false, ""},
    {0xA05F8008, false, ""}, {0xA05F8030, false, ""},
    {0xA05F8040, false, "Border Colour"}, {0xA05F8044, false, "Display Mode Config"},
    {0xA05F8048, false, "Alpha Config"}, {0xA05F804C, false, "Display Align"},
    {0xA05F8050, false, "Video Base Offset 1"}, {0xA05F8054, false, "Video Base Offset 2"},
    {0xA05F805C, false, "Screen Look"}, {0xA05F8060, false, "Render Tex Target"},
    {0xA05F8064, false, "Render Target"}, {0xA05F8068, false, "Pixel Clipping X"},
    {0xA05F806C, false, "Pixel Clipping Y"}, {0xA05F8074, false, "Shadow"},
    {0xA05F8078, false, "Culling"}, {0xA05F807C, false, ""}, {0xA05F8080, false, ""},
    {0xA05F8084, false, ""}, {0xA05F8088, false, ""}, {0xA05F808C, false, ""},
    {0xA05F80B0, false, ""}, {0xA05F80B4, false, ""}, {0xA05F80B8, false, ""},
    {0xA05F80BC, false, "Colour Clamp Max"}, {0xA05F80C0, false, "Colour Clamp Min"},
    {0xA05F80C8, false, ""}, {0xA05F80CC, false, "VBlank IRQ"},
    {0xA05F80D0, true, "Video Config"}, {0xA05F80D4, false, "Horizontal Border"},
    {0xA05F80D8, false, ""}, {0xA05F80DC, false, "Border Vertical Range"},
    {0xA05F80E0, false, "Sync Control"}, {0xA05F80E4, false, "Stride"},
    {0xA05F80E8, false, ""}, {0xA05F80F4, false, ""}, {0xA05F8110, false, ""},
    {0xA05F8118, false, ""}, {0xA05F8124, false, ""}, {0xA05F8128, false, ""},
    {0xA05F812C, false, ""}, {0xA05F8130, false, ""}, {0xA05F813C, false, ""},
    {0xA05F8140, false, ""}, {0xA05F8144, false, ""}, {0xA05F8164, false, ""},
    {0xA0702C00, true, ""},
};
inline constexpr int SystemRegisterCellCount =
    int(sizeof(SystemRegisterCellTable) / sizeof(SystemRegisterCellTable[0]));
constexpr int SystemRegisterCellIndex(uint32_t address) {
  for (int i = 0; i < SystemRegisterCellCount; ++i)
    if (SystemRegisterCellTable[i].Address == address) return i;
  return -1;
}
constexpr uint32_t SystemRegisterTableBase = 0xA05F8200;  // 128 long words to 0xA05F83FF
constexpr int SystemRegisterTableSize = 128;

struct MachineMemoryRecord {
  uint8_t* BootRom;
  uint8_t* FlashRom;
  uint8_t* SoundRam;
  uint8_t* SystemRam;
  uint8_t* VideoRam;
  uint8_t* CacheRam;
  uint8_t* Blocks[RegisterBlockCount];
  // Stored single-address cells, in the order of SystemRegisterCellTable.
  uint32_t SystemCells[SystemRegisterCellCount];
  uint32_t SystemCellTable[SystemRegisterTableSize];
  uint32_t SoundReadPhase;
  uint32_t WrapCounter;  // 0..1023, advanced by the run loop
};
extern MachineMemoryRecord MachineMemory;

extern uint32_t BiosLoaded;

// Start-up and shutdown.
bool AllocateMachineMemory();
void ClearMachineMemory();
void BindRegisterCells();
void FreeMachineMemory();

// The cell of a stored single address (0xA05F8044 ...), or null.
uint32_t* SystemRegisterCell(uint32_t address);

// Named cells the emulator itself reads.
inline uint32_t& DisplayModeConfigCell() {
  constexpr int index = SystemRegisterCellIndex(0xA05F8044);
  return MachineMemory.SystemCells[index];
}
inline uint32_t& VideoBaseOffset1Cell() {
  constexpr int index = SystemRegisterCellIndex(0xA05F8050);
  return MachineMemory.SystemCells[index];
}
inline uint32_t& ScreenLookCell() {
  constexpr int index = SystemRegisterCellIndex(0xA05F805C);
  return MachineMemory.SystemCells[index];
}

// Host pointer of `size` bytes at the emulated address in a region buffer
// (system RAM under any top nibble, video RAM, sound RAM, cache RAM, boot ROM, and in
// the console model its mirrors too), or null when the range is not wholly inside one
// region. For loaders and viewers.
uint8_t* RegionPointer(uint32_t address, uint32_t size);

// Slow paths of the bus routines (everything that is not whole in system RAM).
uint8_t ReadByteSlow(uint32_t address);
uint16_t ReadWordSlow(uint32_t address);
uint32_t ReadLongWordSlow(uint32_t address);
void WriteByteSlow(uint32_t address, uint8_t value);
void WriteWordSlow(uint32_t address, uint16_t value);
void WriteLongWordSlow(uint32_t address, uint32_t value);

// Console model: the accesses its map serves beyond the simple one (memory mirrors,
// the 64-bit video RAM view, register storage, store queues ...). False: not served,
// the simple map decides.
bool ConsoleRead(uint32_t address, uint32_t width, uint32_t& value);
bool ConsoleWrite(uint32_t address, uint32_t width, uint32_t value);
// The linear memory the console's map adds (the system RAM mirrors at 0x0D-0x0F000000,
// video RAM under 0x05/0x85000000) for RegionPointer, or null.
uint8_t* ConsoleRegionPointer(uint32_t address, uint32_t size);
void ClearConsoleStorage();
// Store queues (0xE0000000-0xE3FFFFFF): PREF on such an address writes the queue
// out to the area its QACR names.
bool StoreQueueAddress(uint32_t address);
void FlushStoreQueue(uint32_t address);

// Work the run loop must do after the current instruction. Writes into the Maple and
// SCIF blocks set AttentionPeripheral (the loop tests the Maple and serial conditions
// only then); StopEmulation on the emulation thread sets AttentionEndThread. In the
// console model, AttentionEvents asks for the event service at the next step (a timed
// register or SR changed), AttentionException for an exception raised by the step.
extern uint32_t StepAttention;
constexpr uint32_t AttentionPeripheral = 1;
constexpr uint32_t AttentionEndThread = 2;
constexpr uint32_t AttentionWatchpoint = 4;  // a watchpoint saw the access (debug_points.h)
constexpr uint32_t AttentionEvents = 8;
constexpr uint32_t AttentionException = 16;
constexpr uint32_t AttentionCode = 32;  // a store hit a code line: the block ends there

// Code lines: system RAM in 1 KB lines, each of 32-byte chunks. A line is marked while
// decoded blocks hold its words, and so is each chunk that holds one of them; a store
// into a marked chunk drops the line's blocks (CodeLineWritten raises the line's
// generation and sets AttentionCode). Data beside code in a line costs nothing.
constexpr uint32_t CodeLineShift = 10;
constexpr uint32_t CodeLineCount = SystemRamSize >> CodeLineShift;
constexpr uint32_t CodeChunkShift = 5;
constexpr uint32_t CodeChunkCount = SystemRamSize >> CodeChunkShift;
extern uint8_t CodeLineMarks[CodeLineCount];
extern uint8_t CodeChunkMarks[CodeChunkCount];
extern uint32_t CodeLineGeneration[CodeLineCount + 1];
[[gnu::cold, gnu::noinline]] void CodeLineWritten(uint32_t line);
// The CPU's store of `size` bytes at system RAM `offset`.
[[gnu::always_inline]] inline void NoteStore(uint32_t offset, uint32_t size) {
  uint32_t first = offset >> CodeChunkShift, last = (offset + size - 1) >> CodeChunkShift;
  if (CodeChunkMarks[first] | CodeChunkMarks[last]) [[unlikely]] {
    constexpr uint32_t kToLine = CodeLineShift - CodeChunkShift;
    if (CodeChunkMarks[first]) CodeLineWritten(first >> kToLine);
    if (CodeChunkMarks[last]) CodeLineWritten(last >> kToLine);
  }
}
// The one notification for every other writer of system RAM (loaders, BIOS services,
// Maple DMA, the debugger): bytes [offset, offset + size) of system RAM changed. Safe
// from any thread: off the emulation thread it asks the loop to drop every block.
void SystemRamWritten(uint32_t offset, uint32_t size);

// System RAM offsets below these take the inline path. While a watchpoint is set they
// are 0, so that every data access reaches the slow path and its watch check; with none
// set the compare costs what a constant does.
struct BusFastLimitRecord {
  uint32_t Byte, Word, Long;
};
extern BusFastLimitRecord BusFastLimit;

// The slow paths find plain RAM pages in a page map before they decode an address;
// false decodes every access (the exactness tests compare both).
extern bool BusMapEnabled;
// The page map's entry for 64 KB page `page` of the simple or the console model: which
// buffer serves which direct accesses there (0: every access decoded, 1 system RAM,
// 2 video RAM by word and long word, 3 video RAM, 4 sound RAM long-word writes).
uint8_t BusMapPageKind(bool console, uint32_t page);

// The bus as an instruction fetch sees it: never watched.
uint16_t FetchWordSlow(uint32_t address);

// Side-effect-free access for debuggers: the region buffers and the on-chip blocks
// directly, no diagnostics, no read phases, no watch checks. False when no region or
// block holds the address.
bool DebuggerReadByte(uint32_t address, uint8_t& value);
bool DebuggerWriteByte(uint32_t address, uint8_t value);

// Test hook: the allocation with this index (0 = boot ROM ... 17 = Maple block) fails.
extern int FailMachineAllocationAt;

// The bus. System RAM is tested first; the rest is out of line.
// The offset of `address` in system RAM, under any of its mirrors (only the low 28 bits
// count); SystemRamSize or more when the address lies outside system RAM.
inline uint32_t SystemRamOffset(uint32_t address) { return (address & 0x0FFFFFFF) - SystemRamBase; }

[[gnu::always_inline]] inline uint8_t ReadByte(uint32_t address) {
  uint32_t offset = SystemRamOffset(address);
  if (offset < BusFastLimit.Byte) return MachineMemory.SystemRam[offset];
  return ReadByteSlow(address);
}
[[gnu::always_inline]] inline uint16_t ReadWord(uint32_t address) {
  uint32_t offset = SystemRamOffset(address);
  if (offset < BusFastLimit.Word) {
    uint16_t value;
    std::memcpy(&value, MachineMemory.SystemRam + offset, 2);
    return value;
  }
  return ReadWordSlow(address);
}
[[gnu::always_inline]] inline uint32_t ReadLongWord(uint32_t address) {
  uint32_t offset = SystemRamOffset(address);
  if (offset < BusFastLimit.Long) {
    uint32_t value;
    std::memcpy(&value, MachineMemory.SystemRam + offset, 4);
    return value;
  }
  return ReadLongWordSlow(address);
}
[[gnu::always_inline]] inline void WriteByte(uint32_t address, uint32_t value) {
  uint32_t offset = SystemRamOffset(address);
  if (offset < BusFastLimit.Byte) {
    MachineMemory.SystemRam[offset] = uint8_t(value);
    NoteStore(offset, 1);
    return;
  }
  WriteByteSlow(address, uint8_t(value));
}
[[gnu::always_inline]] inline void WriteWord(uint32_t address, uint32_t value) {
  uint32_t offset = SystemRamOffset(address);
  if (offset < BusFastLimit.Word) {
    uint16_t v = uint16_t(value);
    std::memcpy(MachineMemory.SystemRam + offset, &v, 2);
    NoteStore(offset, 2);
    return;
  }
  WriteWordSlow(address, uint16_t(value));
}
[[gnu::always_inline]] inline void WriteLongWord(uint32_t address, uint32_t value) {
  uint32_t offset = SystemRamOffset(address);
  if (offset < BusFastLimit.Long) {
    std::memcpy(MachineMemory.SystemRam + offset, &value, 4);
    NoteStore(offset, 4);
    return;
  }
  WriteLongWordSlow(address, value);
}
inline uint16_t FetchWord(uint32_t address) {
  uint32_t offset = SystemRamOffset(address);
  if (offset < SystemRamSize - 1) {
    uint16_t value;
    std::memcpy(&value, MachineMemory.SystemRam + offset, 2);
    return value;
  }
  return FetchWordSlow(address);
}
