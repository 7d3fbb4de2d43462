/* The disc, read through the BIOS's GD-ROM system calls. */
#ifndef KESTROVA_DEMO_GDROM_H
#define KESTROVA_DEMO_GDROM_H

#include <stdint.h>

#define DISC_MAX_FILES 10
#define DISC_NAME_LENGTH 31
#define DISC_MESSAGE_LENGTH 60

typedef struct {
  char Name[DISC_NAME_LENGTH + 1];
  uint32_t Size;
  int Directory;
} DiscFile;

typedef struct {
  int Present;         /* an ISO9660 volume was found */
  uint32_t TrackStart; /* disc address of the data track, from the table of contents */
  char Volume[33];
  int FileCount;  /* root directory entries kept, at most DISC_MAX_FILES */
  int TotalFiles; /* all root directory entries */
  DiscFile Files[DISC_MAX_FILES];
  char Message[DISC_MESSAGE_LENGTH + 1]; /* the first line of README.TXT, if any */
  uint32_t Signature;                    /* changes when the disc does */
} DiscInfo;

/* Reads the table of contents, the primary volume descriptor, the root directory
   and README.TXT. Returns 1 when a volume was found. */
int ReadDisc(DiscInfo* disc);

#endif
