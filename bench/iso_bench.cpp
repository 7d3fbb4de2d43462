// kestrova-iso-bench: time and resident memory of LoadIsoImage for a large ISO image,
// and of reading sectors from it through the GD-ROM service afterwards.
//
//   kestrova-iso-bench [--megabytes N]   (default 1024)
//
// The image is a sparse file in a temporary folder, so it takes no disk space; its
// first sectors hold a pattern that the reads are checked against.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cpu/cpu_state.h"
#include "cpu/decode.h"
#include "machine/memory.h"
#include "machine/registers.h"
#include "machine/run_loop.h"
#include "media/bios_services.h"
#include "media/images.h"
#include "platform/platform.h"
#include "services/settings.h"

namespace {

// VmRSS (now) or VmHWM (peak) of this process, in kilobytes.
long StatusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  size_t length = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, length, field) == 0) return std::strtol(line.c_str() + length, nullptr, 10);
  return -1;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  long megabytes = 1024;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--megabytes") && i + 1 < argc) {
      megabytes = std::strtol(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: kestrova-iso-bench [--megabytes N]\n");
      return 2;
    }
  }
  if (megabytes < 1) return 2;

  char pattern[] = "/tmp/kestrova-iso-bench-XXXXXX";
  const char* directory = mkdtemp(pattern);
  if (!directory) {
    std::perror("kestrova-iso-bench: temporary directory");
    return 1;
  }
  std::string path = std::string(directory) + "/large.iso";
  uint64_t size = uint64_t(megabytes) << 20;
  std::vector<uint8_t> head(16 * IsoSectorSize);
  for (size_t i = 0; i < head.size(); ++i) head[i] = uint8_t(i * 7 + (i >> 11));
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool made = fd >= 0 && write(fd, head.data(), head.size()) == ssize_t(head.size()) &&
              ftruncate(fd, off_t(size)) == 0;
  if (fd >= 0) close(fd);
  if (!made) {
    std::fprintf(stderr, "kestrova-iso-bench: cannot make %s\n", path.c_str());
    return 1;
  }

  PlatformMarkGuiThread();
  PlatformDebugListSetOpen(false);
  SetProgramDirectory(directory);
  BuildDecodeTables();
  if (!AllocateMachineMemory()) return 1;
  BindRegisterCells();
  ResetMachine();

  long rssBefore = StatusKilobytes("VmRSS:");
  auto start = std::chrono::steady_clock::now();
  int loaded = LoadIsoImage(path.c_str());
  double loadSeconds = SecondsSince(start);
  long rssLoaded = StatusKilobytes("VmRSS:");
  if (loaded != 1) {
    std::fprintf(stderr, "kestrova-iso-bench: the image was not loaded\n");
    return 1;
  }

  // Read the 16 pattern sectors and 16 from the far end, 64 times, as a program would.
  const uint32_t block = 0x8C0F0000, dest = 0x8C200000;
  uint32_t lastSector = uint32_t(size / IsoSectorSize) - 16;
  start = std::chrono::steady_clock::now();
  bool same = true;
  for (int round = 0; round < 64; ++round) {
    for (uint32_t first : {0u, lastSector}) {
      WriteLongWord(block, FirstDataSectorAddress + first);
      WriteLongWord(block + 4, 16);
      WriteLongWord(block + 8, dest);
      PendingDiscCommand = {GdCommandReadSectors, block};
      ServiceBiosCall(0, 2);  // gdGdcExecServer
      if (first == 0)
        same = same && std::memcmp(MachineMemory.SystemRam + (dest - 0x8C000000), head.data(),
                                   head.size()) == 0;
    }
  }
  double readSeconds = SecondsSince(start);
  long rssRead = StatusKilobytes("VmRSS:");
  long peak = StatusKilobytes("VmHWM:");
  FreeIsoImage();

  std::printf("image            %ld MB (sparse)\n", megabytes);
  std::printf("load             %.3f ms\n", loadSeconds * 1e3);
  std::printf(
      "resident memory  %ld MB before, %ld MB after the load, %ld MB after the reads,"
      " %ld MB peak\n",
      rssBefore / 1024, rssLoaded / 1024, rssRead / 1024, peak / 1024);
  std::printf("sector reads     2048 sectors in %.3f ms (%.1f us each)%s\n", readSeconds * 1e3,
              readSeconds * 1e6 / 2048, same ? "" : ", WRONG DATA");
  std::error_code error;
  std::filesystem::remove_all(directory, error);
  return same ? 0 : 1;
}
