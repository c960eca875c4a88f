/*
 * Keeps a map of strings in a text file. Get parses the whole file without taking the lock, while
 * Set and Remove go through Change, which locks, reads, edits the map, writes a second file and
 * renames it into place. The rename swaps the files in one step, so a reader finds either the old
 * content or the new.
 */
#include "platform/registry.h"

#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace platform {
namespace {

using Values = std::map<std::string, std::string>;

// With '=' written as "\e", a stored line has a single raw '=', the separator: key "a=b" with
// value "c" becomes "a\eb=c", and ReadValues can split at the first '=' it finds.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '=':
        out += "\\e";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    // Any other character after a backslash stands for itself, which is also how a doubled
    // backslash turns back into one.
    out += c == 'e' ? '=' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

// A file that cannot be opened gives an empty map, a line without '=' is skipped, and for a
// repeated key the last line wins.
Values ReadValues(const std::filesystem::path& file) {
  Values values;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos) {
      values[Unescape(line.substr(0, equals))] = Unescape(line.substr(equals + 1));
    }
  }
  return values;
}

// Holds an flock on "<file>.lock" for one read-modify-write.
class FileLock {
 public:
  // The lock is on a file of its own because Change replaces the data file: a lock on the replaced
  // file would not hold off a process that opens the new one.
  explicit FileLock(const std::filesystem::path& file)
      : fd_(::open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ >= 0) {
      ::flock(fd_, LOCK_EX);
    }
  }
  ~FileLock() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  [[nodiscard]] bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

}  // namespace

Registry::Registry(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path Registry::DefaultPath() {
  const std::filesystem::path config =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
  return config / "zarn" / "registry.conf";
}

std::optional<std::string> Registry::Get(const std::string& key) const {
  const Values values = ReadValues(file_);
  const auto found = values.find(key);
  if (found == values.end()) {
    return std::nullopt;
  }
  return found->second;
}

bool Registry::Set(const std::string& key, const std::string& value) { return Change(key, value); }

bool Registry::Remove(const std::string& key) { return Change(key, std::nullopt); }

bool Registry::Change(const std::string& key, const std::optional<std::string>& value) {
  std::error_code error;
  std::filesystem::create_directories(file_.parent_path(), error);
  const FileLock lock(file_);
  if (!lock.held()) {
    return false;
  }
  Values values = ReadValues(file_);
  if (value) {
    values[key] = *value;
  } else if (values.erase(key) == 0) {
    // There was nothing to remove, so the file is not rewritten.
    return true;
  }
  std::ostringstream text;
  for (const auto& [k, v] : values) {
    text << Escape(k) << '=' << Escape(v) << '\n';
  }
  const std::string temporary = file_.string() + ".new";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    return false;
  }
  const std::string bytes = text.str();
  const bool written =
      ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  // Flushed before the rename, so that the final name does not come to stand for data that is not
  // yet on disk.
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!written || !synced || std::rename(temporary.c_str(), file_.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace platform
