#include "platform/serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// Master descriptor -> the terminal side held open.
std::mutex s_heldLock;
std::map<int, int> s_heldTerminals;

}  // namespace

int PlatformOpenPseudoTerminal(std::string& path) {
  int fd = posix_openpt(O_RDWR | O_NOCTTY);
  if (fd < 0) {
    path = std::strerror(errno);
    return -1;
  }
  const char* name = nullptr;
  if (grantpt(fd) != 0 || unlockpt(fd) != 0 || !(name = ptsname(fd))) {
    path = std::strerror(errno);
    close(fd);
    return -1;
  }
  path = name;
  // The line discipline lives on the terminal side; set it raw from here, so the
  // bytes pass unchanged whatever opens the other end.
  struct termios mode;
  if (tcgetattr(fd, &mode) == 0) {
    cfmakeraw(&mode);
    tcsetattr(fd, TCSANOW, &mode);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  int held = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (held >= 0) {
    std::lock_guard<std::mutex> lock(s_heldLock);
    s_heldTerminals[fd] = held;
  }
  return fd;
}

bool PlatformSerialWrite(int fd, uint8_t byte) {
  for (;;) {
    ssize_t n = write(fd, &byte, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    // EIO: no terminal on the pseudo-terminal's other side. The byte stays unsent
    // until one is there.
    if (n < 0 && errno == EIO) return false;
    return true;  // a broken pipe or file error: nobody can take it
  }
}

size_t PlatformSerialRead(int fd, uint8_t* buffer, size_t room) {
  struct pollfd p = {fd, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return 0;
  for (;;) {
    ssize_t n = read(fd, buffer, room);
    if (n > 0) return size_t(n);
    if (n < 0 && errno == EINTR) continue;
    return 0;
  }
}

int PlatformOpenSerialFile(const char* name, bool forOutput) {
  int flags = forOutput ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY;
  return open(name, flags | O_CLOEXEC, 0644);
}

size_t PlatformSerialUnread(int fd) {
  std::lock_guard<std::mutex> lock(s_heldLock);
  auto held = s_heldTerminals.find(fd);
  int waiting = 0;
  if (held == s_heldTerminals.end() || ioctl(held->second, FIONREAD, &waiting) != 0) return 0;
  return waiting > 0 ? size_t(waiting) : 0;
}

void PlatformCloseSerialFile(int fd) {
  if (fd < 0) return;
  {
    std::lock_guard<std::mutex> lock(s_heldLock);
    auto held = s_heldTerminals.find(fd);
    if (held != s_heldTerminals.end()) {
      close(held->second);
      s_heldTerminals.erase(held);
    }
  }
  close(fd);
}
