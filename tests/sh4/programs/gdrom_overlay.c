/* Code read from the disc over code that already ran. Overlay, a function in a page of
   its own (returns R4 + 1 as linked), is called; then, six times, the sector of
   OVL_A.BIN (R4 + 10) or OVL_B.BIN (2 * R4 + 3), in turns, is read over it through the
   GD-ROM vector at 0x8C0000BC and called again. ProgramResults: [0] Overlay(5),
   [1 + k] Overlay(5 + k) after the k-th read. Returns 0, or the number of the first
   check that failed. */
#include "../program.h"

typedef uint32_t (*GdromCall)(uint32_t r4, uint32_t r5, uint32_t r6, uint32_t r7);

enum { ReqCmd = 0, GetCmdStat = 1, ExecServer = 2 };
enum { ReadSectors = 16 };

uint32_t Overlay(uint32_t x);
__asm__(
    "\t.section .overlay, \"awx\"\n"
    "\t.balign 4096\n"
    "\t.global Overlay\n"
    "Overlay:\n"
    "\tmov r4, r0\n"
    "\trts\n"
    "\tadd #1, r0\n"
    "\t.balign 4096\n"
    "\t.text\n");

static uint32_t Params[4];
static uint32_t Status[2];
static uint8_t Sector[2048] __attribute__((aligned(4)));

static NOINLINE uint32_t Gd(uint32_t service, uint32_t r4, uint32_t r5) {
  GdromCall call = *(volatile GdromCall*)0x8C0000BCu;
  return call(r4, r5, 0, service);
}

static NOINLINE uint32_t ReadSector(uint32_t discAddress, void* destination) {
  uint32_t id;
  Params[0] = discAddress;
  Params[1] = 1;
  Params[2] = (uint32_t)destination;
  Params[3] = 0;
  id = Gd(ReqCmd, ReadSectors, (uint32_t)Params);
  if (id != 1) return 0;
  Gd(ExecServer, 0, 0);
  return Gd(GetCmdStat, id, (uint32_t)Status);
}

static NOINLINE uint32_t Little32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static NOINLINE int Same(const uint8_t* a, const char* b, int n) {
  int i;
  for (i = 0; i < n; i++)
    if (a[i] != (uint8_t)b[i]) return 0;
  return 1;
}

/* The extent of the root directory's file `name` (11 characters with ";1"), or 0. */
static NOINLINE uint32_t FileExtent(uint32_t root, const char* name) {
  uint32_t offset;
  if (ReadSector(root + 150, Sector) != 2) return 0;
  for (offset = 0; offset < 2048 && Sector[offset] != 0; offset += Sector[offset])
    if (Sector[offset + 32] == 11 && Same(Sector + offset + 33, name, 11))
      return Little32(Sector + offset + 2);
  return 0;
}

uint32_t PROGRAM_MAIN(void) {
  uint32_t root, extents[2];
  int k;

  ProgramResults[0] = Overlay(5);
  if (ReadSector(166, Sector) != 2 || !Same(Sector + 1, "CD001", 5)) return 1;
  root = Little32(Sector + 156 + 2);
  extents[0] = FileExtent(root, "OVL_A.BIN;1");
  extents[1] = FileExtent(root, "OVL_B.BIN;1");
  if (extents[0] == 0 || extents[1] == 0) return 2;
  for (k = 0; k < 6; k++) {
    if (ReadSector(extents[k & 1] + 150, (void*)Overlay) != 2) return 3;
    ProgramResults[1 + k] = Overlay(5 + k);
  }
  return 0;
}
