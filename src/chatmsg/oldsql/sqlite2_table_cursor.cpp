/*
 * Yields the rows of one table in rowid order by walking its b-tree with an explicit stack of page
 * copies. Next drives the walk: Push loads and checks a page before any of its cells is used, and
 * ReadEntry then decodes a cell and gathers its overflow pages. ReadEntry relies on the bounds
 * that CheckPage has proved, so a page must not reach the stack's loop unchecked. B-tree and
 * overflow pages draw on one shared page budget, which ends cycles of either kind. The first error
 * is kept and stops the cursor for good.
 */
#include "chatmsg/oldsql/sqlite2_table_cursor.h"

#include <algorithm>
#include <cstring>

namespace oldsql {

namespace {

constexpr uint32_t kPageHeaderSize = 8;
constexpr uint32_t kCellHeaderSize = 12;
constexpr uint32_t kUsableSize = kSqlite2PageSize - kPageHeaderSize;  // 1016
// A cell with a full local payload takes 12 + 236 + 4 = 252 bytes, so four of them (1008) fit in
// the usable 1016.
constexpr uint32_t kMaxLocalPayload = 236;
constexpr uint32_t kOverflowPayload = kSqlite2PageSize - 4;  // 1020
// The 12-byte header plus a 4-byte key, with no row data.
constexpr uint32_t kMinCellSize = 16;
constexpr uint32_t kMaxCellsPerPage = kUsableSize / kMinCellSize;  // 63
// 20,000 rows make 6 levels; any real store stays far below this.
constexpr size_t kMaxDepth = 24;
constexpr uint32_t kTableKeySize = 4;
// The writer refuses rows above this size, so a larger one can only be damage.
constexpr uint32_t kMaxRowBytes = 1048576;

// A payload's share of the page: all of it when small, else a fixed part and a chain pointer.
uint32_t CellSize(uint32_t payload) {
  if (payload <= kMaxLocalPayload) {
    // Rounded up to a multiple of 4, so that cells stay aligned: a payload of 5 takes 12 + 8 = 20
    // bytes.
    return kCellHeaderSize + ((payload + 3) & ~3u);
  }
  return kCellHeaderSize + kMaxLocalPayload + 4;
}

}  // namespace

Sqlite2TableCursor::Sqlite2TableCursor(const Sqlite2Pager& pager, uint32_t root_page,
                                       bool big_endian)
    : pager_(pager), root_page_(root_page), big_endian_(big_endian) {
  // Push refuses to go past kMaxDepth, so the stack never reallocates: the 1 KB frames are not
  // moved, and references to lower frames stay valid while a level is added.
  stack_.reserve(kMaxDepth);
}

uint16_t Sqlite2TableCursor::Get16(const uint8_t* bytes) const {
  return big_endian_ ? static_cast<uint16_t>((bytes[0] << 8) | bytes[1])
                     : static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

uint32_t Sqlite2TableCursor::Get32(const uint8_t* bytes) const {
  if (big_endian_) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
           uint32_t{bytes[3]};
  }
  return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
         (uint32_t{bytes[3]} << 24);
}

bool Sqlite2TableCursor::Fail(const std::string& detail) {
  error_ = Sqlite2Error{Sqlite2ErrorCode::kMalformed,
                        std::string(kSqlite2Malformed) + " (" + detail + ")"};
  // Clearing the stack destroys the frames, so a caller holding a reference or pointer into one
  // must return at once.
  stack_.clear();
  return false;
}

bool Sqlite2TableCursor::Next(Sqlite2TableEntry& entry) {
  // Errors are sticky: later calls keep returning false and leave error() as it was.
  if (error_) {
    return false;
  }
  if (!started_) {
    started_ = true;
    if (!Push(root_page_)) {
      return false;
    }
  }
  // In-order walk of a B-tree whose interior cells are entries too: a cell's left subtree,
  // then the cell, and after the last cell the page's right subtree.
  while (!stack_.empty()) {
    Frame& top = stack_.back();
    if (top.cell != 0) {
      const uint8_t* cell = top.page.data() + top.cell;
      const uint32_t left = Get32(cell);
      if (!top.left_done && left != 0) {
        // Set before descending, so that when the subtree's frame is popped the loop finds this
        // cell again and reads it instead of descending once more.
        top.left_done = true;
        if (!Push(left)) {
          return false;
        }
        continue;
      }
      if (!ReadEntry(top, entry)) {
        return false;
      }
      // Bytes 6-7 of a cell link to the next one. The step comes after ReadEntry, which finds its
      // cell through top.cell, and left_done is reset because it describes the current cell only.
      top.cell = Get16(cell + 6);
      top.left_done = false;
      return true;
    }
    // The first four bytes of the page hold its right child, 0 when there is none, as on a leaf.
    const uint32_t right = Get32(top.page.data());
    if (!top.right_done && right != 0) {
      top.right_done = true;
      if (!Push(right)) {
        return false;
      }
      continue;
    }
    stack_.pop_back();
  }
  return false;
}

bool Sqlite2TableCursor::Push(uint32_t number) {
  if (stack_.size() >= kMaxDepth) {
    return Fail("b-tree deeper than " + std::to_string(kMaxDepth) + " levels at page " +
                std::to_string(number));
  }
  if (number == 1) {
    return Fail("page 1 used as a b-tree page");
  }
  // In a sound file every page serves one purpose, so a walk that uses more pages than the
  // store has must have met one twice: a cycle.
  if (++pages_used_ > pager_.page_count()) {
    return Fail("page " + std::to_string(number) + " reached twice");
  }
  stack_.emplace_back();
  Frame& frame = stack_.back();
  frame.number = number;
  Sqlite2Error error;
  if (!pager_.ReadPage(number, frame.page, error)) {
    error_ = error;
    stack_.clear();
    return false;
  }
  if (!CheckPage(frame.page, number)) {
    return false;
  }
  frame.cell = Get16(frame.page.data() + 4);
  return true;
}

bool Sqlite2TableCursor::CheckPage(const Sqlite2Page& page, uint32_t number) {
  const std::string where = " on page " + std::to_string(number);
  const uint8_t* bytes = page.data();
  uint32_t used = 0;
  uint32_t cells = 0;
  // The page header holds the first cell's offset in bytes 4-5 and the first free block's in bytes
  // 6-7. Cells may be linked in any offset order, so a loop is caught by counting.
  for (uint32_t offset = Get16(bytes + 4); offset != 0; offset = Get16(bytes + offset + 6)) {
    if (++cells > kMaxCellsPerPage) {
      return Fail("cell list loops" + where);
    }
    // The upper limit, 1024 - 16 = 1008, keeps the whole cell header inside the page before its
    // fields, and the link the loop follows, are read.
    if (offset < kPageHeaderSize || offset % 4 != 0 || offset > kSqlite2PageSize - kMinCellSize) {
      return Fail("bad cell offset " + std::to_string(offset) + where);
    }
    const uint8_t* cell = bytes + offset;
    const uint32_t key = Get16(cell + 4) + (uint32_t{cell[8]} << 16);
    // Sizes are 24 bits in two parts: 70000 bytes of data are stored as 1 in byte 9 and 4464 in
    // bytes 10-11. Two such sizes cannot overflow the sum below.
    const uint32_t data = Get16(cell + 10) + (uint32_t{cell[9]} << 16);
    const uint32_t size = CellSize(key + data);
    if (offset + size > kSqlite2PageSize) {
      return Fail("cell at " + std::to_string(offset) + " runs past the page" + where);
    }
    used += size;
  }
  uint32_t free = 0;
  uint32_t previous = 0;
  for (uint32_t offset = Get16(bytes + 6); offset != 0; offset = Get16(bytes + offset + 2)) {
    // Free blocks must be linked in ascending order, which also guarantees that this loop ends
    // without a counter.
    if (offset < kPageHeaderSize || offset > kSqlite2PageSize - 4 || offset <= previous) {
      return Fail("bad free block offset " + std::to_string(offset) + where);
    }
    const uint32_t size = Get16(bytes + offset);
    if (size < 4 || offset + size > kSqlite2PageSize) {
      return Fail("bad free block size" + where);
    }
    free += size;
    previous = offset;
  }
  // Each usable byte must belong to a cell or a free block: a lone 16-byte cell needs 1000 free
  // bytes. Overlapping or lost regions usually break this sum.
  if (used + free != kUsableSize) {
    // An all-zero page is an empty root that was never written.
    const bool all_zero = std::all_of(page.begin(), page.end(), [](uint8_t b) { return b == 0; });
    if (!all_zero) {
      return Fail("cells and free space do not cover the page" + where);
    }
  }
  return true;
}

bool Sqlite2TableCursor::ReadEntry(const Frame& frame, Sqlite2TableEntry& entry) {
  const uint8_t* cell = frame.page.data() + frame.cell;
  const uint32_t key_size = Get16(cell + 4) + (uint32_t{cell[8]} << 16);
  const uint32_t data_size = Get16(cell + 10) + (uint32_t{cell[9]} << 16);
  const std::string where =
      " in cell " + std::to_string(frame.cell) + " of page " + std::to_string(frame.number);
  if (key_size != kTableKeySize) {
    return Fail("table key of " + std::to_string(key_size) + " bytes" + where);
  }
  // Checked before the resize below, since a damaged 24-bit size could otherwise ask for almost 16
  // MB.
  if (data_size > kMaxRowBytes) {
    return Fail("row of " + std::to_string(data_size) + " bytes" + where);
  }
  // The key is the big-endian rowid with its sign bit flipped, so that byte order is numeric
  // order; it is stored that way whatever the file's byte order.
  const uint8_t* key = cell + kCellHeaderSize;
  const uint32_t biased = (uint32_t{key[0]} << 24) | (uint32_t{key[1]} << 16) |
                          (uint32_t{key[2]} << 8) | uint32_t{key[3]};
  // Rowid 1 is stored as 80 00 00 01 and rowid -1 as 7F FF FF FF, so -1 sorts first.
  const auto rowid = static_cast<int32_t>(biased ^ 0x80000000u);
  // Strictly ascending, so duplicates fail as well. last_rowid_ is 64 bits wide and starts below
  // the int32_t range, which lets even the smallest rowid pass as the first.
  if (rowid <= last_rowid_) {
    return Fail("rowid " + std::to_string(rowid) + " out of order" + where);
  }

  const uint32_t payload = key_size + data_size;
  const uint32_t local = std::min(payload, kMaxLocalPayload);
  entry.rowid = rowid;
  entry.data.resize(data_size);
  // The key counts towards the local share. With 296 bytes of data the payload is 300: 236 bytes
  // are local, 232 of them data, and the other 64 come from one overflow page. The key check above
  // keeps the subtraction from wrapping.
  std::memcpy(entry.data.data(), key + key_size, local - key_size);
  uint32_t filled = local - key_size;
  uint32_t next = payload > kMaxLocalPayload ? Get32(cell + kCellHeaderSize + kMaxLocalPayload) : 0;
  while (filled < data_size) {
    if (next == 0) {
      // entry.rowid and part of entry.data are already overwritten here, so the entry is unusable
      // when Next returns false with an error.
      return Fail("overflow chain ends early" + where);
    }
    if (++pages_used_ > pager_.page_count()) {
      return Fail("overflow page " + std::to_string(next) + " reached twice");
    }
    Sqlite2Error error;
    if (!pager_.ReadPage(next, overflow_page_, error)) {
      error_ = error;
      stack_.clear();
      return false;
    }
    // An overflow page is a 4-byte link followed by up to 1020 bytes of data. The last piece may
    // be shorter, and once the row is full its page's link is not followed.
    const uint32_t piece = std::min(data_size - filled, kOverflowPayload);
    std::memcpy(entry.data.data() + filled, overflow_page_.data() + 4, piece);
    filled += piece;
    next = Get32(overflow_page_.data());
  }
  last_rowid_ = rowid;
  return true;
}

}  // namespace oldsql
