/*
 * Builds the WHERE, ORDER BY and LIMIT text for lists of stored feeds. Numbers are written
 * straight into the text. The time and id bounds are strict, so a row exactly at the bound is left
 * out.
 */
#include "social/feed_list_conditions.h"

namespace jwtalk {
namespace {

// " LIMIT n", or nothing for -1.
std::string LimitUnlessNone(int limit) {
  return limit == -1 ? std::string() : " LIMIT " + std::to_string(limit);
}

// Ascending order, so a limit keeps the oldest unread items, not the latest.
std::string UnreadTail(int64_t before, int limit) {
  return " AND [time] < " + std::to_string(before) + " AND biz != '' ORDER BY [time] ASC " +
         LimitUnlessNone(limit);
}

}  // namespace

std::string UnreadFeedsCondition(int64_t before, int limit) {
  return "WHERE unread = 1 " + UnreadTail(before, limit);
}

std::string UnreadRelationFeedsCondition(int64_t before, int limit) {
  return "WHERE relation != 0 AND unread = 1 " + UnreadTail(before, limit);
}

std::string StarredFeedsCondition() {
  return " WHERE starred = 1 AND biz != '' ORDER BY [time] DESC ";
}

std::string FeedsOfActorCondition(int64_t actor, int64_t before, int limit) {
  return " WHERE actor = " + std::to_string(actor) + " AND [time] < " + std::to_string(before) +
         " AND biz != '' ORDER BY [time] DESC  LIMIT " + std::to_string(limit);
}

std::string FeedsOfActorByIdCondition(int64_t actor, int64_t before_id, int limit) {
  std::string condition = " WHERE actor = " + std::to_string(actor) + " AND  id > 0 ";
  // 0 means no upper bound, so the list starts at the highest id. The id > 0 above leaves out
  // items with negative ids.
  if (before_id != 0) {
    condition += " AND id < " + std::to_string(before_id);
  }
  return condition + " ORDER BY id DESC " + LimitUnlessNone(limit);
}

std::string FeedsByTypeCondition(const std::set<int64_t>& kinds, int64_t before, int limit,
                                 const std::string* extra) {
  std::string condition = " WHERE [time] < " + std::to_string(before);
  if (extra != nullptr) {
    condition += " AND " + *extra;
  }
  if (!kinds.empty()) {
    // The set is sorted, so its smallest kind picks the column for all of them: {101, 205} gives
    // "stype IN (101,205)", while {46, 101} gives "type IN (46,101)".
    condition += std::string(" AND ") + (*kinds.begin() > 99 ? "stype" : "type") + " IN (";
    bool first = true;
    for (const int64_t kind : kinds) {
      condition += (first ? "" : ",") + std::to_string(kind);
      first = false;
    }
    condition += ") ";
  }
  return condition + " AND biz != '' ORDER BY [time] DESC " + LimitUnlessNone(limit);
}

}  // namespace jwtalk
