/*
 * Turns a decoded row of the old Message table into a HistoryMsg. HistoryColumns::Find has to
 * succeed before HistoryMsg::Load runs, because Load uses the stored positions as vector indexes
 * and a missing column leaves -1 there.
 */
#include "chatmsg/oldsql/history_msg.h"

#include <cstdlib>

namespace oldsql {

namespace {

// The result refers into `row`, or to one shared empty string for NULL, so it must not be kept
// once the row is refilled.
const std::string& TextOf(const Sqlite2Row& row, int column) {
  static const std::string kEmpty;
  const auto& value = row.values[static_cast<size_t>(column)];
  return value ? *value : kEmpty;
}

// Parsing stops at the first character that is no digit: "12ab" gives 12, and "" or NULL gives 0.
int64_t IntegerOf(const Sqlite2Row& row, int column) {
  return std::strtoll(TextOf(row, column).c_str(), nullptr, 10);
}

}  // namespace

bool HistoryColumns::Find(const Sqlite2TableReader& table) {
  id = table.ColumnIndex("id");
  type = table.ColumnIndex("type");
  uinfrom = table.ColumnIndex("uinfrom");
  uinto = table.ColumnIndex("uinto");
  session = table.ColumnIndex("session");
  time = table.ColumnIndex("time");
  content = table.ColumnIndex("content");
  for (const int column : {id, type, uinfrom, uinto, session, time, content}) {
    if (column < 0) {
      return false;
    }
  }
  return true;
}

bool HistoryMsg::Load(const Sqlite2Row& row, const HistoryColumns& columns) {
  id = static_cast<int>(IntegerOf(row, columns.id));
  type = static_cast<int>(IntegerOf(row, columns.type));
  uinfrom = IntegerOf(row, columns.uinfrom);
  uinto = IntegerOf(row, columns.uinto);
  session = TextOf(row, columns.session);
  time = TextOf(row, columns.time);
  content = TextOf(row, columns.content);
  return true;
}

std::string MakeHistoryJid(int64_t uid, const std::string& chat_domain) {
  return std::to_string(uid) + "@" + chat_domain;
}

}  // namespace oldsql
