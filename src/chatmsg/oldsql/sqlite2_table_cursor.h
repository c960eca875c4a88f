#pragma once

#include "chatmsg/oldsql/sqlite2_error.h"
#include "chatmsg/oldsql/sqlite2_pager.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace oldsql {

// One entry of a table b-tree: the row's key and its record bytes.
struct Sqlite2TableEntry {
  int32_t rowid = 0;
  std::string data;
};

// Walks one table b-tree of an SQLite 2 store in ascending rowid order, reading a page at a
// time: it holds one page per level of the tree and the payload of the current entry. Only
// pages reached from the root are read, so freed pages with old rows are never seen. A damaged
// tree (a page reached twice, a page out of range, bad offsets, a broken overflow chain, keys
// out of order) ends the walk with an error instead of looping.
// Not thread-safe; the pager must outlive the cursor.
class Sqlite2TableCursor {
 public:
  Sqlite2TableCursor(const Sqlite2Pager& pager, uint32_t root_page, bool big_endian);

  // The next entry; false at the end or on an error (then error() says which).
  [[nodiscard]] bool Next(Sqlite2TableEntry& entry);
  [[nodiscard]] const std::optional<Sqlite2Error>& error() const { return error_; }

 private:
  struct Frame {
    uint32_t number = 0;
    Sqlite2Page page{};
    uint16_t cell = 0;        // offset of the next cell to visit, 0 after the last
    bool left_done = false;   // the current cell's left subtree has been walked
    bool right_done = false;  // the page's right subtree has been walked
  };

  [[nodiscard]] bool Push(uint32_t number);
  [[nodiscard]] bool CheckPage(const Sqlite2Page& page, uint32_t number);
  [[nodiscard]] bool ReadEntry(const Frame& frame, Sqlite2TableEntry& entry);
  [[nodiscard]] uint16_t Get16(const uint8_t* bytes) const;
  [[nodiscard]] uint32_t Get32(const uint8_t* bytes) const;
  bool Fail(const std::string& detail);

  const Sqlite2Pager& pager_;
  const uint32_t root_page_;
  const bool big_endian_;
  bool started_ = false;
  uint64_t pages_used_ = 0;  // b-tree and overflow pages read so far
  int64_t last_rowid_ = INT64_MIN;
  std::vector<Frame> stack_;
  Sqlite2Page overflow_page_{};
  std::optional<Sqlite2Error> error_;
};

}  // namespace oldsql
