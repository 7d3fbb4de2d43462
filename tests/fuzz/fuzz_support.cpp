/*
 * Builds the emulated machine once per process, with a fresh temporary directory for the files the
 * fuzz targets write.
 */
#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "cpu/decode.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "platform/platform.h"
#include "services/settings.h"

namespace {
// Empty until setup has run, which is how later calls know to return.
std::string Directory;
}

const std::string& FuzzDirectory() { return Directory; }

void SetUpFuzzMachine() {
  if (!Directory.empty()) return;
  // mkdtemp fills in the X's in place, so this must be a writable array.
  char pattern[] = "/tmp/kestrova-fuzz-XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (!dir) std::abort();
  Directory = dir;
  PlatformMarkGuiThread();
  SetProgramDirectory(Directory.c_str());
  Settings.DumpOnLimit = 0;
  PlatformDebugListSetOpen(false);
  BuildDecodeTables();
  if (!AllocateMachineMemory()) std::abort();
  BindRegisterCells();
  // Reached on the first call only: machine state carries over between inputs.
  ResetMachine();
}

void WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  // Size zero leaves an empty file.
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  if (std::fclose(f) != 0) std::abort();
}
