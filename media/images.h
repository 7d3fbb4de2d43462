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

// The loaded ISO file, whole. Published with an atomic pointer so that the emulation
// thread always sees a complete image; a replaced image is freed only once no
// emulation thread can still be reading it.
struct IsoImageRecord {
  const uint8_t* Data;
  size_t Size;
};
extern std::atomic<const IsoImageRecord*> IsoImage;  // null: none
extern uint32_t IsoLoaded;                           // never cleared once set

// 1 loaded; 0 the file could not be opened or read, or no memory for it (the
// previous image stays).
int LoadIsoImage(const char* path);
// True when the file holds an ISO9660 volume descriptor ("CD001") at sector 16.
bool IsIso9660Image(const char* path);
// Releases the image (shutdown, after the emulation thread has stopped).
void FreeIsoImage();
