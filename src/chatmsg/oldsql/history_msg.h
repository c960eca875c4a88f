#pragma once

#include "chatmsg/oldsql/sqlite2_database.h"

#include <cstdint>
#include <string>

namespace oldsql {

// Where the columns that the converter reads sit in a store's Message table (which may declare
// them in any order); Find answers false when one is missing.
struct HistoryColumns {
  int id = -1;
  int type = -1;
  int uinfrom = -1;
  int uinto = -1;
  int session = -1;
  int time = -1;
  int content = -1;

  [[nodiscard]] bool Find(const Sqlite2TableReader& table);
};

// One row of the old Message table. User ids are kept in 64 bits: the old client wrote them as
// text, so nothing but the reader limited their size.
struct HistoryMsg {
  int id = 0;
  int64_t uinfrom = 0;
  int64_t uinto = 0;
  std::string session;
  int type = 1;
  std::string content;
  std::string time;

  // Fills the fields from `row`: numbers read as the old wrapper did (leading digits, 0 for
  // NULL), texts empty for NULL. Answers true.
  bool Load(const Sqlite2Row& row, const HistoryColumns& columns);
};

// The history jid of an old user id: the id in decimal (a negative one keeps its sign), "@"
// and `chat_domain`.
[[nodiscard]] std::string MakeHistoryJid(int64_t uid, const std::string& chat_domain);

}  // namespace oldsql
