// Opening files that the loaders and the settings reader may read: regular files only.
// Internal to the platform library.
#pragma once

// Opens `path` with `flags` (O_RDONLY or O_RDWR, plus O_CREAT and the like) without
// ever blocking in open() (a FIFO with no writer, a terminal), and keeps the
// descriptor only for a regular file: for anything else (FIFO, socket, device such as
// /dev/zero, directory) it closes it and fails with errno EINVAL. Returns the
// descriptor, blocking again, or -1 with errno set.
int OpenRegularFile(const char* path, int flags, unsigned mode = 0);
