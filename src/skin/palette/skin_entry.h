#pragma once

#include <QColor>
#include <QImage>

#include <cstdint>
#include <string>

namespace skin {

// A skin as the managers hold it: a row of the stock table or of a user's skin table.
struct SkinRecord {
  std::string name;
  QImage picture;
  QImage thumbnail;
  // The undecoded bytes of the picture columns, filled only by a raw read.
  std::string picture_bytes;
  std::string thumbnail_bytes;
  QColor base_color;  // invalid: no colour
  QColor hue_color;
  // The stock table's id for a stock skin; the system_id column for a user's row.
  int32_t stock_id = 0;
  int32_t position = 0;      // read from the stock table only
  int32_t display_type = 0;  // read from the user's table only
};

// One item of a skin manager.
struct SkinEntry {
  enum Type : int32_t { kNoRow = -1, kStockCopy = 0, kUserMade = 1 };

  SkinRecord record;
  int32_t id = 0;  // the user's row id; 0 for a stock skin
  int32_t type = kNoRow;
  bool deleted = false;
};

}  // namespace skin
