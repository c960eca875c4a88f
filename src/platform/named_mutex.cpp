#include "platform/named_mutex.h"

#include "net/logging.h"

#include <QStandardPaths>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace platform {
namespace {

constexpr size_t kMaxEncodedName = 180;  // leaves room for the hash and ".lock" in NAME_MAX

// Names come from outside (an account name as typed), so they never reach the file system as
// they are: every byte outside a small safe set becomes %XX, which keeps "/" and ".." out of the
// path and keeps distinct names distinct. An over-long name keeps its head and gains a hash of
// the whole name.
std::string LockFileName(const std::string& name) {
  std::string encoded;
  for (const unsigned char c : name) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-' || c == '.' || c == '@' || c == '$';
    if (safe) {
      encoded += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      encoded += hex;
    }
  }
  if (encoded.size() > kMaxEncodedName) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a, stable across processes and builds
    for (const unsigned char c : name) {
      hash = (hash ^ c) * 1099511628211ull;
    }
    char tail[20];
    std::snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(hash));
    encoded.resize(kMaxEncodedName);
    encoded += tail;
  }
  return encoded + ".lock";
}

std::string LockFolder() {
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  const std::string folder = runtime.toStdString() + "/zarn-mutex";
  ::mkdir(folder.c_str(), 0700);  // an existing folder is fine; a failure shows at open
  return folder;
}

}  // namespace

NamedMutex::NamedMutex(std::string name, bool create, int64_t timeout_ms) : name_(std::move(name)) {
  if (create) {
    (void)CreateWait(timeout_ms);
  }
}

NamedMutex::~NamedMutex() { CloseHandle(); }

void NamedMutex::CloseHandle() {
  if (handle_ != -1) {
    ::close(handle_);
    handle_ = -1;
  }
}

bool NamedMutex::Create() {
  CloseHandle();
  const std::string path = LockFolder() + "/" + LockFileName(name_);
  handle_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (handle_ == -1) {
    const int error = errno;
    net::LogLine(net::LogSeverity::kWarning)
        << "NamedMutex " << path << " cannot be opened: " << std::strerror(error);
    return false;
  }
  int rc;
  do {
    rc = ::flock(handle_, LOCK_EX | LOCK_NB);
  } while (rc == -1 && errno == EINTR);
  if (rc == -1 && errno != EWOULDBLOCK) {
    const int error = errno;
    net::LogLine(net::LogSeverity::kWarning)
        << "NamedMutex " << path << " cannot be locked: " << std::strerror(error);
  }
  return rc == 0;
}

bool NamedMutex::CreateWait(int64_t timeout_ms) {
  bool claimed = Create();
  while (!claimed && (timeout_ms == -1 || timeout_ms > 0)) {
    claimed = Create();  // closes the handle of the failed attempt first
    std::this_thread::sleep_for(std::chrono::milliseconds(interval_));
    if (timeout_ms != -1) {
      timeout_ms -= interval_;
    }
  }
  return claimed;
}

}  // namespace platform
