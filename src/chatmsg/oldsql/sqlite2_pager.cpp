#include "chatmsg/oldsql/sqlite2_pager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace oldsql {

namespace {

// Journal format 3, the one every 2.8 library writes. All its integers are big-endian.
constexpr uint8_t kJournalMagic3[8] = {0xD9, 0xD5, 0x05, 0xF9, 0x20, 0xA1, 0x63, 0xD6};
constexpr uint64_t kJournalHeaderSize = 20;
constexpr uint64_t kJournalRecordSize = 4 + kSqlite2PageSize + 4;
// Journals shorter than this are ignored by the library, whatever their format.
constexpr uint64_t kJournalMinimumSize = 12;

uint32_t BigEndian32(const uint8_t* bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
         uint32_t{bytes[3]};
}

// Reads exactly `size` bytes at `offset`; false on an error or a short read.
bool ReadExactly(int fd, void* buffer, size_t size, uint64_t offset) {
  auto* out = static_cast<uint8_t*>(buffer);
  while (size > 0) {
    const ssize_t got = pread(fd, out, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return false;
    }
    out += got;
    size -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

Sqlite2Error CannotOpen(const std::string& path) {
  return {Sqlite2ErrorCode::kCannotOpen,
          "unable to open database file " + path + ": " + std::strerror(errno)};
}

Sqlite2Error Malformed(const std::string& detail) {
  return {Sqlite2ErrorCode::kMalformed, std::string(kSqlite2Malformed) + " (" + detail + ")"};
}

}  // namespace

std::unique_ptr<Sqlite2Pager> Sqlite2Pager::Open(const std::string& path, Sqlite2Error& error) {
  std::unique_ptr<Sqlite2Pager> pager(new Sqlite2Pager());
  pager->fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (pager->fd_ < 0 || fstat(pager->fd_, &info) != 0) {
    error = CannotOpen(path);
    return nullptr;
  }
  if (!S_ISREG(info.st_mode)) {
    error = {Sqlite2ErrorCode::kCannotOpen, "unable to open database file " + path};
    return nullptr;
  }
  // A trailing partial page is not part of the store, as for the library.
  const uint64_t pages = static_cast<uint64_t>(info.st_size) / kSqlite2PageSize;
  if (pages > UINT32_MAX) {
    error = Malformed("file too large");
    return nullptr;
  }
  pager->file_pages_ = static_cast<uint32_t>(pages);
  pager->page_count_ = pager->file_pages_;
  if (!pager->LoadJournal(path + "-journal", error)) {
    return nullptr;
  }
  return pager;
}

Sqlite2Pager::~Sqlite2Pager() {
  if (fd_ >= 0) {
    close(fd_);
  }
  if (journal_fd_ >= 0) {
    close(journal_fd_);
  }
}

bool Sqlite2Pager::LoadJournal(const std::string& journal_path, Sqlite2Error& error) {
  const int fd = open(journal_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      return true;
    }
    // A journal we cannot read would leave uncommitted pages in view: refuse the store, as the
    // library does when it cannot take the journal.
    error = CannotOpen(journal_path);
    return false;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    error = CannotOpen(journal_path);
    close(fd);
    return false;
  }
  const auto size = static_cast<uint64_t>(info.st_size);
  uint8_t header[kJournalHeaderSize] = {};
  if (size < kJournalMinimumSize) {
    close(fd);
    return true;
  }
  if (!ReadExactly(fd, header, kJournalMinimumSize, 0)) {
    error = CannotOpen(journal_path);
    close(fd);
    return false;
  }
  if (std::memcmp(header, kJournalMagic3, 7) == 0 && (header[7] == 0xD4 || header[7] == 0xD5)) {
    close(fd);
    error = {Sqlite2ErrorCode::kUnsupportedFormat,
             "rollback journal " + journal_path + " has a format from before SQLite 2.8"};
    return false;
  }
  if (std::memcmp(header, kJournalMagic3, 8) != 0) {
    close(fd);
    error = Malformed("rollback journal " + journal_path + " has an unknown magic number");
    return false;
  }
  if (size < kJournalHeaderSize) {
    close(fd);
    return true;
  }
  if (!ReadExactly(fd, header, kJournalHeaderSize, 0)) {
    error = CannotOpen(journal_path);
    close(fd);
    return false;
  }
  const uint64_t records_in_file = (size - kJournalHeaderSize) / kJournalRecordSize;
  const uint32_t declared = BigEndian32(header + 8);
  const uint64_t records =
      declared == 0xFFFFFFFFu ? records_in_file : std::min<uint64_t>(declared, records_in_file);
  const uint32_t checksum_init = BigEndian32(header + 12);
  const uint32_t original_pages = BigEndian32(header + 16);

  journal_.clear();
  // Records are read in runs of kRecordsPerRead, so that scanning a long journal costs a few
  // reads rather than two per record; only their page numbers and checksums are kept.
  constexpr uint64_t kRecordsPerRead = 64;
  std::vector<uint8_t> run;
  bool ended = false;
  for (uint64_t first = 0; first < records && !ended; first += kRecordsPerRead) {
    const uint64_t count = std::min(kRecordsPerRead, records - first);
    const uint64_t run_offset = kJournalHeaderSize + first * kJournalRecordSize;
    run.resize(count * kJournalRecordSize);
    if (!ReadExactly(fd, run.data(), run.size(), run_offset)) {
      error = CannotOpen(journal_path);
      close(fd);
      return false;
    }
    for (uint64_t i = 0; i < count; ++i) {
      const uint8_t* record = run.data() + i * kJournalRecordSize;
      const uint32_t page = BigEndian32(record);
      // Playback ends at the first record that was never completely written.
      if (page == 0 || BigEndian32(record + 4 + kSqlite2PageSize) != checksum_init + page) {
        ended = true;
        break;
      }
      if (page <= original_pages) {
        journal_.push_back({page, run_offset + i * kJournalRecordSize + 4});
      }
    }
  }
  // A page is saved once per transaction; should one appear twice, the first record holds the
  // content from before the transaction.
  std::stable_sort(journal_.begin(), journal_.end(),
                   [](const JournalRecord& a, const JournalRecord& b) { return a.page < b.page; });
  journal_.erase(
      std::unique(journal_.begin(), journal_.end(),
                  [](const JournalRecord& a, const JournalRecord& b) { return a.page == b.page; }),
      journal_.end());
  journal_fd_ = fd;
  page_count_ = original_pages;
  return true;
}

bool Sqlite2Pager::ReadPage(uint32_t number, Sqlite2Page& page, Sqlite2Error& error) const {
  if (number == 0 || number > page_count_) {
    error = Malformed("page " + std::to_string(number) + " is outside the store of " +
                      std::to_string(page_count_) + " pages");
    return false;
  }
  const auto saved = std::lower_bound(
      journal_.begin(), journal_.end(), number,
      [](const JournalRecord& record, uint32_t wanted) { return record.page < wanted; });
  if (saved != journal_.end() && saved->page == number) {
    if (!ReadExactly(journal_fd_, page.data(), kSqlite2PageSize, saved->offset)) {
      error = {Sqlite2ErrorCode::kCannotOpen, "cannot read the rollback journal"};
      return false;
    }
    return true;
  }
  if (number > file_pages_) {
    error = Malformed("page " + std::to_string(number) + " is past the end of the file");
    return false;
  }
  if (!ReadExactly(fd_, page.data(), kSqlite2PageSize, uint64_t{number - 1} * kSqlite2PageSize)) {
    error = {Sqlite2ErrorCode::kCannotOpen,
             "cannot read page " + std::to_string(number) + ": " + std::strerror(errno)};
    return false;
  }
  return true;
}

}  // namespace oldsql
