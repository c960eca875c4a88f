#pragma once

#include "chatmsg/oldsql/sqlite2_error.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace oldsql {

inline constexpr uint32_t kSqlite2PageSize = 1024;
using Sqlite2Page = std::array<uint8_t, kSqlite2PageSize>;

// Read-only page access to an SQLite 2 file. When a rollback journal (the file name followed by
// "-journal") is left beside the file, the pager shows the store as the old library would after
// playing that journal back: only the pages the store had before the interrupted transaction,
// with every saved original page in place of the file's page. Neither file is ever written.
// Pages are read one at a time on request; only the index of journal records is kept.
// Not thread-safe; one owner.
class Sqlite2Pager {
 public:
  // Null, with `error` filled, when the file or its journal cannot be used.
  [[nodiscard]] static std::unique_ptr<Sqlite2Pager> Open(const std::string& path,
                                                          Sqlite2Error& error);
  ~Sqlite2Pager();
  Sqlite2Pager(const Sqlite2Pager&) = delete;
  Sqlite2Pager& operator=(const Sqlite2Pager&) = delete;

  // Pages of the store as seen (the journal's original count when a journal is played).
  [[nodiscard]] uint32_t page_count() const { return page_count_; }
  [[nodiscard]] bool journal_applied() const { return journal_fd_ >= 0; }

  // Reads page `number` (1-based). A page outside the store, or one the file does not hold,
  // is an error: the old library would read zeros there, which only hides damage.
  [[nodiscard]] bool ReadPage(uint32_t number, Sqlite2Page& page, Sqlite2Error& error) const;

 private:
  struct JournalRecord {
    uint32_t page = 0;
    uint64_t offset = 0;  // of the page's 1024 bytes in the journal
  };

  Sqlite2Pager() = default;
  [[nodiscard]] bool LoadJournal(const std::string& journal_path, Sqlite2Error& error);

  int fd_ = -1;
  int journal_fd_ = -1;
  uint32_t file_pages_ = 0;
  uint32_t page_count_ = 0;
  std::vector<JournalRecord> journal_;  // sorted by page, one record per page
};

}  // namespace oldsql
