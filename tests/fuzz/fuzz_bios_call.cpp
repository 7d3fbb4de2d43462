// ServiceBiosCall with arbitrary registers and parameter blocks against a small image
// whose last sector is partial. Each 32-byte record is one call: R4, R5, R6, R7 and
// four words stored at the parameter block first.
#include <cstring>
#include <vector>

#include "cpu/cpu_state.h"
#include "machine/memory.h"
#include "media/bios_services.h"
#include "media/images.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

uint32_t Word(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void SetUpImage() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  std::vector<uint8_t> image(5 * 2048 + 100);
  for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 31 + (i >> 11));
  std::string path = FuzzDirectory() + "/disc.iso";
  WriteFuzzFile(path, image.data(), image.size());
  if (LoadIsoImage(path.c_str()) != 1) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpFuzzMachine();
  SetUpImage();
  PendingDiscCommand = {0, 0};
  for (; size >= 32; data += 32, size -= 32) {
    uint32_t r4 = Word(data), r5 = Word(data + 4), r6 = Word(data + 8), r7 = Word(data + 12);
    // Mostly the GD-ROM family and its known services, sometimes anything.
    if ((r6 & 0xF0) != 0xF0) r6 = (r6 & 0x100) ? 0xFFFFFFFF : 0;
    if ((r7 & 0xF0) != 0xF0) r7 &= 0x0F;
    // Parameter blocks in system RAM, where the software keeps them.
    if (r5 & 0x80000000) r5 = 0x8C000000 | (r5 & 0x00FFFFFC);
    if (r4 & 0x80000000) r4 = 0x8C000000 | (r4 & 0x00FFFFFC);
    uint32_t block = r7 == 0 ? r5 : r4;
    for (int w = 0; w < 4; ++w) WriteLongWord(block + 4 * w, Word(data + 16 + 4 * w));
    CpuState.R[CpuState.RB][4] = r4;
    CpuState.R[CpuState.RB][5] = r5;
    CpuState.R[CpuState.RB][6] = r6;
    CpuState.R[CpuState.RB][7] = r7;
    ServiceBiosCall(r6, r7);
  }
  return 0;
}
