// Lines of the disassembly window: the heading and one line per 16-bit word, for the
// window itself and for `kestrova-run --disassemble FILE@ADDR`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The first line of every listing.
constexpr const char* DisassemblyHeading = "Address           OpCode(Hex)      Mnemonic";

// Room for one listing line and its NUL.
constexpr size_t DisassemblyLineSize = 80;

// Sets DisassemblyAddress to `address`, disassembles `word` and writes the window's
// line "0x%08X :  %04X                  %s" into `out` (DisassemblyLineSize bytes).
// Leaves DisassemblyAddress at `address`; a listing advances it itself.
void FormatDisassemblyLine(uint32_t address, uint16_t word, char* out);

// Writes the listing of `size` bytes loaded at emulated `address` to `out`: the heading,
// then one line per little-endian word, ceil(size / 2) lines (an odd last byte is read as
// a word whose high byte is 0), each ended by '\n'. Addresses wrap modulo 2^32.
// Afterwards DisassemblyAddress holds the address after the last line listed.
// Returns false when writing to `out` fails.
bool PrintDisassemblyListing(const uint8_t* data, size_t size, uint32_t address, FILE* out);

// Splits the `FILE@ADDR` argument of --disassemble at its last '@'; ADDR is 1 to 8
// hexadecimal digits with an optional 0x. False when the text has no such form.
bool ParseDisassembleArgument(const char* argument, const char** fileStart, size_t* fileLength,
                              uint32_t* address);

// The whole --disassemble mode: parses `FILE@ADDR`, reads FILE as a raw binary loaded at
// ADDR and prints its listing to `out`. Failures (a malformed argument, a file that cannot
// be read, a file beyond the 4 GB address space, a failed write) are reported by one line
// on `errors` and return false; nothing but the listing goes to `out`.
bool PrintDisassemblyListingOfFile(const char* argument, FILE* out, FILE* errors);
