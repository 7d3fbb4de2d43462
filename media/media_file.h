// Reading media files for the loaders, after PlatformOpenFileForReading (which
// follows the host's name rules).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/platform.h"

// File size, 0 for an unreadable size.
uint64_t MediaFileSize(PlatformFile* file);

// A host buffer of `size` bytes, or null when the memory cannot be obtained.
std::unique_ptr<uint8_t[]> AllocateMediaBuffer(uint64_t size);

// Reads exactly `count` bytes (a size AllocateMediaBuffer gave a buffer for) from the
// current position; false on a short read.
bool ReadMediaFile(PlatformFile* file, uint8_t* buffer, uint64_t count);
