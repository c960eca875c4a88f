#include "db/database.h"

#include "db/codec_vfs.h"
#include "db/page_cipher.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace db {
namespace {

// SQLite never stores data in the page that holds the lock bytes; the codec leaves it as is.
constexpr std::int64_t kPendingByte = 0x40000000;

struct FdCloser {
  int fd = -1;
  ~FdCloser() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
};

[[noreturn]] void ThrowIoError(const std::string& what, const std::string& path) {
  throw SQLite::Exception(what + " " + path + ": " + std::strerror(errno), SQLITE_IOERR);
}

void ReadExactly(int fd, std::uint8_t* out, std::size_t size, off_t offset,
                 const std::string& path) {
  while (size > 0) {
    const ssize_t got = ::pread(fd, out, size, offset);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      if (got == 0) {
        errno = EIO;
      }
      ThrowIoError("cannot read", path);
    }
    out += got;
    size -= static_cast<std::size_t>(got);
    offset += got;
  }
}

void WriteExactly(int fd, const std::uint8_t* data, std::size_t size, const std::string& path) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      ThrowIoError("cannot write", path);
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

void SyncFolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  FdCloser dir{::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY)};
  if (dir.fd >= 0) {
    ::fsync(dir.fd);
  }
}

// Writes the pages of the plain file, encrypted, to `temporary` with the mode of the original.
void WriteEncryptedCopy(const std::string& path, const std::string& temporary, std::string_view key,
                        std::int64_t page_size, std::int64_t page_count) {
  FdCloser in{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat original {};
  if (in.fd < 0 || ::fstat(in.fd, &original) != 0) {
    ThrowIoError("cannot open", path);
  }
  FdCloser out{
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, original.st_mode & 0777)};
  if (out.fd < 0) {
    ThrowIoError("cannot create", temporary);
  }
  PageCipher cipher(PageCipher::DeriveKey(key));
  std::vector<std::uint8_t> page(static_cast<std::size_t>(page_size));
  const auto lock_page = static_cast<std::uint32_t>(kPendingByte / page_size + 1);
  for (std::int64_t n = 1; n <= page_count; ++n) {
    ReadExactly(in.fd, page.data(), page.size(), static_cast<off_t>((n - 1) * page_size), path);
    const auto page_number = static_cast<std::uint32_t>(n);
    if (page_number != lock_page) {
      cipher.EncryptPage(page_number, page.data(), page.data(), page.size());
    }
    WriteExactly(out.fd, page.data(), page.size(), temporary);
  }
  if (::fsync(out.fd) != 0) {
    ThrowIoError("cannot sync", temporary);
  }
}

}  // namespace

SQLite::Database OpenDatabase(const std::string& path, std::string_view key, int flags,
                              int busy_timeout_ms) {
  // A new file is this user's alone; SQLite gives its journals the file's mode.
  if ((flags & SQLite::OPEN_CREATE) != 0 && !path.empty() && path.front() != ':') {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
    }
  }
  const char* vfs = CodecVfsName();
  if (key.empty() || key.front() == '\0') {
    return SQLite::Database(path.c_str(), flags, busy_timeout_ms, vfs);
  }
  const PageCipher::Key derived = PageCipher::DeriveKey(key);
  const ScopedDatabaseKey give_key(derived);
  SQLite::Database database(path.c_str(), flags, busy_timeout_ms, vfs);
  database.exec("PRAGMA temp_store=MEMORY");
  return database;
}

void EncryptPlainDatabase(const std::string& path, std::string_view key) {
  bool wal = false;
  {
    SQLite::Database plain = OpenDatabase(path, "", SQLite::OPEN_READWRITE);
    if (key.empty() || key.front() == '\0') {
      return;
    }
    // Everything committed must be in the main file: a WAL file goes back to a rollback
    // journal for the copy (this fails, busy, while another connection has the file open).
    wal = plain.execAndGet("PRAGMA journal_mode").getString() == "wal";
    if (wal && plain.execAndGet("PRAGMA journal_mode=DELETE").getString() != "delete") {
      throw SQLite::Exception("cannot leave WAL mode to encrypt " + path, SQLITE_BUSY);
    }
    // No one may write while the file is copied: the write lock stays held until the
    // encrypted copy has replaced it.
    const SQLite::Transaction write_lock(plain, SQLite::TransactionBehavior::IMMEDIATE);
    const std::int64_t page_size = plain.execAndGet("PRAGMA page_size").getInt64();
    const std::int64_t page_count = plain.execAndGet("PRAGMA page_count").getInt64();
    const std::string temporary = path + "-encrypting";
    try {
      WriteEncryptedCopy(path, temporary, key, page_size, page_count);
      if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ThrowIoError("cannot replace", path);
      }
    } catch (...) {
      ::unlink(temporary.c_str());
      throw;
    }
    SyncFolderOf(path);
  }  // the transaction rolls back: nothing was written through the plain connection
  if (wal) {
    SQLite::Database encrypted = OpenDatabase(path, key, SQLite::OPEN_READWRITE);
    encrypted.exec("PRAGMA journal_mode=WAL");
  }
}

bool IsDatabaseUnderKey(const std::string& path, std::string_view key) {
  try {
    SQLite::Database database = OpenDatabase(path, key, SQLite::OPEN_READONLY);
    SQLite::Statement schema(database, "SELECT count(*) FROM sqlite_master");
    static_cast<void>(schema.executeStep());
    return true;
  } catch (const SQLite::Exception& e) {
    if (IsNotADatabase(e)) {
      return false;
    }
    throw;
  }
}

bool IsNotADatabase(const SQLite::Exception& error) {
  return (error.getErrorCode() & 0xff) == SQLITE_NOTADB;
}

}  // namespace db
