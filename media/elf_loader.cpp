/*
 * Turns a 32-bit little-endian SH ELF file into memory contents, a start address and a symbol
 * list. LoadElfProgram reads the whole file into a buffer and has ParseElfProgram check it into a
 * local record; only then does it copy segments, set PC and replace LoadedElfProgram. A refused
 * file thus leaves the earlier program's record and memory alone. Long and Half do no bounds
 * checks, so the parser tests the file size or calls Inside before it reads a header or table
 * through them.
 */
#include "media/elf_loader.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cpu/cpu_state.h"
#include "machine/memory.h"
#include "media/media_file.h"
#include "platform/platform.h"
#include "services/message_output.h"

ElfProgramRecord LoadedElfProgram;
uint32_t ElfLoaded = 0;

namespace {

// The ELF32 record sizes. The table loops step by these constants, which is why the parser refuses
// headers that declare another entry size.
constexpr uint32_t kHeaderSize = 52;
constexpr uint32_t kProgramHeaderSize = 32;
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint16_t kMachineSh = 42;
constexpr uint16_t kTypeExecutable = 2;
constexpr uint32_t kLoadSegment = 1;
constexpr uint32_t kSymbolTable = 2;

// Built byte by byte, so neither the host's byte order nor the alignment of p matters. The top
// byte is widened to unsigned first, since shifting 0x80 or more by 24 would overflow an int.
uint32_t Long(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Half(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// [offset, offset + length) inside a file of `size` bytes.
bool Inside(uint64_t offset, uint64_t length, size_t size) {
  // Testing the offset first keeps the subtraction from wrapping. In a file of 100 bytes, offset
  // 90 with length 10 passes and length 11 fails; an empty range at offset 100 passes.
  return offset <= size && length <= size - offset;
}

// The segment's memory, wholly inside system RAM (any view) or video RAM.
bool InProgramMemory(uint32_t address, uint32_t length) {
  // An empty segment passes at whatever address it names, and LoadElfProgram skips it when
  // placing.
  if (length == 0) return true;
  const uint8_t* p = RegionPointer(address, length);
  if (!p) return false;
  auto within = [p, length](const uint8_t* base, uint32_t size) {
    // A null base means that memory is not allocated, so nothing can lie within it.
    return base && p >= base && p + length <= base + size;
  };
  return within(MachineMemory.SystemRam, SystemRamSize) ||
         within(MachineMemory.VideoRam, VideoRamSize);
}

// Returns false so that a check can report and leave in one statement. The attribute lets the
// compiler check the arguments against the format.
[[gnu::format(printf, 2, 3)]] bool Failed(std::string& error, const char* format, ...) {
  char text[160];
  std::va_list args;
  va_start(args, format);
  // Text beyond 159 characters is cut off, still terminated.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  error = text;
  return false;
}

// Expects the section header table to have been bounds-checked by the caller. Symbols are
// optional: a malformed table ends the search without an error and the program still loads. Only
// the first symbol table found is used.
void ReadSymbols(const uint8_t* data, size_t size, uint32_t sections, uint32_t count,
                 ElfProgramRecord& program) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* s = data + sections + i * kSectionHeaderSize;
    if (Long(s + 4) != kSymbolTable) continue;
    uint32_t offset = Long(s + 16), length = Long(s + 20), link = Long(s + 24);
    uint32_t entry = Long(s + 36);
    // link is the index of the section holding the names, so it must be below count. An entry size
    // of 0 would keep the loop below from advancing.
    if (link >= count || entry < 16 || !Inside(offset, length, size)) return;
    const uint8_t* strings = data + sections + link * kSectionHeaderSize;
    uint32_t stringsOffset = Long(strings + 16), stringsLength = Long(strings + 20);
    if (!Inside(stringsOffset, stringsLength, size)) return;
    for (uint32_t at = 0; at + 16 <= length; at += entry) {
      const uint8_t* sym = data + offset + at;
      uint32_t name = Long(sym);
      // Name offset 0 is ELF's mark for a symbol without a name.
      if (name == 0 || name >= stringsLength) continue;
      const char* text = reinterpret_cast<const char*>(data + stringsOffset + name);
      // The limit stops a name that lacks its terminator at the end of the string table.
      size_t textLength = strnlen(text, stringsLength - name);
      // The low four bits of the info byte are the type and the high four the binding: 0x12, a
      // global function, is stored as 2.
      program.Symbols.push_back(
          {std::string(text, textLength), Long(sym + 4), Long(sym + 8), uint8_t(sym[12] & 15)});
    }
    return;
  }
}

}  // namespace

bool ParseElfProgram(const uint8_t* data, size_t size, ElfProgramRecord& program,
                     std::string& error) {
  // Clears whatever a reused record held. After a failure the record may be partly filled, so
  // callers should use it only on true.
  program = ElfProgramRecord{};
  // The magic is written as two literals because the E would otherwise be read as another hex
  // digit of the escape.
  if (size < 4 || std::memcmp(data,
                              "\x7F"
                              "ELF",
                              4) != 0)
    return Failed(error, "not an ELF file");
  if (size < kHeaderSize) return Failed(error, "the file ends inside the ELF header");
  if (data[4] != 1) return Failed(error, "not a 32-bit ELF file (class %u)", data[4]);
  if (data[5] != 1) return Failed(error, "not a little-endian ELF file (data %u)", data[5]);
  const uint16_t type = Half(data + 16), machine = Half(data + 18);
  if (machine != kMachineSh) return Failed(error, "not an SH program (machine %u)", machine);
  if (type != kTypeExecutable) return Failed(error, "not an executable (type %u)", type);
  program.Entry = Long(data + 24);
  const uint32_t phoff = Long(data + 28), shoff = Long(data + 32);
  const uint16_t phentsize = Half(data + 42), phnum = Half(data + 44);
  const uint16_t shentsize = Half(data + 46), shnum = Half(data + 48);
  if (phnum == 0) return Failed(error, "no program headers");
  if (phentsize != kProgramHeaderSize)
    return Failed(error, "program header entries of %u bytes", phentsize);
  if (!Inside(phoff, uint64_t(phnum) * kProgramHeaderSize, size))
    return Failed(error, "the file is truncated (program headers)");
  // A file without section headers is accepted, since only the symbols depend on them.
  if (shoff != 0 && shnum != 0) {
    if (shentsize != kSectionHeaderSize)
      return Failed(error, "section header entries of %u bytes", shentsize);
    if (!Inside(shoff, uint64_t(shnum) * kSectionHeaderSize, size))
      return Failed(error, "the file is truncated (section headers)");
  }
  for (uint32_t i = 0; i < phnum; ++i) {
    const uint8_t* ph = data + phoff + i * kProgramHeaderSize;
    if (Long(ph) != kLoadSegment) continue;
    // The record puts the address first, while the file has the offset at 4 and the virtual
    // address at 8. The physical address at 12 is not used.
    ElfSegmentRecord segment{Long(ph + 8), Long(ph + 4), Long(ph + 16), Long(ph + 20)};
    // Without this check the length of the zero fill in LoadElfProgram would wrap to a huge value.
    if (segment.FileSize > segment.MemorySize)
      return Failed(error, "segment %u holds more file bytes than memory bytes", i);
    if (!Inside(segment.FileOffset, segment.FileSize, size))
      return Failed(error, "the file is truncated (segment %u)", i);
    if (!InProgramMemory(segment.Address, segment.MemorySize))
      return Failed(error, "segment %u at 0x%08X (0x%X bytes) is outside system RAM and video RAM",
                    i, segment.Address, segment.MemorySize);
    program.Segments.push_back(segment);
  }
  if (program.Segments.empty()) return Failed(error, "no loadable segment");
  if (shoff != 0 && shnum != 0) ReadSymbols(data, size, shoff, shnum, program);
  return true;
}

int LoadElfProgram(const char* path) {
  DebugPrint("loading ELF file \"%s\"", path);
  PlatformFile* file = PlatformOpenFileForReading(path);
  if (!file) {
    DebugPrint("*ELF file '%s' could not be opened", path);
    ShowMessage("File I/O Error", MessageBoxIconStop | MessageBoxOk,
                "ELF file '%s' could not be opened", path);
    return 0;
  }
  const uint64_t size = MediaFileSize(file);
  // Files above 256 MB get no buffer and are reported as unreadable.
  auto buffer = size <= 0x10000000 ? AllocateMediaBuffer(size) : nullptr;
  const bool read = buffer && ReadMediaFile(file, buffer.get(), size);
  PlatformCloseFile(file);
  ElfProgramRecord program;
  // Stands as the reason when the read fails, because the parser is then not called.
  std::string error = "the file could not be read";
  if (!read || !ParseElfProgram(buffer.get(), size_t(size), program, error)) {
    DebugPrint("*ELF file '%s' not loaded: %s", path, error.c_str());
    ShowMessage("ELF Error", MessageBoxIconStop | MessageBoxOk, "ELF file '%s' not loaded: %s",
                path, error.c_str());
    return 0;
  }
  // Every segment was checked before the first byte is placed.
  for (const ElfSegmentRecord& s : program.Segments) {
    if (s.MemorySize == 0) continue;
    uint8_t* target = RegionPointer(s.Address, s.MemorySize);
    std::memcpy(target, buffer.get() + s.FileOffset, s.FileSize);
    // A segment with 0x300 file bytes and 0x500 memory bytes gets 0x200 zero bytes at its end, as
    // uninitialised data expects.
    std::memset(target + s.FileSize, 0, s.MemorySize - s.FileSize);
  }
  CpuState.PC = program.Entry;
  // The vectors move out of the local record, so the message below reads the global one.
  LoadedElfProgram = std::move(program);
  ElfLoaded = 1;
  DebugPrint("!ELF program loaded: %zu segments, %zu symbols, entry 0x%08X",
             LoadedElfProgram.Segments.size(), LoadedElfProgram.Symbols.size(),
             LoadedElfProgram.Entry);
  return 1;
}

// Returns the first match in table order when several symbols share a name. The pointer goes stale
// at the next successful LoadElfProgram, which replaces the vector.
const ElfSymbolRecord* FindElfSymbol(const char* name) {
  for (const ElfSymbolRecord& s : LoadedElfProgram.Symbols)
    if (s.Name == name) return &s;
  return nullptr;
}

bool IsElfFile(const char* path) {
  PlatformFile* file = PlatformOpenFileForReading(path);
  if (!file) return false;
  uint8_t magic[4] = {};
  const bool read = MediaFileSize(file) >= 4 && ReadMediaFile(file, magic, 4);
  PlatformCloseFile(file);
  return read && std::memcmp(magic,
                             "\x7F"
                             "ELF",
                             4) == 0;
}
