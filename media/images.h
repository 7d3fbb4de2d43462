// BIOS images (the 2 MB boot ROM) and ISO9660 disc images held in host memory.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

constexpr uint32_t BiosRomStartAddress = 0xA0000000;
constexpr uint32_t IsoSectorSize = 2048;

// Bit 0 of LoadBiosImage's flags: report progress.
constexpr uint32_t BiosLoadVerbose = 1;

// 1 loaded; 0 the file could not be opened or read; 2 no path given.
int LoadBiosImage(const char* path, uint32_t flags);

// The loaded ISO file, read on demand: sectors are read from the open file when the
// GD-ROM service asks for them, so an image of any size loads at once and takes no
// memory. Published with an atomic pointer so that the emulation thread always sees a
// complete record; a replaced image is closed only once no emulation thread can still
// be reading it.
struct PlatformFile;
struct IsoImageRecord {
  PlatformFile* File;
  uint64_t Size;  // taken at the load
};
extern std::atomic<const IsoImageRecord*> IsoImage;  // null: none
extern uint32_t IsoLoaded;                           // never cleared once set

// 1 loaded; 0 the file could not be opened (the previous image stays).
int LoadIsoImage(const char* path);
// True when the file holds an ISO9660 volume descriptor ("CD001") at sector 16.
bool IsIso9660Image(const char* path);
// Reads `count` bytes of the image from byte `offset`; returns the number read, short
// at the end of the image (or of a file that has shrunk since the load).
size_t ReadIsoImage(const IsoImageRecord& image, uint64_t offset, uint8_t* to, size_t count);
// Releases the image (shutdown, after the emulation thread has stopped).
void FreeIsoImage();
