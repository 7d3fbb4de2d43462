/*
 * Copies a BIOS image into the boot ROM, and keeps an ISO image as an open file that is read on
 * demand. LoadIsoImage publishes each new record through the atomic IsoImage pointer, which
 * readers load without a lock. A replaced record is therefore only retired; it is closed and
 * deleted by a load or free call made while no emulation runs. ReadIsoImage takes the record as an
 * argument, so a reader stays with one image even if the pointer is swapped meanwhile.
 */
#include "media/images.h"

#include <mutex>
#include <vector>

#include "machine/memory.h"
#include "machine/run_loop.h"
#include "media/media_file.h"
#include "services/message_output.h"
#include "services/settings.h"

std::atomic<const IsoImageRecord*> IsoImage{nullptr};
uint32_t IsoLoaded = 0;

namespace {

// Images replaced while an emulation thread ran; it may still be copying from them.
std::vector<const IsoImageRecord*> s_retiredIsoImages;
// Guards the retired list and keeps each pointer swap together with its retirement.
std::mutex s_isoImageLock;

// The record owns its file handle, so both go together.
void DeleteIsoImage(const IsoImageRecord* image) {
  if (image == nullptr) return;
  PlatformCloseFile(image->File);
  delete image;
}

// With s_isoImageLock held.
void RetireIsoImage(const IsoImageRecord* old) {
  if (old) s_retiredIsoImages.push_back(old);
  // If image B replaces A during a run, A waits in the list; loading C after the run has ended
  // then deletes both A and B.
  if (EmulationRunning.load() != 0 || OnEmulationThread()) return;
  for (const IsoImageRecord* image : s_retiredIsoImages) DeleteIsoImage(image);
  s_retiredIsoImages.clear();
}

void ReportIsoFailure(const char* path) {
  ShowMessage("ISO Load Error", MessageBoxIconStop | MessageBoxOk,
              "Kestrova could not locate/load the ISO image \"%s\"", path);
  DebugPrint("*Kestrova could not locate/load the ISO image \"%s\"", path);
}

}  // namespace

int LoadBiosImage(const char* path, uint32_t flags) {
  bool verbose = (flags & BiosLoadVerbose) != 0;
  // No path at all gives 2, distinct from the 0 of a failed load, and is mentioned only if the
  // setting asks for it.
  if (path == nullptr || path[0] == '\0') {
    if (Settings.ShowUnspecifiedBIOSErrors) {
      ShowMessage("BIOS Error", MessageBoxIconStop | MessageBoxOk, "No BIOS image specified");
      DebugPrint("@No BIOS image specified");
    }
    return 2;
  }
  // Without an allocated boot ROM the file is not even opened, and the failure is reported like a
  // missing file.
  PlatformFile* file = MachineMemory.BootRom ? PlatformOpenFileForReading(path) : nullptr;
  if (file == nullptr) {
    ShowMessage("BIOS Load Error", MessageBoxIconStop | MessageBoxOk,
                "Kestrova could not locate/load the BIOS image \"%s\"", path);
    DebugPrint("*Kestrova could not locate/load the BIOS image \" %s \"", path);
    return 0;
  }
  uint64_t size = MediaFileSize(file);
  uint64_t placed = size < BootRomSize ? size : BootRomSize;
  if (verbose) {
    DebugPrint("loading system bios...");
    SetStatusText(0, "Loading BIOS...");
  }
  auto buffer = AllocateMediaBuffer(placed);
  bool read = buffer && ReadMediaFile(file, buffer.get(), placed);
  PlatformCloseFile(file);
  if (!read) {
    ShowMessage("BIOS Load Error", MessageBoxIconStop | MessageBoxOk,
                "Kestrova could not locate/load the BIOS image \"%s\"", path);
    DebugPrint("*BIOS image \"%s\" could not be read", path);
    return 0;
  }
  // Copied only after a complete read, so a failed one leaves the boot ROM intact. A short image
  // leaves the bytes beyond its end unchanged.
  std::memcpy(MachineMemory.BootRom, buffer.get(), size_t(placed));
  if (placed < size)
    DebugPrint("@BIOS image is larger than the 2 MB boot ROM: %llu of %llu bytes loaded",
               static_cast<unsigned long long>(placed), static_cast<unsigned long long>(size));
  BiosLoaded = 1;
  if (verbose) {
    DebugPrint("!Bios image \"%s\" loaded", path);
    SetStatusText(0, "BIOS Image \"%s\" loaded", path);
  }
  return 1;
}

bool IsIso9660Image(const char* path) {
  PlatformFile* file = PlatformOpenFileForReading(path);
  if (!file) return false;
  // Every volume descriptor is a type byte followed by "CD001"; the first is at sector 16.
  std::vector<uint8_t> head(16 * IsoSectorSize + 6);
  // The signature sits at bytes 32769 to 32773, so 32774 bytes are needed and a shorter file is
  // not an ISO image.
  size_t got = PlatformReadFile(file, head.data(), head.size());
  PlatformCloseFile(file);
  return got == head.size() && std::memcmp(&head[16 * IsoSectorSize + 1], "CD001", 5) == 0;
}

int LoadIsoImage(const char* path) {
  PlatformFile* file = PlatformOpenFileForReading(path);
  if (file == nullptr) {
    ReportIsoFailure(path);
    return 0;
  }
  DebugPrint("loading ISO image...");
  SetStatusText(0, "Loading ISO...");
  auto* record = new IsoImageRecord{file, MediaFileSize(file)};
  {
    // The inner scope releases the lock before the messages are issued.
    std::lock_guard<std::mutex> hold(s_isoImageLock);
    RetireIsoImage(IsoImage.exchange(record, std::memory_order_acq_rel));
  }
  IsoLoaded = 1;
  DebugPrint("!ISO image \"%s\" loaded", path);
  SetStatusText(0, "ISO Image \"%s\" loaded", path);
  return 1;
}

size_t ReadIsoImage(const IsoImageRecord& image, uint64_t offset, uint8_t* to, size_t count) {
  if (offset >= image.Size) return 0;
  // With an image of 5000 bytes, a request for 2048 at offset 4096 is cut to 904. Callers must
  // handle the short count, as CopySectors does by filling with zeros.
  if (count > image.Size - offset) count = size_t(image.Size - offset);
  return PlatformReadFileAt(image.File, offset, to, count);
}

void FreeIsoImage() {
  std::lock_guard<std::mutex> hold(s_isoImageLock);
  // Readers that load the pointer from here on find null. During a run the old file stays open
  // until a later load or free call.
  RetireIsoImage(IsoImage.exchange(nullptr, std::memory_order_acq_rel));
}
