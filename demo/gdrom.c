/* The disc as software sees it on a Dreamcast: system calls through the vector at
   0x8C0000BC (R7 the function, R6 0 for the GD-ROM family, R4 and R5 its
   arguments), sectors of 2048 bytes, and an ISO9660 file system on the data track. */
#include "gdrom.h"

#include "hardware.h"

enum { REQ_CMD = 0, GET_CMD_STAT = 1, EXEC_SERVER = 2, INIT_SYSTEM = 3, GET_DRV_STAT = 4 };
enum { CMD_READ_SECTORS = 16, CMD_READ_TOC = 19 };
enum { STATUS_BUSY = 1, STATUS_COMPLETE = 2 };

#define SECTOR_SIZE 2048
#define ROOT_SECTORS 2

typedef uint32_t (*GdromCall)(uint32_t r4, uint32_t r5, uint32_t r6, uint32_t r7);

static uint32_t Params[4];
static uint32_t Status[4];
static uint32_t Toc[102];
static uint8_t Sector[SECTOR_SIZE] __attribute__((aligned(32)));
static uint8_t Root[ROOT_SECTORS * SECTOR_SIZE] __attribute__((aligned(32)));

static uint32_t Gd(uint32_t function, uint32_t r4, uint32_t r5) {
  GdromCall call = (GdromCall)GDROM_VECTOR;
  return call(r4, r5, 0, function);
}

/* Queues a command and lets the drive work until it is no longer busy. */
static int Command(uint32_t code) {
  uint32_t id = Gd(REQ_CMD, code, (uint32_t)Params);
  if (id == 0) return 0;
  uint32_t state = STATUS_BUSY;
  for (int poll = 0; poll < 64; poll++) {
    Gd(EXEC_SERVER, 0, 0);
    state = Gd(GET_CMD_STAT, id, (uint32_t)Status);
    if (state != STATUS_BUSY) break;
  }
  return state == STATUS_COMPLETE;
}

static void Clear(uint8_t* p, int n) {
  for (int i = 0; i < n; i += 4) *(uint32_t*)(p + i) = 0;
}

/* Reads `count` sectors from disc address `address`. A drive without a disc copies
   nothing, so the buffer is cleared first. */
static int ReadSectors(uint32_t address, uint32_t count, uint8_t* buffer) {
  Clear(buffer, (int)(count * SECTOR_SIZE));
  Params[0] = address;
  Params[1] = count;
  Params[2] = (uint32_t)buffer;
  Params[3] = 0;
  return Command(CMD_READ_SECTORS);
}

static uint32_t Little32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static int Same(const uint8_t* a, const char* b, int n) {
  for (int i = 0; i < n; i++)
    if (a[i] != (uint8_t)b[i]) return 0;
  return 1;
}

static uint32_t Mix(uint32_t sum, uint32_t value) {
  sum ^= value;
  sum = sum << 5 | sum >> 27;
  return sum + 0x9E3779B9u;
}

/* A field of `n` bytes without its trailing blanks, made printable. */
static void CopyText(char* out, const uint8_t* in, int n) {
  int length = 0;
  for (int i = 0; i < n; i++)
    if (in[i] != ' ' && in[i] != 0) length = i + 1;
  for (int i = 0; i < length; i++) out[i] = in[i] >= 32 && in[i] < 127 ? (char)in[i] : '?';
  out[length] = 0;
}

/* An ISO9660 name without its ";1" version and without the dot of a name that has
   no extension. */
static void CopyName(char* out, const uint8_t* in, int n) {
  int length = 0;
  for (int i = 0; i < n && in[i] != ';' && length < DISC_NAME_LENGTH; i++) {
    out[length] = in[i] >= 32 && in[i] < 127 ? (char)in[i] : '?';
    length++;
  }
  if (length > 1 && out[length - 1] == '.') length--;
  out[length] = 0;
}

static void ReadMessage(DiscInfo* disc, uint32_t extent, uint32_t size) {
  disc->Message[0] = 0;
  if (size == 0 || !ReadSectors(disc->TrackStart + extent, 1, Sector)) return;
  int n = 0;
  for (uint32_t i = 0; i < size && i < SECTOR_SIZE && n < DISC_MESSAGE_LENGTH; i++) {
    uint8_t c = Sector[i];
    if (c == '\n' || c == '\r') break;
    disc->Message[n] = c >= 32 && c < 127 ? (char)c : '?';
    n++;
  }
  disc->Message[n] = 0;
}

int ReadDisc(DiscInfo* disc) {
  uint32_t signature = 0;
  disc->Present = 0;
  disc->FileCount = disc->TotalFiles = 0;
  disc->Volume[0] = disc->Message[0] = 0;

  static int initialised;
  if (!initialised) {
    Gd(INIT_SYSTEM, 0, 0);
    Gd(GET_DRV_STAT, (uint32_t)Status, 0);
    initialised = 1;
  }
  Params[0] = 0; /* session */
  Params[1] = (uint32_t)Toc;
  Toc[0] = 0xFFFFFFFFu;
  disc->TrackStart = 150;
  if (Command(CMD_READ_TOC) && Toc[0] != 0xFFFFFFFFu) disc->TrackStart = Toc[0] & 0x00FFFFFF;

  /* The primary volume descriptor is sector 16 of the track. */
  if (!ReadSectors(disc->TrackStart + 16, 1, Sector)) return 0;
  if (Sector[0] != 1 || !Same(Sector + 1, "CD001", 5)) {
    disc->Signature = 0;
    return 0;
  }
  for (int i = 0; i < SECTOR_SIZE; i += 4) signature = Mix(signature, Little32(Sector + i));
  CopyText(disc->Volume, Sector + 40, 32);
  uint32_t rootExtent = Little32(Sector + 156 + 2), rootSize = Little32(Sector + 156 + 10);
  uint32_t rootSectors = (rootSize + SECTOR_SIZE - 1) / SECTOR_SIZE;
  if (rootSectors > ROOT_SECTORS) rootSectors = ROOT_SECTORS;
  if (rootSectors == 0 || !ReadSectors(disc->TrackStart + rootExtent, rootSectors, Root)) return 0;
  for (uint32_t i = 0; i < rootSectors * SECTOR_SIZE; i += 4)
    signature = Mix(signature, Little32(Root + i));

  uint32_t readmeExtent = 0, readmeSize = 0;
  uint32_t end = rootSectors * SECTOR_SIZE;
  uint32_t offset = 0;
  while (offset < end) {
    uint32_t length = Root[offset];
    /* Records do not cross sectors: a zero length pads to the next one. */
    if (length == 0) {
      offset = (offset / SECTOR_SIZE + 1) * SECTOR_SIZE;
      continue;
    }
    if (length < 34 || offset + length > end) break;
    const uint8_t* record = Root + offset;
    uint32_t nameLength = record[32];
    offset += length;
    if (33 + nameLength > length) continue;
    /* Names 0 and 1 are the directory itself and its parent. */
    if (nameLength == 1 && record[33] <= 1) continue;
    disc->TotalFiles++;
    if (nameLength == 12 && Same(record + 33, "README.TXT;1", 12)) {
      readmeExtent = Little32(record + 2);
      readmeSize = Little32(record + 10);
    }
    if (disc->FileCount >= DISC_MAX_FILES) continue;
    DiscFile* file = &disc->Files[disc->FileCount];
    CopyName(file->Name, record + 33, (int)nameLength);
    file->Size = Little32(record + 10);
    file->Directory = (record[25] & 2) != 0;
    disc->FileCount++;
  }
  ReadMessage(disc, readmeExtent, readmeSize);
  disc->Present = 1;
  disc->Signature = signature | 1;
  return 1;
}
