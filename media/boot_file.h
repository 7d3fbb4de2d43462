// The disc's boot executable, placed plain or unscrambled at 0x8C010000.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/memory.h"

using ScrambleMode = int;
constexpr ScrambleMode ScramblePlain = 0;
constexpr ScrambleMode ScrambleAlways = 1;
constexpr ScrambleMode ScrambleByName = 2;      // only when named 1ST_READ.BIN
constexpr ScrambleMode ScrambleUseDefault = 3;  // per-game profiles only

constexpr uint32_t BootFileLoadOffset = 0x10000;  // into SystemRam: 0x8C010000
constexpr uint32_t BootFileLoadAddress = 0x8C010000;
constexpr uint32_t BootFileStartAddress = 0xAC010000;  // uncached view, when loaded alone
constexpr uint32_t BootFileCapacity = SystemRamSize - BootFileLoadOffset;  // 16,711,680

extern uint32_t BootFileSize;    // bytes placed by the last load
extern uint32_t BootFileLoaded;  // never cleared once set

// 1 loaded, 0 the file could not be opened (or read).
int LoadBootFile(const char* name, ScrambleMode mode);

// Where execution starts after a load: the boot file's start (BootFileStartAddress) when a
// boot file is loaded without an IP.BIN, else the IP.BIN bootstrap (IpBinStartAddress).
void SetStartAfterLoad();

// The boot file an IP.BIN header names, loaded from the folder of the IP.BIN at
// `ipBinPath` (the working directory when it has no folder part). The name comes from
// the disc, so it must be a plain file name (see below); any other is reported as a
// boot file not found, and no host path outside that folder is ever read.
int LoadHeaderBootFile(const char* ipBinPath, const char* name, ScrambleMode mode);
// A file name without a folder: not empty, no '/', not "." or ".." (trailing blanks
// are not part of the name).
bool IsPlainBootFileName(const char* name);

// Mode 2's test: the last path component, trailing blanks dropped, is
// "1st_read.bin" in any letter case.
bool IsFirstReadName(const char* name);

// The boot ROM's descrambler: `size` bytes of `source` into `dest`; bytes that
// would land at or beyond `capacity` are dropped.
void DescrambleBootFile(const uint8_t* source, size_t size, uint8_t* dest, size_t capacity);
// The same for a file of `fileSize` bytes of which only the first `available`
// are at hand; enough when available >= min(fileSize, capacity + 2 MB).
void DescrambleBootFilePart(const uint8_t* source, size_t available, uint64_t fileSize,
                            uint8_t* dest, size_t capacity);
// Its exact inverse: `plain` (size bytes) into `scrambled` (size bytes).
void ScrambleBootFile(const uint8_t* plain, size_t size, uint8_t* scrambled);
