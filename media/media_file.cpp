#include "media/media_file.h"

#include <new>

uint64_t MediaFileSize(PlatformFile* file) {
  int64_t size = PlatformFileSize(file);
  return size > 0 ? uint64_t(size) : 0;
}

std::unique_ptr<uint8_t[]> AllocateMediaBuffer(uint64_t size) {
  if (size > uint64_t(SIZE_MAX)) return nullptr;
  // At least one byte, so that an empty file still has a buffer.
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size ? size_t(size) : 1]);
}

bool ReadMediaFile(PlatformFile* file, uint8_t* buffer, uint64_t count) {
  return PlatformReadFile(file, buffer, size_t(count)) == count;
}
