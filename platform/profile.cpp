// Settings files in the private-profile form: "[Section]" lines, each followed by
// "key=value" lines. Names match without regard to case, blanks around names and
// values are dropped, lines starting with ';' are comments, the first key found wins.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/platform.h"
#include "platform/regular_file.h"

namespace {

// Writers read, change and replace the whole file: one at a time within the process
// (this mutex) and among processes (an advisory lock on the file itself).
std::mutex s_writeMutex;
std::atomic<unsigned> s_temporaryCounter{0};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

enum class LineKind { Other, Section, Key };

struct ParsedLine {
  LineKind Kind = LineKind::Other;
  std::string_view Name;   // section or key name, trimmed
  std::string_view Value;  // key value, trimmed
};

ParsedLine ParseLine(std::string_view line) {
  ParsedLine parsed;
  std::string_view text = Trim(line);
  if (text.empty() || text.front() == ';') return parsed;
  if (text.front() == '[') {
    size_t close = text.find(']');
    parsed.Kind = LineKind::Section;
    parsed.Name = Trim(text.substr(1, close == std::string_view::npos ? text.npos : close - 1));
    return parsed;
  }
  size_t equals = text.find('=');
  if (equals == std::string_view::npos) return parsed;
  parsed.Kind = LineKind::Key;
  parsed.Name = Trim(text.substr(0, equals));
  parsed.Value = Trim(text.substr(equals + 1));
  return parsed;
}

std::vector<std::string_view> SplitLines(std::string_view content) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// 1: read; 0: the file does not exist; -1: it exists but cannot be read.
int ReadFileText(const char* path, std::string& content) {
  content.clear();
  int fd = OpenRegularFile(path, O_RDONLY);
  if (fd < 0) return errno == ENOENT ? 0 : -1;
  char buffer[8192];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(fd);
      return -1;
    }
    if (got == 0) break;
    content.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return 1;
}

// Finds the value of the first `key` in a section named `section`.
bool FindValue(const char* file, const char* section, const char* key, std::string& value) {
  if (!file || !section || !key) return false;
  std::string content;
  if (ReadFileText(file, content) != 1) return false;
  std::string_view wantSection = Trim(section), wantKey = Trim(key);
  bool inSection = false;
  for (std::string_view line : SplitLines(content)) {
    ParsedLine parsed = ParseLine(line);
    if (parsed.Kind == LineKind::Section) {
      inSection = EqualNoCase(parsed.Name, wantSection);
    } else if (parsed.Kind == LineKind::Key && inSection && EqualNoCase(parsed.Name, wantKey)) {
      value.assign(parsed.Value);
      return true;
    }
  }
  return false;
}

bool HasLineBreak(const char* text) {
  for (; *text; ++text) {
    if (*text == '\r' || *text == '\n') return true;
  }
  return false;
}

// The file a write changes: the one a symbolic link names rather than the link.
std::string WriteTarget(const char* path) {
  std::string target = path;
  if (char* real = realpath(path, nullptr)) {
    target = real;
    free(real);
  }
  return target;
}

// Takes the advisory lock of the settings file at `path`, creating an empty file when
// there is none. A writer that replaced the file while we waited leaves our lock on
// the old file, so the lock is taken again until it holds the file that the path
// names. Returns the locked descriptor (closing it releases the lock) and the file's
// status, or -1.
int LockSettingsFile(const std::string& path, struct stat& info) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    int fd = OpenRegularFile(path.c_str(), O_RDONLY);
    if (fd < 0 && errno == ENOENT) fd = OpenRegularFile(path.c_str(), O_RDONLY | O_CREAT, 0666);
    if (fd < 0) return -1;
    int locked;
    do {
      locked = flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    struct stat now;
    if (locked == 0 && fstat(fd, &info) == 0 && stat(path.c_str(), &now) == 0 &&
        now.st_dev == info.st_dev && now.st_ino == info.st_ino) {
      return fd;
    }
    close(fd);
    if (locked != 0) return -1;
  }
  return -1;
}

// A file without any write permission (mode 0444) is read-only even for a user, root,
// whom the system would let write it.
bool MayWrite(const std::string& path, const struct stat& info) {
  return (info.st_mode & 0222) != 0 && access(path.c_str(), W_OK) == 0;
}

// Writes `content` beside `target` and renames it over `target`, so that readers see
// the old file or the new one and never a part of either. The new file takes the old
// one's permissions.
bool ReplaceFile(const std::string& target, const std::string& content, mode_t mode) {
  std::string temporary = target + ".tmp" + std::to_string(getpid()) + "-" +
                          std::to_string(s_temporaryCounter.fetch_add(1));
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < content.size()) {
    ssize_t put = write(fd, content.data() + done, content.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0)
      ok = false;
    else
      done += static_cast<size_t>(put);
  }
  ok = ok && fchmod(fd, mode & 07777) == 0;
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
}

// `content` with `key` of `section` set to `value`: the key's line replaced in the
// first section of that name, or added after the section's last line with content, or
// a new section at the end.
std::string EditedContent(const std::string& content, std::string_view wantSection,
                          std::string_view wantKey, const char* value) {
  const char* lineEnd = content.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  std::vector<std::string_view> lines = SplitLines(content);

  // The first section of that name: where the key is, or the last line with content.
  long sectionLine = -1, keyLine = -1, lastContent = -1;
  bool inSection = false;
  for (size_t i = 0; i < lines.size() && keyLine < 0; ++i) {
    ParsedLine parsed = ParseLine(lines[i]);
    if (parsed.Kind == LineKind::Section) {
      inSection = EqualNoCase(parsed.Name, wantSection);
      if (inSection && sectionLine < 0) {
        sectionLine = lastContent = static_cast<long>(i);
      } else if (!inSection && sectionLine >= 0) {
        break;
      }
    } else if (inSection) {
      if (parsed.Kind == LineKind::Key && EqualNoCase(parsed.Name, wantKey)) {
        keyLine = static_cast<long>(i);
      } else if (!Trim(lines[i]).empty()) {
        lastContent = static_cast<long>(i);
      }
    }
  }

  std::string newLine;
  if (keyLine >= 0) {
    newLine.assign(ParseLine(lines[keyLine]).Name);
  } else {
    newLine.assign(wantKey);
  }
  newLine += '=';
  newLine += value;
  std::string sectionHeader = "[" + std::string(wantSection) + "]";

  std::string output;
  output.reserve(content.size() + newLine.size() + sectionHeader.size() + 8);
  auto put = [&](std::string_view line) {
    output.append(line);
    output += lineEnd;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    if (static_cast<long>(i) == keyLine) {
      put(newLine);
      continue;
    }
    put(lines[i]);
    if (keyLine < 0 && static_cast<long>(i) == lastContent) put(newLine);
  }
  if (sectionLine < 0) {
    if (!lines.empty() && !Trim(lines.back()).empty()) put("");
    put(sectionHeader);
    put(newLine);
  }
  return output;
}

}  // namespace

std::string PlatformProfileReadText(const char* file, const char* section, const char* key,
                                    const char* defaultValue, size_t room) {
  std::string value;
  if (!FindValue(file, section, key, value)) value = defaultValue ? defaultValue : "";
  if (room == 0) return {};
  if (value.size() > room - 1) value.resize(room - 1);
  return value;
}

int PlatformProfileReadInt(const char* file, const char* section, const char* key,
                           int defaultValue) {
  std::string value;
  // An empty value counts as missing, as with the host's routine.
  if (!FindValue(file, section, key, value) || value.empty()) return defaultValue;
  const char* p = value.c_str();
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  long long number = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (number <= static_cast<long long>(INT_MAX) + 1) number = number * 10 + (*p - '0');
  }
  if (negative) number = -number;
  if (number > INT_MAX) return INT_MAX;
  if (number < INT_MIN) return INT_MIN;
  return static_cast<int>(number);
}

bool PlatformProfileWriteText(const char* file, const char* section, const char* key,
                              const char* value) {
  if (!file || !*file || !section || !key || !value) return false;
  std::string_view wantSection = Trim(section), wantKey = Trim(key);
  // A line break would let a value start lines of its own (new keys or sections); a
  // name that the reader would parse differently could never be read back.
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
  if (wantSection.empty() || wantSection.find(']') != std::string_view::npos) return false;
  if (wantKey.empty() || wantKey.find('=') != std::string_view::npos || wantKey.front() == ';' ||
      wantKey.front() == '[') {
    return false;
  }

  std::lock_guard lock(s_writeMutex);
  std::string target = WriteTarget(file);
  struct stat info;
  int held = LockSettingsFile(target, info);
  if (held < 0) return false;
  // Read again under the lock, so that what another process wrote meanwhile stays.
  std::string content;
  bool ok = MayWrite(target, info) && ReadFileText(target.c_str(), content) >= 0;
  if (ok)
    ok = ReplaceFile(target, EditedContent(content, wantSection, wantKey, value), info.st_mode);
  close(held);
  return ok;
}

namespace {

std::mutex s_settingsFileMutex;
std::string s_programSettingsFile;

}  // namespace

void PlatformSetSettingsFile(const char* path) {
  std::lock_guard lock(s_settingsFileMutex);
  s_programSettingsFile = path ? path : "";
}

std::string PlatformSettingsFile() {
  std::lock_guard lock(s_settingsFileMutex);
  return s_programSettingsFile;
}
