// Host ends of a serial line: plain descriptors (files, standard streams) and a
// pseudo-terminal that terminal programs and serial tools can open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

// Opens a pseudo-terminal: raw (no echo, no line translation, 8 bits), the master
// side non-blocking. Returns the master descriptor and the name of the side a
// terminal opens in `path`; -1 and the reason in `path` when it cannot be made. The
// terminal side is held open as well, so that what is sent before a terminal program
// connects, or while it reconnects, waits there.
KESTROVA_EXPORT int PlatformOpenPseudoTerminal(std::string& path);

// Writes one byte. A non-blocking descriptor that is full gives false (offer it
// again later); a blocking one waits. A broken line (nobody reading, a closed
// terminal) swallows the byte and gives true, so the sender never hangs on it.
KESTROVA_EXPORT bool PlatformSerialWrite(int fd, uint8_t byte);

// Reads what is waiting now, up to `room` bytes, without blocking: the count, 0 when
// nothing waits (or the line has ended).
KESTROVA_EXPORT size_t PlatformSerialRead(int fd, uint8_t* buffer, size_t room);

// Bytes written to `fd` that the other side has not read yet (a pseudo-terminal's;
// 0 for other descriptors).
KESTROVA_EXPORT size_t PlatformSerialUnread(int fd);

// Opens a file for the serial output (created or emptied) or input; -1 on failure.
KESTROVA_EXPORT int PlatformOpenSerialFile(const char* name, bool forOutput);
// Closes a descriptor of these routines (a pseudo-terminal's held side too).
KESTROVA_EXPORT void PlatformCloseSerialFile(int fd);
