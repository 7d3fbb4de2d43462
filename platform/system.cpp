// Threads, clock, time, working directory, files and dynamic libraries.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/platform.h"
#include "platform/regular_file.h"

struct PlatformThread {
  std::thread Thread;
  std::atomic<std::thread::id> Id;
};

struct PlatformFile {
  int Descriptor;
};

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The entry of `folder` whose name equals `name` without regard to case (the first in
// sorted order when several do), or empty.
std::string FindEntryNoCase(const std::string& folder, const std::string& name) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return {};
  std::string found;
  while (dirent* entry = readdir(dir)) {
    std::string candidate = entry->d_name;
    if (EqualNoCase(candidate, name) && (found.empty() || candidate < found)) found = candidate;
  }
  closedir(dir);
  return found;
}

// '*' any run of characters, '?' any one character, letters without regard to case.
bool MatchPattern(const char* pattern, const char* name) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || (*pattern && LowerAscii(*pattern) == LowerAscii(*name))) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == 0;
}

thread_local std::string s_lastLibraryError;

// An ELF shared object (e_type ET_DYN at offset 16) in a regular file; otherwise
// `reason` says what the file is instead.
bool LooksLikeSharedLibrary(const char* path, std::string& reason) {
  int fd = OpenRegularFile(path, O_RDONLY);
  if (fd < 0) {
    int error = errno;
    reason = error == EINVAL ? "not a regular file" : std::strerror(error);
    return false;
  }
  unsigned char header[18] = {};
  ssize_t got;
  do {
    got = pread(fd, header, sizeof header, 0);
  } while (got < 0 && errno == EINTR);
  close(fd);
  static const unsigned char magic[4] = {0x7F, 'E', 'L', 'F'};
  bool elf = got == ssize_t(sizeof header) && std::memcmp(header, magic, 4) == 0;
  // e_type is little- or big-endian as byte 5 (EI_DATA) says; 3 is ET_DYN.
  unsigned type = !elf             ? 0
                  : header[5] == 2 ? unsigned(header[16]) << 8 | header[17]
                                   : unsigned(header[17]) << 8 | header[16];
  if (type != 3) {
    reason = "not a shared library";
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Threads and time

PlatformThread* PlatformCreateThread(void (*entry)()) {
  if (!entry) return nullptr;
  auto* thread = new PlatformThread;
  try {
    thread->Thread = std::thread([thread, entry] {
      thread->Id.store(std::this_thread::get_id());
      entry();
    });
  } catch (...) {
    delete thread;
    return nullptr;
  }
  thread->Id.store(thread->Thread.get_id());
  return thread;
}

void PlatformJoinThread(PlatformThread* thread) {
  if (!thread) return;
  if (thread->Thread.joinable()) {
    // A thread releasing its own handle cannot wait for itself.
    if (thread->Thread.get_id() == std::this_thread::get_id()) {
      thread->Thread.detach();
    } else {
      thread->Thread.join();
    }
  }
  delete thread;
}

bool PlatformIsCurrentThread(const PlatformThread* thread) {
  return thread && thread->Id.load() == std::this_thread::get_id();
}

void PlatformRequestHighProcessPriority() {
  errno = 0;
  int current = getpriority(PRIO_PROCESS, 0);
  if (errno == 0 && current > -5) setpriority(PRIO_PROCESS, 0, -5);
}

// Linux threads start with the process's priority, which is what "normal" means here.
void PlatformRequestNormalThreadPriority() {}

uint32_t PlatformMilliseconds() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

PlatformDateTime PlatformUtcNow() {
  time_t now = time(nullptr);
  struct tm parts {};
  gmtime_r(&now, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

// ---------------------------------------------------------------------------
// Working directory and files

std::string PlatformProgramFolder() {
  std::vector<char> buffer(4096);
  ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return {};
  std::string path(buffer.data(), size_t(length));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::string PlatformGetWorkingDirectory() {
  std::vector<char> buffer(4096);
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool PlatformSetWorkingDirectory(const char* path) { return path && chdir(path) == 0; }

std::string PlatformResolveFileName(const char* name) {
  if (!name) return {};
  std::string path = name;
  while (!path.empty() && path.back() == ' ') path.pop_back();
  if (path.empty() || Exists(path)) return path;

  // Walk the path one component at a time, taking each as it is when it exists and
  // otherwise the entry that matches it without regard to case.
  std::string resolved = path[0] == '/' ? "/" : "";
  size_t start = path[0] == '/' ? 1 : 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    std::string candidate = resolved.empty() || resolved.back() == '/' ? resolved + component
                                                                       : resolved + "/" + component;
    if (!Exists(candidate) && component != "." && component != "..") {
      std::string match = FindEntryNoCase(resolved, component);
      if (match.empty()) return path;
      candidate =
          resolved.empty() || resolved.back() == '/' ? resolved + match : resolved + "/" + match;
    }
    resolved = candidate;
  }
  return resolved.empty() ? path : resolved;
}

int OpenRegularFile(const char* path, int flags, unsigned mode) {
  // A device is never opened at all (opening some has effects of its own). Should the
  // name change between the two looks, O_NONBLOCK still makes open() return at once
  // for a FIFO, and the type is checked again on the descriptor itself.
  struct stat info;
  if (stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
    errno = EINVAL;
    return -1;
  }
  int fd = open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  int status = fcntl(fd, F_GETFL);
  if (status != -1) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

PlatformFile* PlatformOpenFileForReading(const char* name) {
  if (!name) return nullptr;
  std::string path = PlatformResolveFileName(name);
  int fd = OpenRegularFile(path.c_str(), O_RDONLY);
  if (fd < 0) return nullptr;
  return new PlatformFile{fd};
}

int64_t PlatformFileSize(PlatformFile* file) {
  struct stat info;
  if (!file || fstat(file->Descriptor, &info) != 0) return -1;
  return info.st_size;
}

size_t PlatformReadFile(PlatformFile* file, void* buffer, size_t count) {
  if (!file || !buffer) return 0;
  size_t done = 0;
  while (done < count) {
    ssize_t got = read(file->Descriptor, static_cast<char*>(buffer) + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

size_t PlatformReadFileAt(PlatformFile* file, uint64_t offset, void* buffer, size_t count) {
  if (!file || !buffer) return 0;
  size_t done = 0;
  while (done < count) {
    ssize_t got = pread(file->Descriptor, static_cast<char*>(buffer) + done, count - done,
                        off_t(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

void PlatformCloseFile(PlatformFile* file) {
  if (!file) return;
  close(file->Descriptor);
  delete file;
}

bool PlatformReadWholeFile(const char* name, std::vector<uint8_t>& out) {
  out.clear();
  PlatformFile* file = PlatformOpenFileForReading(name);
  if (!file) return false;
  int64_t size = PlatformFileSize(file);
  bool ok = size >= 0;
  if (ok) {
    out.resize(static_cast<size_t>(size));
    ok = PlatformReadFile(file, out.data(), out.size()) == out.size();
  }
  PlatformCloseFile(file);
  if (!ok) out.clear();
  return ok;
}

std::vector<std::string> PlatformFindFiles(const char* folder, const char* pattern) {
  std::vector<std::string> names;
  std::string dirPath = PlatformResolveFileName(folder && *folder ? folder : ".");
  if (!pattern) pattern = "*";
  DIR* dir = opendir(dirPath.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    if (!MatchPattern(pattern, entry->d_name)) continue;
    std::string full = dirPath + (dirPath.back() == '/' ? "" : "/") + entry->d_name;
    if (IsRegularFile(full)) names.push_back(entry->d_name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

bool PlatformAppendTextFile(const char* path, const std::string& text) {
  if (!path) return false;
  FILE* file = fopen(path, "ab");
  if (!file) return false;
  // Each "\n" becomes "\r\n": the text between them is copied in runs.
  std::string converted;
  converted.reserve(text.size() + text.size() / 16);
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const char* newline = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    if (!newline) {
      converted.append(p, size_t(end - p));
      break;
    }
    converted.append(p, size_t(newline - p));
    converted.append("\r\n", 2);
    p = newline + 1;
  }
  bool ok = fwrite(converted.data(), 1, converted.size(), file) == converted.size();
  ok = fclose(file) == 0 && ok;
  return ok;
}

// ---------------------------------------------------------------------------
// Dynamic libraries

void* PlatformLoadLibrary(const char* path) {
  if (!path) {
    s_lastLibraryError = "no library name";
    return nullptr;
  }
  std::string resolved = PlatformResolveFileName(path);
  // A bare name means a file in the working directory, not a search of the system's
  // library folders.
  if (resolved.find('/') == std::string::npos) resolved = "./" + resolved;
  // dlopen would block on a FIFO and gives a vague reason for a file that is no
  // library at all, so the file is looked at first.
  if (!LooksLikeSharedLibrary(resolved.c_str(), s_lastLibraryError)) return nullptr;
  dlerror();
  void* library = dlopen(resolved.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* error = dlerror();
    s_lastLibraryError = error ? error : "cannot load library";
  }
  return library;
}

void* PlatformFindExport(void* library, const char* name) {
  if (!library || !name) return nullptr;
  dlerror();
  void* symbol = dlsym(library, name);
  if (!symbol) {
    const char* error = dlerror();
    s_lastLibraryError = error ? error : "export not found";
  }
  return symbol;
}

void PlatformFreeLibrary(void* library) {
  if (library) dlclose(library);
}

std::string PlatformLibraryError() { return s_lastLibraryError; }
