/*
 * Turns raw bytes into disassembly text. The listing from memory and the one from a file share
 * PrintLines, which formats each word with FormatDisassemblyLine and moves the global
 * DisassemblyAddress on as it goes. The file listing first splits its argument, then reads and
 * prints chunk by chunk, so the file is never held in memory whole. Because of that global, two
 * listings must not run at the same time.
 */
#include "debugger/listing.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "debugger/disassembler.h"

namespace {

// The lines of `size` bytes from `address` on, without the heading.
void PrintLines(const uint8_t* data, size_t size, uint32_t address, FILE* out) {
  char line[DisassemblyLineSize];
  for (size_t i = 0; i < size; i += 2) {
    const uint16_t low = data[i];
    const uint16_t high = i + 1 < size ? data[i + 1] : 0;
    FormatDisassemblyLine(address, uint16_t(low | high << 8), line);
    fputs(line, out);
    fputc('\n', out);
    address += 2;
  }
  DisassemblyAddress = address;
}

// The results of the single fputs and fputc calls are ignored; the stream's error flag remembers a
// failure, and the flush brings out those still hidden in the buffer.
bool FinishOutput(FILE* out) { return fflush(out) == 0 && !ferror(out); }

// Unlike ParseHexField this reports a bad digit, so a mistyped address is refused instead of being
// read as another one.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void FormatDisassemblyLine(uint32_t address, uint16_t word, char* out) {
  // Has to precede DisassembleOpcode, which works out targets from this global.
  DisassemblyAddress = address;
  snprintf(out, DisassemblyLineSize, "0x%08X :  %04X                  %s", unsigned(address),
           unsigned(word), DisassembleOpcode(word));
}

bool PrintDisassemblyListing(const uint8_t* data, size_t size, uint32_t address, FILE* out) {
  if (data == nullptr && size != 0) return false;
  fputs(DisassemblyHeading, out);
  fputc('\n', out);
  PrintLines(data, size, address, out);
  return FinishOutput(out);
}

// The outputs are written only when the whole argument is valid. fileStart points into `argument`,
// where no NUL follows the name, so fileLength must be used with it.
bool ParseDisassembleArgument(const char* argument, const char** fileStart, size_t* fileLength,
                              uint32_t* address) {
  const char* at = strrchr(argument, '@');
  if (at == nullptr || at == argument) return false;
  const char* digits = at + 1;
  if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits += 2;
  const size_t count = strlen(digits);
  // Eight digits fill 32 bits exactly, so the shifts below cannot lose any. A bare "0x" has none
  // left and is refused.
  if (count == 0 || count > 8) return false;
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) {
    const int digit = HexDigit(digits[i]);
    if (digit < 0) return false;
    value = value << 4 | uint32_t(digit);
  }
  *fileStart = argument;
  *fileLength = size_t(at - argument);
  *address = value;
  return true;
}

bool PrintDisassemblyListingOfFile(const char* argument, FILE* out, FILE* errors) {
  const char* fileStart = nullptr;
  size_t fileLength = 0;
  uint32_t address = 0;
  if (!ParseDisassembleArgument(argument, &fileStart, &fileLength, &address)) {
    fprintf(errors, "--disassemble expects FILE@ADDR with ADDR in hexadecimal, not \"%s\"\n",
            argument);
    return false;
  }
  const std::string path(fileStart, fileLength);
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) {
    fprintf(errors, "Cannot open \"%s\": %s\n", path.c_str(), strerror(errno));
    return false;
  }

  // Read in even-sized chunks so that only the last one can end on an odd byte. More
  // than 4 GB would list addresses twice over, so the listing stops there. The heading
  // waits for the first read, so that a file that cannot be read prints nothing.
  constexpr size_t ChunkSize = 0x10000;
  constexpr uint64_t AddressSpaceSize = uint64_t(1) << 32;
  std::vector<uint8_t> chunk(ChunkSize);
  uint64_t total = 0;
  bool ok = true;
  DisassemblyAddress = address;
  for (;;) {
    const size_t got = fread(chunk.data(), 1, ChunkSize, file);
    if (ferror(file)) {
      fprintf(errors, "Cannot read \"%s\": %s\n", path.c_str(), strerror(errno));
      ok = false;
      break;
    }
    if (total == 0) {
      fputs(DisassemblyHeading, out);
      fputc('\n', out);
    }
    // Exactly 4 GB still passes, as the read after it brings 0 bytes.
    if (total + got > AddressSpaceSize) {
      fprintf(errors, "\"%s\" is larger than the 4 GB address space\n", path.c_str());
      ok = false;
      break;
    }
    PrintLines(chunk.data(), got, uint32_t(address + total), out);
    total += got;
    // A file whose size is a multiple of ChunkSize needs one more pass, with 0 bytes, to find its
    // end.
    if (got < ChunkSize || ferror(out)) break;
  }
  fclose(file);
  if (!FinishOutput(out)) {
    fprintf(errors, "Cannot write the listing: %s\n", strerror(errno));
    return false;
  }
  return ok;
}
