#include "machine/memory.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "cpu/cpu_state.h"
#include "machine/console.h"
#include "machine/debug_points.h"
#include "machine/hardware_model.h"
#include "machine/registers.h"
#include "machine/run_loop.h"
#include "machine/serial.h"
#include "platform/platform.h"
#include "services/line_format.h"
#include "services/message_output.h"

MachineMemoryRecord MachineMemory;
// While zero, BootRomRead answers 0 whatever the boot ROM buffer holds.
uint32_t BiosLoaded = 0;
// Code here only ORs flags in, so several pending reasons can stand side by side.
uint32_t StepAttention = 0;
// The same values UpdateBusLimits restores when the last watchpoint goes; the two places must
// agree.
BusFastLimitRecord BusFastLimit = {SystemRamSize, SystemRamSize - 1, SystemRamSize - 3};
// Position of the allocation to fail on purpose: 0 to 5 are the memory regions, the register
// blocks follow from 6, and -1 matches none.
int FailMachineAllocationAt = -1;

// Indexed by RegisterBlockId, so the rows must keep that enum's order. Size sets both the
// allocation and the clamp in LoadBlock and StoreBlock.
const RegisterBlockInfo RegisterBlocks[RegisterBlockCount] = {
    {"CCN", 64, 0xFF000000},  {"UBC", 48, 0xFF200000},  {"BSC", 96, 0xFF800000},
    {"DMAC", 80, 0xFFA00000}, {"CPG", 20, 0xFFC00000},  {"RTC", 64, 0xFFC80000},
    {"INTC", 32, 0xFFD00000}, {"TMU", 64, 0xFFD80000},  {"SCI", 32, 0xFFE00000},
    {"SCIF", 48, 0xFFE80000}, {"H-UDI", 24, 0xFFF00000}, {"Maple", 256, 0xA05F6C00},
};

namespace {

struct RegionAllocation {
  // Points at the pointer inside MachineMemory, so the allocation loop can fill it in.
  uint8_t** Buffer;
  uint32_t Size;
  const char* Failure;
};

const char* const BlockFailure = "Failed to allocate Memory for SH4 Hardware Register Block";

// Set when every buffer has just come zero-filled from calloc, so that the clear that
// follows the allocation need not write 28 MB of zeros again (and touch every page).
bool s_buffersFreshlyZeroed = false;

// On-chip windows, matched on the low 28 bits.
constexpr uint32_t CcnWindow = 0x0F000000;
// For example 0xFF800000 and 0x1F800000 both reduce to 0x0F800000 and reach the same block.
constexpr uint32_t BscWindow = 0x0F800000;
constexpr uint32_t DmacWindow = 0x0FA00000;
constexpr uint32_t CpgWindow = 0x0FC00000;
constexpr uint32_t IntcWindow = 0x0FD00000;
constexpr uint32_t TmuWindow = 0x0FD80000;
constexpr uint32_t ScifWindow = 0x0FE80000;
constexpr uint32_t MapleWindow = 0xA05F6C00;  // whole address

// Accesses that run past the end of a buffer take or store only the bytes inside it.
inline uint32_t LoadBytes(const uint8_t* buffer, uint32_t size, uint32_t offset, uint32_t width) {
  // Bytes beyond the buffer stay zero: a long word read 2 bytes before the end returns those two
  // in its low half. Copying into the low bytes relies on a little-endian host.
  uint32_t value = 0;
  // Needs offset < size; otherwise size - offset wraps and the clamp no longer limits the copy.
  uint32_t n = size - offset < width ? size - offset : width;
  std::memcpy(&value, buffer + offset, n);
  return value;
}
inline void StoreBytes(uint8_t* buffer, uint32_t size, uint32_t offset, uint32_t width,
                       uint32_t value) {
  // The low-order bytes are stored first, so a write cut short at the end loses its high bytes.
  uint32_t n = size - offset < width ? size - offset : width;
  std::memcpy(buffer + offset, &value, n);
}

// A block's window serves `a` at `offset` from its base when offset <= highest.
inline bool InBlock(uint32_t a, uint32_t window, uint32_t highest, uint32_t& offset) {
  // An address below the window wraps to a huge offset, so one comparison checks both ends. The
  // offset is overwritten even on a miss and means something only after a true result.
  offset = a - window;
  return offset <= highest;
}
inline uint32_t LoadBlock(RegisterBlockId id, uint32_t offset, uint32_t width) {
  return LoadBytes(MachineMemory.Blocks[id], RegisterBlocks[id].Size, offset, width);
}
inline void StoreBlock(RegisterBlockId id, uint32_t offset, uint32_t width, uint32_t value) {
  StoreBytes(MachineMemory.Blocks[id], RegisterBlocks[id].Size, offset, width, value);
}

inline bool InSystemRam(uint32_t a, uint32_t& offset) {
  offset = SystemRamOffset(a);  // `a` holds the low 28 bits already
  return offset < SystemRamSize;
}
inline bool InCacheRam(uint32_t address, uint32_t& offset) {
  offset = address - CacheRamBase;
  return offset < CacheRamWindowSize;
}
inline bool InVideoRam(uint32_t address, uint32_t& offset) {
  offset = address - VideoRamBase;
  return offset < VideoRamSize;
}
inline bool InSoundRam(uint32_t address, uint32_t& offset) {
  offset = address - SoundRamBase;
  return offset < SoundRamSize;
}

uint32_t BootRomRead(uint32_t a, uint32_t width) {
  // Without a BIOS the boot area still counts as mapped: it reads as 0 and is not reported as an
  // unknown address.
  if (!BiosLoaded) return 0;
  return LoadBytes(MachineMemory.BootRom, BootRomSize, a, width);
}

}  // namespace

namespace {

// The cells between 0xA05F6800 and the table at 0xA05F8200, by long-word offset: index
// in SystemRegisterCellTable plus one, 0 for none. The one cell outside comes apart.
constexpr uint32_t CellRangeBase = 0xA05F6800;
constexpr uint32_t CellRangeWords = (SystemRegisterTableBase - CellRangeBase) / 4;
constexpr uint32_t CellOutside = 0xA0702C00;

struct CellOffsetTable {
  uint8_t Index[CellRangeWords];
};
constexpr CellOffsetTable MakeCellOffsets() {
  CellOffsetTable t{};
  for (int i = 0; i < SystemRegisterCellCount; ++i) {
    // A cell below the base wraps to a large offset, so the range test below leaves it out, as it
    // does the outside cell.
    uint32_t offset = SystemRegisterCellTable[i].Address - CellRangeBase;
    // 0xA05F6900 is at offset 0x100, so slot 64 receives its table index plus one; the shift by
    // one keeps 0 free for empty slots.
    if (offset / 4 < CellRangeWords) t.Index[offset / 4] = uint8_t(i + 1);
  }
  return t;
}
constexpr CellOffsetTable CellOffsets = MakeCellOffsets();
// Index plus one has to fit in a uint8_t.
static_assert(SystemRegisterCellCount < 255);
// CellIndex answers the outside address with the last index, so that cell must stay last in the
// table.
static_assert(SystemRegisterCellTable[SystemRegisterCellCount - 1].Address == CellOutside);
constexpr bool EveryCellIndexed() {
  // Stops the build if a cell other than the last is misaligned or out of range, since CellIndex
  // could never find it.
  for (int i = 0; i < SystemRegisterCellCount - 1; ++i) {
    uint32_t offset = SystemRegisterCellTable[i].Address - CellRangeBase;
    if (offset / 4 >= CellRangeWords || (offset & 3)) return false;
  }
  return true;
}
static_assert(EveryCellIndexed());

inline int CellIndex(uint32_t address) {
  uint32_t offset = address - CellRangeBase;
  // An empty slot holds 0 and so also yields -1, the same answer as a misaligned address.
  if (offset < CellRangeWords * 4) return (offset & 3) ? -1 : CellOffsets.Index[offset / 4] - 1;
  return address == CellOutside ? SystemRegisterCellCount - 1 : -1;
}

}  // namespace

uint32_t* SystemRegisterCell(uint32_t address) {
  // Named cells are tried before the contiguous table. Addresses in neither give null, which
  // callers must test unless they pass a known cell.
  int index = CellIndex(address);
  if (index >= 0) return &MachineMemory.SystemCells[index];
  if (address - SystemRegisterTableBase < SystemRegisterTableSize * 4 && (address & 3) == 0)
    return &MachineMemory.SystemCellTable[(address - SystemRegisterTableBase) / 4];
  return nullptr;
}

namespace {
void BuildBusMap();
}  // namespace

// Stops at the first failure and keeps what it has already allocated. A later call skips the
// buffers that are not null and allocates only the rest.
bool AllocateMachineMemory() {
  // Comes first so that page lookups are valid before anything uses the bus.
  BuildBusMap();
  DebugPrint("allocating memory...");
  SetStatusText(0, "Allocating Memory...");
  const RegionAllocation regions[] = {
      {&MachineMemory.BootRom, BootRomSize, "Failed to allocate Memory for the Boot ROM"},
      {&MachineMemory.FlashRom, FlashRomSize, "Failed to allocate Memory for the Flash ROM"},
      {&MachineMemory.SoundRam, SoundRamSize, "Failed to allocate Memory for the Sound RAM"},
      {&MachineMemory.SystemRam, SystemRamSize, "Failed to allocate Memory for System RAM"},
      {&MachineMemory.VideoRam, VideoRamSize, "Failed to allocate Memory for Video RAM"},
      {&MachineMemory.CacheRam, CacheRamSize, "Failed to allocate Memory for the Cache RAM"},
  };
  int index = 0;
  // Turns false as soon as one buffer is found already allocated, because that buffer may hold old
  // data and needs a real clear.
  bool fresh = true;
  for (const RegionAllocation& r : regions) {
    if (*r.Buffer)
      fresh = false;
    else
      *r.Buffer = index == FailMachineAllocationAt ? nullptr
                                                   : static_cast<uint8_t*>(std::calloc(r.Size, 1));
    if (!*r.Buffer) {
      ShowMessage("Memory Error", MessageBoxIconStop, "%s", r.Failure);
      return false;
    }
    ++index;
  }
  // The index runs on from the regions, so FailMachineAllocationAt can reach the blocks too.
  for (int id = 0; id < RegisterBlockCount; ++id, ++index) {
    uint8_t*& block = MachineMemory.Blocks[id];
    if (block)
      fresh = false;
    else
      block = index == FailMachineAllocationAt
                  ? nullptr
                  : static_cast<uint8_t*>(std::calloc(RegisterBlocks[id].Size, 1));
    if (!block) {
      ShowMessage("Memory Error", MessageBoxIconStop, "%s",
                  id == BlockMaple ? "Failed to allocate Memory for MAPLE Register Block"
                                   : BlockFailure);
      return false;
    }
  }
  // Has to be set before ClearMachineMemory, which reads it to decide whether to write the zeros.
  s_buffersFreshlyZeroed = fresh;
  ClearMachineMemory();
  DebugPrint("!memory initialised");
  SetStatusText(0, "Status: Memory Inititialised");
  return true;
}

void ClearMachineMemory() {
  DebugPrint("zeroing memory...");
  SetStatusText(0, "Status: Initialising Memory to 0...");
  if (s_buffersFreshlyZeroed) {
    // The flag is good for one call; by the next clear the machine may have written to the
    // buffers.
    s_buffersFreshlyZeroed = false;
    return;
  }
  std::memset(MachineMemory.BootRom, 0, BootRomSize);
  std::memset(MachineMemory.FlashRom, 0, FlashRomSize);
  std::memset(MachineMemory.SoundRam, 0, SoundRamSize);
  std::memset(MachineMemory.SystemRam, 0, SystemRamSize);
  std::memset(MachineMemory.VideoRam, 0, VideoRamSize);
  std::memset(MachineMemory.CacheRam, 0, CacheRamSize);
  for (int id = 0; id < RegisterBlockCount; ++id)
    std::memset(MachineMemory.Blocks[id], 0, RegisterBlocks[id].Size);
  ClearConsoleStorage();
}

void FreeMachineMemory() {
  DebugPrint("Freeing memory...");
  SetStatusText(0, "Freeing memory...");
  uint8_t** regions[] = {&MachineMemory.BootRom,   &MachineMemory.FlashRom,
                         &MachineMemory.SoundRam,  &MachineMemory.SystemRam,
                         &MachineMemory.VideoRam,  &MachineMemory.CacheRam};
  // Freeing null is harmless, so this also works after a partial allocation. Resetting each
  // pointer lets AllocateMachineMemory allocate it again.
  for (uint8_t** r : regions) {
    std::free(*r);
    *r = nullptr;
  }
  for (uint8_t*& block : MachineMemory.Blocks) {
    std::free(block);
    block = nullptr;
  }
  DebugPrint("!memory freed");
  SetStatusText(0, "Status: Memory freed");
}

// Finds the host bytes for a range that lies entirely inside one region, or null. It only computes
// a pointer, so it has none of the side effects of a bus read.
uint8_t* RegionPointer(uint32_t address, uint32_t size) {
  struct Region {
    uint8_t* Buffer;
    uint32_t Base, Size;
    bool Masked;
  };
  const Region regions[] = {
      {MachineMemory.SystemRam, SystemRamBase, SystemRamSize, true},
      {MachineMemory.VideoRam, VideoRamBase, VideoRamSize, false},
      {MachineMemory.SoundRam, SoundRamBase, SoundRamSize, false},
      {MachineMemory.CacheRam, CacheRamBase, CacheRamSize, false},
      {MachineMemory.BootRom, 0, BootRomSize, true},
  };
  for (const Region& r : regions) {
    // Skipping null buffers keeps lookups possible before allocation and after FreeMachineMemory.
    if (!r.Buffer) continue;
    // Masked regions ignore the top four address bits, so 0x8C000000 and 0xAC000000 name the same
    // system RAM byte; the other regions match on the full address.
    uint32_t offset = (r.Masked ? (address & 0x0FFFFFFF) : address) - r.Base;
    // Comparing size with the room left avoids offset + size, which could wrap for a large size.
    if (offset < r.Size && size <= r.Size - offset) return r.Buffer + offset;
  }
  return ConsoleHardware() ? ConsoleRegionPointer(address, size) : nullptr;
}

// ---------------------------------------------------------------------------
// Bus slow paths: the regions and blocks, then the watch check when one is set

namespace {

// The windows of the decode, one bit each. A route names the windows that can serve an
// address in its page; its routines test those alone, in the decode's order, and report
// the rest as unmapped. All bits set: the whole decode.
constexpr uint32_t kWinSystemRam = 1, kWinConsoleBus = 2, kWinConsoleMap = 4, kWinCacheRam = 8,
                   kWinBootRom = 16, kWinTmu = 32, kWinScif = 64, kWinVideoRam = 128, kWinBsc = 256,
                   kWinSoundRam = 512, kWinMaple = 1024, kWinCcn = 2048, kWinDmac = 4096,
                   kWinFixed = 8192, kWinDiscard = 16384, kWinIntc = 32768, kWinCpg = 65536,
                   kWinCells = 131072, kWinAll = 2 * kWinCells - 1;
// The console's clocked registers (console.cpp), then the rest of its map (console_bus.cpp).
constexpr uint32_t kWinConsole = kWinConsoleBus | kWinConsoleMap;

// "UMA: <routine>(): PC: 0x%08X Addr: 0x%08X", composed by hand: a program that polls
// an unmapped address prints one line per access.
#ifndef KESTROVA_RELEASE
template <size_t N>
inline char* PutText(char* p, const char (&text)[N]) {
  std::memcpy(p, text, N - 1);
  return p + N - 1;
}
#endif

template <size_t N>
[[gnu::noinline]] void ReportUnmapped([[maybe_unused]] const char (&routine)[N],
                                      [[maybe_unused]] uint32_t address) {
#ifndef KESTROVA_RELEASE
  char line[64 + N];
  char* p = PutText(line, "UMA: ");
  p = PutText(p, routine);
  p = PutText(p, "(): PC: 0x");
  PutHex8(p, CpuState.PC);
  p = PutText(p + 8, " Addr: 0x");
  PutHex8(p, address);
  DebugPrintText(line, size_t(p + 8 - line));
#endif
}

template <uint32_t W>
uint8_t ReadByteRoute(uint32_t address) {
  uint32_t a = address & 0x0FFFFFFF, offset;
  if ((W & kWinSystemRam) && InSystemRam(a, offset)) return MachineMemory.SystemRam[offset];
  uint32_t v;  // the clocked registers first, then the rest of the console map
  if ((W & kWinConsole) && ConsoleHardware() &&
      (((W & kWinConsoleBus) && ConsoleBusRead(address, 1, v)) ||
       ((W & kWinConsoleMap) && ConsoleRead(address, 1, v))))
    return uint8_t(v);
  if ((W & kWinCacheRam) && InCacheRam(address, offset)) return MachineMemory.CacheRam[offset];
  if ((W & kWinBootRom) && a <= 0x001FFFFF) return uint8_t(BootRomRead(a, 1));
  if ((W & kWinTmu) && InBlock(a, TmuWindow, 0x30, offset)) {
    SyncLazyTimer();
    return uint8_t(LoadBlock(BlockTmu, offset, 1));
  }
  if ((W & kWinScif) && InBlock(a, ScifWindow, 0x28, offset))
    return uint8_t(LoadBlock(BlockScif, offset, 1));
  ReportUnmapped("ReadByte", address);
  return 0;
}

template <uint32_t W>
uint16_t ReadWordRoute(uint32_t address) {
  uint32_t a = address & 0x0FFFFFFF, offset;
  if ((W & kWinSystemRam) && InSystemRam(a, offset))
    return uint16_t(LoadBytes(MachineMemory.SystemRam, SystemRamSize, offset, 2));
  uint32_t v;  // the clocked registers first, then the rest of the console map
  if ((W & kWinConsole) && ConsoleHardware() &&
      (((W & kWinConsoleBus) && ConsoleBusRead(address, 2, v)) ||
       ((W & kWinConsoleMap) && ConsoleRead(address, 2, v))))
    return uint16_t(v);
  if ((W & kWinCacheRam) && InCacheRam(address, offset))
    return uint16_t(LoadBytes(MachineMemory.CacheRam, CacheRamSize, offset, 2));
  if ((W & kWinVideoRam) && InVideoRam(address, offset))
    return uint16_t(LoadBytes(MachineMemory.VideoRam, VideoRamSize, offset, 2));
  if ((W & kWinTmu) && InBlock(a, TmuWindow, 0x30, offset)) {
    SyncLazyTimer();
    return uint16_t(LoadBlock(BlockTmu, offset, 2));
  }
  if ((W & kWinBootRom) && a <= 0x001FFFFF) return uint16_t(BootRomRead(a, 2));
  if ((W & kWinBsc) && InBlock(a, BscWindow, 0x48, offset))
    return uint16_t(LoadBlock(BlockBsc, offset, 2));
  if ((W & kWinScif) && InBlock(a, ScifWindow, 0x24, offset))
    return uint16_t(LoadBlock(BlockScif, offset, 2));
  ReportUnmapped("ReadWord", address);
  return 0;
}

template <uint32_t W>
uint32_t ReadLongWordRoute(uint32_t address) {
  uint32_t a = address & 0x0FFFFFFF, offset;
  if ((W & kWinSystemRam) && InSystemRam(a, offset))
    return LoadBytes(MachineMemory.SystemRam, SystemRamSize, offset, 4);
  uint32_t v;  // the clocked registers first, then the rest of the console map
  if ((W & kWinConsole) && ConsoleHardware() &&
      (((W & kWinConsoleBus) && ConsoleBusRead(address, 4, v)) ||
       ((W & kWinConsoleMap) && ConsoleRead(address, 4, v))))
    return v;
  if ((W & kWinBootRom) && a <= 0x001FFFFF) return BootRomRead(a, 4);
  if ((W & kWinVideoRam) && InVideoRam(address, offset))
    return LoadBytes(MachineMemory.VideoRam, VideoRamSize, offset, 4);
  if ((W & kWinCacheRam) && InCacheRam(address, offset))
    return LoadBytes(MachineMemory.CacheRam, CacheRamSize, offset, 4);
  if ((W & kWinSoundRam) && InSoundRam(address, offset)) {
    static const uint32_t phaseValues[3] = {0, 3, 1};
    uint32_t value = phaseValues[MachineMemory.SoundReadPhase];
    MachineMemory.SoundReadPhase =
        MachineMemory.SoundReadPhase == 2 ? 0 : MachineMemory.SoundReadPhase + 1;
    return value;
  }
  if ((W & kWinMaple) && InBlock(address, MapleWindow, 0x90, offset))
    return LoadBlock(BlockMaple, offset, 4);
  if ((W & kWinTmu) && InBlock(a, TmuWindow, 0x2C, offset)) {
    SyncLazyTimer();
    return LoadBlock(BlockTmu, offset, 4);
  }
  if ((W & kWinBsc) && InBlock(a, BscWindow, 0x48, offset)) return LoadBlock(BlockBsc, offset, 4);
  if ((W & kWinCcn) && InBlock(a, CcnWindow, 0x3C, offset)) return LoadBlock(BlockCcn, offset, 4);
  if ((W & kWinDmac) && InBlock(a, DmacWindow, 0x40, offset))
    return LoadBlock(BlockDmac, offset, 4);
  if (W & kWinFixed) switch (address) {
      case 0xA0702C00:
      case 0xA05F80D0:
      case 0xA05F6900: return *SystemRegisterCell(address);
      case 0xA05F688C: return 0xFFFFFFFF;
      case 0xA05F8000: return 0;
      case 0xA05F810C: return CurrentWrapCounter();
    }
  ReportUnmapped("ReadLongWord", address);
  return 0;
}

template <uint32_t W>
void WriteByteRoute(uint32_t address, uint8_t value) {
  uint32_t a = address & 0x0FFFFFFF, offset;
  if ((W & kWinSystemRam) && InSystemRam(a, offset)) {
    MachineMemory.SystemRam[offset] = value;
    return;
  }
  if ((W & kWinConsole) && ConsoleHardware() &&
      (((W & kWinConsoleBus) && ConsoleBusWrite(address, 1, value)) ||
       ((W & kWinConsoleMap) && ConsoleWrite(address, 1, value))))
    return;
  if ((W & kWinCacheRam) && InCacheRam(address, offset)) {
    MachineMemory.CacheRam[offset] = value;
    return;
  }
  if ((W & kWinTmu) && InBlock(a, TmuWindow, 0x2C, offset)) {
    SyncLazyTimer();  // the counts so far; a started or stopped channel counts from here
    StoreBlock(BlockTmu, offset, 1, value);
    return;
  }
  if ((W & kWinScif) && InBlock(a, ScifWindow, 0x24, offset)) {
    StoreBlock(BlockScif, offset, 1, value);
    SerialWrite(offset, 1);
    StepAttention |= AttentionPeripheral;
    return;
  }
  ReportUnmapped("WriteByte", address);
}

template <uint32_t W>
void WriteWordRoute(uint32_t address, uint16_t value) {
  uint32_t a = address & 0x0FFFFFFF, offset;
  if ((W & kWinSystemRam) && InSystemRam(a, offset)) {
    StoreBytes(MachineMemory.SystemRam, SystemRamSize, offset, 2, value);
    return;
  }
  if ((W & kWinConsole) && ConsoleHardware() &&
      (((W & kWinConsoleBus) && ConsoleBusWrite(address, 2, value)) ||
       ((W & kWinConsoleMap) && ConsoleWrite(address, 2, value))))
    return;
  if ((W & kWinVideoRam) && InVideoRam(address, offset)) {
    StoreBytes(MachineMemory.VideoRam, VideoRamSize, offset, 2, value);
    return;
  }
  if ((W & kWinCacheRam) && InCacheRam(address, offset)) {
    StoreBytes(MachineMemory.CacheRam, CacheRamSize, offset, 2, value);
    return;
  }
  if ((W & kWinCcn) && InBlock(a, CcnWindow, 0x3C, offset)) {
    StoreBlock(BlockCcn, offset, 2, value);
    return;
  }
  if ((W & kWinTmu) && InBlock(a, TmuWindow, 0x2C, offset)) {
    SyncLazyTimer();  // the counts so far; a started or stopped channel counts from here
    StoreBlock(BlockTmu, offset, 2, value);
    return;
  }
  if ((W & kWinBsc) && InBlock(a, BscWindow, 0x48, offset)) {
    StoreBlock(BlockBsc, offset, 4, value);  // zero-extended: clears the two bytes above
    return;
  }
  if ((W & kWinIntc) && InBlock(a, IntcWindow, 0x0C, offset)) {
    StoreBlock(BlockIntc, offset, 2, value);
    return;
  }
  if ((W & kWinScif) && InBlock(a, ScifWindow, 0x24, offset)) {
    StoreBlock(BlockScif, offset, 2, value);
    SerialWrite(offset, 2);
    StepAttention |= AttentionPeripheral;
    return;
  }
  if ((W & kWinCpg) && InBlock(a, CpgWindow, 0x10, offset)) {
    StoreBlock(BlockCpg, offset, 2, value);
    return;
  }
  ReportUnmapped("WriteWord", address);
}

template <uint32_t W>
void WriteLongWordRoute(uint32_t address, uint32_t value) {
  uint32_t a = address & 0x0FFFFFFF, offset;
  if ((W & kWinSystemRam) && InSystemRam(a, offset)) {
    StoreBytes(MachineMemory.SystemRam, SystemRamSize, offset, 4, value);
    return;
  }
  if ((W & kWinConsole) && ConsoleHardware() &&
      (((W & kWinConsoleBus) && ConsoleBusWrite(address, 4, value)) ||
       ((W & kWinConsoleMap) && ConsoleWrite(address, 4, value))))
    return;
  if ((W & kWinVideoRam) && InVideoRam(address, offset)) {
    StoreBytes(MachineMemory.VideoRam, VideoRamSize, offset, 4, value);
    return;
  }
  if ((W & kWinCacheRam) && InCacheRam(address, offset)) {
    StoreBytes(MachineMemory.CacheRam, CacheRamSize, offset, 4, value);
    return;
  }
  if ((W & kWinSoundRam) && InSoundRam(address, offset)) {
    StoreBytes(MachineMemory.SoundRam, SoundRamSize, offset, 4, value);
    return;
  }
  if ((W & kWinDiscard) && address - 0xA0A00000 < 0x00600000) return;  // discarded without a report
  if ((W & kWinCcn) && InBlock(a, CcnWindow, 0x3C, offset)) {
    StoreBlock(BlockCcn, offset, 4, value);
    return;
  }
  if ((W & kWinDmac) && InBlock(a, DmacWindow, 0x40, offset)) {
    StoreBlock(BlockDmac, offset, 4, value);
    return;
  }
  if ((W & kWinBsc) && InBlock(a, BscWindow, 0x48, offset)) {
    StoreBlock(BlockBsc, offset, 4, value);
    return;
  }
  if ((W & kWinTmu) && InBlock(a, TmuWindow, 0x2C, offset)) {
    SyncLazyTimer();  // the counts so far; a started or stopped channel counts from here
    StoreBlock(BlockTmu, offset, 4, value);
    return;
  }
  if ((W & kWinMaple) && InBlock(address, MapleWindow, 0x90, offset)) {
    StoreBlock(BlockMaple, offset, 4, value);
    StepAttention |= AttentionPeripheral;
    return;
  }
  if (uint32_t* cell = W & kWinCells ? SystemRegisterCell(address) : nullptr) {
    *cell = value;
    // The simple model's frame block looks at the display's enable bit only while it is
    // set: the loop schedules its next look again.
    if (cell == &DisplayModeConfigCell() && !ConsoleHardware()) StepAttention |= AttentionEvents;
    return;
  }
  ReportUnmapped("WriteLongWord", address);
}

// The value a watched write replaces, read without side effects.
uint32_t DebuggerValue(uint32_t address, uint32_t size) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < size; ++i) {
    // DebuggerReadByte leaves its output alone when nothing backs the address, so such a byte
    // counts as 0.
    uint8_t byte = 0;
    DebuggerReadByte(address + i, byte);
    // Assembles in little-endian order, as the bus does: bytes 0x34, 0x12 become 0x1234.
    value |= uint32_t(byte) << (8 * i);
  }
  return value;
}

}  // namespace

// ---------------------------------------------------------------------------
// Bus map: one entry per 64 KB page of the whole address space and per model. A page
// whose every access of a kind is a plain load or store of one buffer names that buffer;
// the entry's route serves everything else, and any access that runs past its page: the
// decode above cut down to the windows that reach into the page.

namespace {

// One bit for each pair of direction and width, so a page can allow some kinds of access and leave
// the rest to the decoder.
constexpr uint8_t MapReadByte = 1, MapReadWord = 2, MapReadLong = 4, MapWriteByte = 8,
                  MapWriteWord = 16, MapWriteLong = 32, MapAll = 63;

struct PageKindInfo {
  // A pointer to member, not a buffer address, so the table can be constexpr and still follow
  // buffers that are freed and allocated again.
  uint8_t* MachineMemoryRecord::*Buffer;
  // Works as an offset only if the region size is a power of two and its base a multiple of that
  // size; addresses one region size apart then share a byte.
  uint32_t Mask;   // buffer offset of an address in the page
  uint8_t Direct;  // access kinds served by the buffer
};

// Values index PageKinds, so a new kind needs its row at the same position there.
enum PageKind : uint8_t { PageDecoded, PageSystemRam, PageVideoRam, PageVideoRamAll, PageSoundRam };

// The first row allows no direct access, so its buffer is never used.
constexpr PageKindInfo PageKinds[] = {
    {&MachineMemoryRecord::SystemRam, 0, 0},
    {&MachineMemoryRecord::SystemRam, SystemRamSize - 1, MapAll},
    // The simple map reads and writes video RAM by word and long word only.
    {&MachineMemoryRecord::VideoRam, VideoRamSize - 1,
     MapReadWord | MapReadLong | MapWriteWord | MapWriteLong},
    {&MachineMemoryRecord::VideoRam, VideoRamSize - 1, MapAll},
    // Sound RAM reads give the read phases; only long-word writes store.
    {&MachineMemoryRecord::SoundRam, SoundRamSize - 1, MapWriteLong},
};

// 65536 pages of 64 KB cover the full 32-bit address space.
constexpr uint32_t PageShift = 16, PageCount = 1u << (32 - PageShift);
constexpr uint32_t PageMask = (1u << PageShift) - 1;

// The window sets the pages of the two models have. Route 0 is the whole decode, for a
// page whose set is missing here (never, the map test sees to it) and for a disabled map.
constexpr uint32_t kRouteWindows[] = {
    kWinAll,
    0,  // unmapped
    kWinSystemRam,
    kWinCacheRam,
    kWinBootRom,
    kWinTmu,
    kWinScif,
    kWinVideoRam,
    kWinBsc,
    kWinSoundRam,
    kWinCcn,
    kWinDmac,
    kWinDiscard,
    kWinIntc,
    kWinCpg,
    kWinFixed | kWinCells,
    kWinMaple | kWinFixed | kWinCells,
    // The console model's.
    kWinConsoleMap,
    kWinSystemRam | kWinConsoleMap,
    kWinConsoleBus | kWinConsoleMap,
    kWinConsoleMap | kWinBootRom,
    kWinConsoleBus | kWinTmu,
    kWinConsoleBus | kWinConsoleMap | kWinTmu,
    kWinConsoleMap | kWinScif,
    kWinConsoleMap | kWinVideoRam,
    kWinConsoleMap | kWinBsc,
    kWinConsoleMap | kWinCcn,
    kWinConsoleMap | kWinDmac,
    kWinConsoleBus | kWinIntc,
    kWinConsoleBus | kWinConsoleMap | kWinIntc,
    kWinConsoleMap | kWinCpg,
    kWinConsoleMap | kWinFixed | kWinCells,
    kWinConsoleBus | kWinConsoleMap | kWinMaple | kWinFixed | kWinCells,
};
constexpr int kRouteCount = int(sizeof kRouteWindows / sizeof kRouteWindows[0]);
static_assert(kRouteCount < 256);

struct PageEntry {
  uint8_t Kind;   // PageKind
  uint8_t Route;  // index in kRouteWindows
};

// [0] the simple model, [1] the console model.
PageEntry s_pages[2][PageCount];

// Marks the pages whose first address lies in [first, first + size).
void FillPages(PageEntry* map, uint64_t first, uint64_t size, PageKind kind) {
  uint64_t page = (first + PageMask) >> PageShift, end = (first + size + PageMask) >> PageShift;
  if (end > PageCount) end = PageCount;
  for (; page < end; ++page) map[page].Kind = kind;
}

// Where a window lies: at its whole address; on the low 28 bits (16 copies); on the low
// 29 bits below the store queues (7 copies); on the low 29 bits everywhere (8 copies).
enum WindowMatch : uint8_t { MatchWhole, MatchLow28, MatchPhysical, MatchPhysicalAll };

struct WindowInfo {
  uint32_t Window;  // kWin...
  WindowMatch Match;
  uint32_t Base, Size;
  bool ConsoleOnly;
};

// Every address range a window's test of the decode accepts, for any access width (the
// decode tests the first address only).
constexpr WindowInfo kWindows[] = {
    {kWinSystemRam, MatchLow28, 0x0C000000, SystemRamSize, false},
    {kWinCacheRam, MatchWhole, CacheRamBase, CacheRamWindowSize, false},
    {kWinBootRom, MatchLow28, 0, 0x00200000, false},
    {kWinTmu, MatchLow28, TmuWindow, 0x31, false},
    {kWinScif, MatchLow28, ScifWindow, 0x29, false},
    {kWinVideoRam, MatchWhole, VideoRamBase, VideoRamSize, false},
    {kWinBsc, MatchLow28, BscWindow, 0x49, false},
    {kWinSoundRam, MatchWhole, SoundRamBase, SoundRamSize, false},
    {kWinMaple, MatchWhole, MapleWindow, 0x91, false},
    {kWinCcn, MatchLow28, CcnWindow, 0x3D, false},
    {kWinDmac, MatchLow28, DmacWindow, 0x41, false},
    {kWinFixed, MatchWhole, 0xA05F688C, 4, false},
    {kWinFixed, MatchWhole, 0xA05F6900, 4, false},
    {kWinFixed, MatchWhole, 0xA05F8000, 4, false},
    {kWinFixed, MatchWhole, 0xA05F80D0, 4, false},
    {kWinFixed, MatchWhole, 0xA05F810C, 4, false},
    {kWinFixed, MatchWhole, 0xA0702C00, 4, false},
    {kWinDiscard, MatchWhole, 0xA0A00000, 0x00600000, false},
    {kWinIntc, MatchLow28, IntcWindow, 0x0D, false},
    {kWinCpg, MatchLow28, CpgWindow, 0x11, false},
    {kWinCells, MatchWhole, 0xA05F6800,
     SystemRegisterTableBase + 4 * SystemRegisterTableSize - 0xA05F6800, false},
    {kWinCells, MatchWhole, 0xA0702C00, 4, false},
    // console.cpp: the timers and the interrupt controller (low 28 bits), the beam's
    // status and timing registers, the ASIC's event registers.
    {kWinConsoleBus, MatchLow28, TmuWindow, 0x31, true},
    {kWinConsoleBus, MatchLow28, IntcWindow, 0x0D, true},
    {kWinConsoleBus, MatchWhole, 0xA05F80C8, 0x18, true},
    {kWinConsoleBus, MatchWhole, 0xA05F810C, 4, true},
    {kWinConsoleBus, MatchPhysicalAll, 0x005F6900, 0x40, true},
    // console_bus.cpp: memory, its mirrors and the register ranges below the store
    // queues; the store queues, the cache arrays, the on-chip blocks and the performance
    // counters above.
    {kWinConsoleMap, MatchPhysical, 0x0C000000, 0x04000000, true},
    {kWinConsoleMap, MatchPhysical, 0x04000000, VideoRamSize, true},  // 64-bit video RAM view
    {kWinConsoleMap, MatchPhysical, 0x05000000, VideoRamSize, true},
    {kWinConsoleMap, MatchPhysical, 0x005F6800, 0x1800, true},  // ASIC, Maple, G1/G2
    {kWinConsoleMap, MatchPhysical, 0x005F8000, 0x2000, true},
    {kWinConsoleMap, MatchPhysical, 0x00700000, 0x8000, true},
    {kWinConsoleMap, MatchPhysical, 0x00710000, 0x0C, true},
    {kWinConsoleMap, MatchWhole, 0xE0000000, 0x04000000, true},
    {kWinConsoleMap, MatchWhole, 0xF0000000, 0x01000000, true},
    {kWinConsoleMap, MatchWhole, 0xF4000000, 0x01000000, true},
    {kWinConsoleMap, MatchWhole, 0xFF000040, 0xC0, true},  // performance counters
    {kWinConsoleMap, MatchWhole, 0xFF100000, 0x40, true},
};  // and the on-chip blocks but Maple's at their P4 addresses, for the console's map

// ORs `window` into the pages that [first, first + size) reaches.
void MarkWindow(uint32_t* windows, uint64_t first, uint64_t size, uint32_t window) {
  for (uint64_t page = first >> PageShift; page <= (first + size - 1) >> PageShift; ++page)
    windows[page] |= window;
}

void BuildRoutes(PageEntry* map, bool console) {
  static uint32_t s_windows[PageCount];
  std::memset(s_windows, 0, sizeof s_windows);
  for (const WindowInfo& w : kWindows) {
    if (w.ConsoleOnly && !console) continue;
    uint64_t step = w.Match == MatchWhole   ? uint64_t(1) << 32
                    : w.Match == MatchLow28 ? 0x10000000
                                            : 0x20000000;
    uint64_t end = w.Match == MatchPhysical ? 0xE0000000 : uint64_t(1) << 32;
    for (uint64_t top = 0; top < end; top += step)
      MarkWindow(s_windows, top + w.Base, w.Size, w.Window);
  }
  for (int id = 0; console && id < BlockMaple; ++id)
    MarkWindow(s_windows, RegisterBlocks[id].Address, RegisterBlocks[id].Size, kWinConsoleMap);
  // Neighbouring pages mostly share their windows: the route is looked up again only
  // where the set changes.
  uint32_t windows = 0;
  uint8_t found = 0;
  for (uint32_t page = 0; page < PageCount; ++page) {
    if (page == 0 || s_windows[page] != windows) {
      windows = s_windows[page];
      found = 0;
      for (int route = 1; route < kRouteCount; ++route)
        if (kRouteWindows[route] == windows) found = uint8_t(route);
    }
    map[page].Route = found;
  }
}

// A page's kind comes from its first address; later rules below override earlier ones,
// the order of precedence reversed.
//
// The simple model: system RAM under every top nibble (matched on the low 28 bits),
// before video RAM and sound RAM at their whole addresses.
//
// The console model, beyond that: system RAM repeated over its 64 MB area and the
// 32-bit video RAM view, under any top bits below the store queues. The pages of the
// interrupt controller's and the timers' windows (low 28 bits) inside the repeats are
// decoded: the console's clocked registers see those accesses first. Sound RAM is not
// the console model's, so its long-word writes reach the simple map.
void BuildBusMap() {
  static bool built = false;
  if (built) return;
  PageEntry* simple = s_pages[0];
  PageEntry* console = s_pages[1];
  FillPages(simple, 0, uint64_t(1) << 32, PageDecoded);
  FillPages(console, 0, uint64_t(1) << 32, PageDecoded);
  FillPages(simple, SoundRamBase, SoundRamSize, PageSoundRam);
  FillPages(simple, VideoRamBase, VideoRamSize, PageVideoRam);
  FillPages(console, SoundRamBase, SoundRamSize, PageSoundRam);
  for (uint64_t top = 0; top < 0xE0000000u; top += 0x20000000) {
    FillPages(console, top + 0x05000000, VideoRamSize, PageVideoRamAll);
    FillPages(console, top + 0x0C000000, 0x04000000, PageSystemRam);
  }
  for (uint64_t top = 0; top < (uint64_t(1) << 32); top += 0x10000000) {
    FillPages(console, top + (IntcWindow & 0x0FFF0000), PageMask + 1, PageDecoded);
    FillPages(console, top + (TmuWindow & 0x0FFF0000), PageMask + 1, PageDecoded);
    FillPages(simple, top + SystemRamBase, SystemRamSize, PageSystemRam);
    FillPages(console, top + SystemRamBase, SystemRamSize, PageSystemRam);
  }
  BuildRoutes(simple, false);
  BuildRoutes(console, true);
  built = true;
}

}  // namespace

uint8_t BusMapPageKind(bool console, uint32_t page) {
  BuildBusMap();
  return s_pages[console][page & (PageCount - 1)].Kind;
}

uint8_t BusMapPageRoute(bool console, uint32_t page) {
  BuildBusMap();
  return s_pages[console][page & (PageCount - 1)].Route;
}

void SetBusMapPageRoute(bool console, uint32_t page, uint8_t route) {
  BuildBusMap();
  if (route < kRouteCount) s_pages[console][page & (PageCount - 1)].Route = route;
}

namespace {

// The routes' routines by route, for each access.
template <size_t... I>
struct RouteTables {
  static constexpr uint8_t (*ReadByte[])(uint32_t) = {&ReadByteRoute<kRouteWindows[I]>...};
  static constexpr uint16_t (*ReadWord[])(uint32_t) = {&ReadWordRoute<kRouteWindows[I]>...};
  static constexpr uint32_t (*ReadLong[])(uint32_t) = {&ReadLongWordRoute<kRouteWindows[I]>...};
  static constexpr void (*WriteByte[])(uint32_t, uint8_t) = {&WriteByteRoute<kRouteWindows[I]>...};
  static constexpr void (*WriteWord[])(uint32_t, uint16_t) = {&WriteWordRoute<kRouteWindows[I]>...};
  static constexpr void (*WriteLong[])(uint32_t,
                                       uint32_t) = {&WriteLongWordRoute<kRouteWindows[I]>...};
};
template <size_t... I>
constexpr RouteTables<I...> MakeRouteTables(std::index_sequence<I...>) {
  return {};
}
using Routes = decltype(MakeRouteTables(std::make_index_sequence<kRouteCount>()));

// The page's entry; with the map off, the whole decode for every page.
inline PageEntry PageOf(uint32_t address) {
  if (!BusMapEnabled) return PageEntry{PageDecoded, 0};
  return s_pages[ConsoleHardware()][address >> PageShift];
}

// The host byte of a direct access of `width` bytes on `page`, or null.
template <uint8_t Kind, uint32_t Width>
inline uint8_t* MappedPointer(PageEntry page, uint32_t address) {
  const PageKindInfo& kind = PageKinds[page.Kind];
  if (!(kind.Direct & Kind) || (address & PageMask) > PageMask + 1 - Width) return nullptr;
  return MachineMemory.*kind.Buffer + (address & kind.Mask);
}

template <class T, uint8_t Kind>
inline bool MappedLoad(PageEntry page, uint32_t address, T& value) {
  const uint8_t* p = MappedPointer<Kind, sizeof(T)>(page, address);
  if (!p) return false;
  std::memcpy(&value, p, sizeof(T));
  return true;
}

template <class T, uint8_t Kind>
inline bool MappedStore(PageEntry page, uint32_t address, T value) {
  uint8_t* p = MappedPointer<Kind, sizeof(T)>(page, address);
  if (!p) return false;
  std::memcpy(p, &value, sizeof(T));
  return true;
}

uint8_t ReadByteMapped(uint32_t address) {
  PageEntry page = PageOf(address);
  uint8_t value;
  return MappedLoad<uint8_t, MapReadByte>(page, address, value)
             ? value
             : Routes::ReadByte[page.Route](address);
}
uint16_t ReadWordMapped(uint32_t address) {
  PageEntry page = PageOf(address);
  uint16_t value;
  return MappedLoad<uint16_t, MapReadWord>(page, address, value)
             ? value
             : Routes::ReadWord[page.Route](address);
}
uint32_t ReadLongWordMapped(uint32_t address) {
  PageEntry page = PageOf(address);
  uint32_t value;
  return MappedLoad<uint32_t, MapReadLong>(page, address, value)
             ? value
             : Routes::ReadLong[page.Route](address);
}
void WriteByteMapped(uint32_t address, uint8_t value) {
  PageEntry page = PageOf(address);
  if (!MappedStore<uint8_t, MapWriteByte>(page, address, value))
    Routes::WriteByte[page.Route](address, value);
}
void WriteWordMapped(uint32_t address, uint16_t value) {
  PageEntry page = PageOf(address);
  if (!MappedStore<uint16_t, MapWriteWord>(page, address, value))
    Routes::WriteWord[page.Route](address, value);
}
void WriteLongWordMapped(uint32_t address, uint32_t value) {
  PageEntry page = PageOf(address);
  if (!MappedStore<uint32_t, MapWriteLong>(page, address, value))
    Routes::WriteLong[page.Route](address, value);
}

}  // namespace
// When false, all mapped functions fall back to the Region decoders. Both routes must give the
// same results, so a change to a page kind has to match the decoder.
bool BusMapEnabled = true;

// The slow paths stay out of line: inlined into the run loop or the handlers, their
// page lookup would take the registers of the common path.

[[gnu::noinline]] uint8_t ReadByteSlow(uint32_t address) {
  uint8_t value = ReadByteMapped(address);
  // The check receives the value already read, since reading again could advance the sound RAM
  // phase or another register with side effects.
  if (WatchpointCount && MayBeWatched(address, 1)) CheckWatchedRead(address, 1, value);
  return value;
}
[[gnu::noinline]] uint16_t ReadWordSlow(uint32_t address) {
  uint16_t value = ReadWordMapped(address);
  if (WatchpointCount && MayBeWatched(address, 2)) CheckWatchedRead(address, 2, value);
  return value;
}
[[gnu::noinline]] uint32_t ReadLongWordSlow(uint32_t address) {
  uint32_t value = ReadLongWordMapped(address);
  if (WatchpointCount && MayBeWatched(address, 4)) CheckWatchedRead(address, 4, value);
  return value;
}
// Leaves out the watch check, so fetching an instruction from a watched range is not taken for a
// data read.
[[gnu::noinline]] uint16_t FetchWordSlow(uint32_t address) { return ReadWordMapped(address); }

namespace {

// A store outside the inline path that reached system RAM (the console model's copies
// of it included) tells the code lines.
void NoteSlowStore(uint32_t address, uint32_t size) {
  uint32_t offset = SystemRamOffset(address);
  if (offset >= SystemRamSize) {
    uint32_t physical = address & 0x1FFFFFFF;
    if (!ConsoleHardware() || address >= 0xE0000000 || physical - 0x0C000000 >= 0x04000000)
      return;
    offset = physical & (SystemRamSize - 1);
  }
  NoteStore(offset, offset + size > SystemRamSize ? SystemRamSize - offset : size);
}

}  // namespace

[[gnu::noinline]] void WriteByteSlow(uint32_t address, uint8_t value) {
  NoteSlowStore(address, 1);
  if (!WatchpointCount || !MayBeWatched(address, 1)) return WriteByteMapped(address, value);
  uint32_t old = DebuggerValue(address, 1);
  WriteByteMapped(address, value);
  CheckWatchedWrite(address, 1, old, DebuggerValue(address, 1));
}
[[gnu::noinline]] void WriteWordSlow(uint32_t address, uint16_t value) {
  NoteSlowStore(address, 2);
  if (!WatchpointCount || !MayBeWatched(address, 2)) return WriteWordMapped(address, value);
  uint32_t old = DebuggerValue(address, 2);
  WriteWordMapped(address, value);
  CheckWatchedWrite(address, 2, old, DebuggerValue(address, 2));
}
[[gnu::noinline]] void WriteLongWordSlow(uint32_t address, uint32_t value) {
  NoteSlowStore(address, 4);
  if (!WatchpointCount || !MayBeWatched(address, 4)) return WriteLongWordMapped(address, value);
  uint32_t old = DebuggerValue(address, 4);
  WriteLongWordMapped(address, value);
  CheckWatchedWrite(address, 4, old, DebuggerValue(address, 4));
}

namespace {

// The byte of a region buffer or an on-chip block at `address`, or null.
uint8_t* DebuggerByte(uint32_t address) {
  if (uint8_t* p = RegionPointer(address, 1)) return p;
  for (int id = 0; id < RegisterBlockCount; ++id) {
    const RegisterBlockInfo& block = RegisterBlocks[id];
    if (!MachineMemory.Blocks[id]) continue;
    // The on-chip blocks answer under any top nibble; the Maple block only at its address.
    uint32_t offset = id == BlockMaple ? address - block.Address
                                       : (address & 0x0FFFFFFF) - (block.Address & 0x0FFFFFFF);
    if (offset >= block.Size) continue;
    if (id == BlockTmu) SyncLazyTimer();
    return MachineMemory.Blocks[id] + offset;
  }
  return nullptr;
}

}  // namespace

// Returns false and leaves value untouched when no buffer backs the address.
bool DebuggerReadByte(uint32_t address, uint8_t& value) {
  const uint8_t* p = DebuggerByte(address);
  if (!p) return false;
  value = *p;
  return true;
}

bool DebuggerWriteByte(uint32_t address, uint8_t value) {
  uint8_t* p = DebuggerByte(address);
  if (!p) return false;
  *p = value;
  if (p >= MachineMemory.SystemRam && p < MachineMemory.SystemRam + SystemRamSize)
    SystemRamWritten(uint32_t(p - MachineMemory.SystemRam), 1);
  return true;
}
