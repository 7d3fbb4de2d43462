/* Reads the disc the way Dreamcast software does, through the GD-ROM system-call
   vector at 0x8C0000BC: the drive status, the table of contents, the primary volume
   descriptor at disc address 166, the root directory it points to, and the first
   sector of README.TXT found there. Returns 0, or the number of the first check
   that failed. ProgramResults: [0..7] the volume identifier, [8] the file's extent,
   [9] its size, [10..13] its first 16 bytes. */
#include "../../sh4/program.h"

typedef uint32_t (*GdromCall)(uint32_t r4, uint32_t r5, uint32_t r6, uint32_t r7);

enum { ReqCmd = 0, GetCmdStat = 1, ExecServer = 2, GetDrvStat = 4, ChangeDataType = 10 };
enum { ReadSectors = 16, ReadToc = 19 };

static uint32_t Params[4];
static uint32_t Status[2];
static uint32_t Toc[102];
static uint8_t Sector[2048] __attribute__((aligned(4)));

static NOINLINE uint32_t Gd(uint32_t service, uint32_t r4, uint32_t r5) {
  GdromCall call = *(volatile GdromCall*)0x8C0000BCu;
  return call(r4, r5, 0, service);
}

/* Queues a command, lets the drive serve it and returns the status of the poll. */
static NOINLINE uint32_t Command(uint32_t code) {
  uint32_t id = Gd(ReqCmd, code, (uint32_t)Params);
  if (id != 1) return 0;
  Gd(ExecServer, 0, 0);
  return Gd(GetCmdStat, id, (uint32_t)Status);
}

static NOINLINE uint32_t ReadSector(uint32_t discAddress) {
  Params[0] = discAddress;
  Params[1] = 1;
  Params[2] = (uint32_t)Sector;
  Params[3] = 0;
  return Command(ReadSectors);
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

uint32_t PROGRAM_MAIN(void) {
  int i;
  uint32_t root, offset, extent = 0, size = 0;

  if (Gd(GetDrvStat, (uint32_t)Status, 0) != 0) return 1;
  if (Status[0] != 2 || Status[1] != 16) return 1;

  Params[0] = 0;
  Params[1] = (uint32_t)Toc;
  Toc[101] = 0x5A5A5A5Au;
  if (Command(ReadToc) != 2) return 2;
  if (Toc[0] != 0x40000096u || Toc[99] != 0x00010000u || Toc[100] != 0x00010000u) return 2;
  if (Toc[101] != 0x5A5A5A5Au) return 2;

  if (ReadSector(166) != 2) return 3;
  if (Sector[0] != 1 || !Same(Sector + 1, "CD001", 5)) return 3;
  for (i = 0; i < 8; i++) ProgramResults[i] = Little32(Sector + 40 + 4 * i);
  if (!Same(Sector + 40, "KESTROVA_TEST_DISC", 18)) return 3;

  /* The root directory record sits at offset 156 of the descriptor. */
  root = Little32(Sector + 156 + 2);
  if (ReadSector(root + 150) != 2) return 4;
  for (offset = 0; offset < 2048 && Sector[offset] != 0; offset += Sector[offset]) {
    if (Sector[offset + 32] == 12 && Same(Sector + offset + 33, "README.TXT;1", 12)) {
      extent = Little32(Sector + offset + 2);
      size = Little32(Sector + offset + 10);
      break;
    }
  }
  ProgramResults[8] = extent;
  ProgramResults[9] = size;
  if (extent == 0) return 4;

  if (ReadSector(extent + 150) != 2) return 5;
  for (i = 0; i < 4; i++) ProgramResults[10 + i] = Little32(Sector + 4 * i);
  if (!Same(Sector, "Kestrova test disc\n", 19)) return 5;

  Params[0] = 1;
  if (Gd(ChangeDataType, (uint32_t)Params, 0) != 0) return 6;
  if (Params[1] != 8192 || Params[2] != 1024 || Params[3] != 2048) return 6;
  return 0;
}
