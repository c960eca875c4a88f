/*
 * Keeps the category keys in one constant array and derives two lookup maps from it: feed kind
 * code to key, and key to display name. Each map is built on first use and then stays unchanged,
 * so a language switched later does not alter the names. FeedNotifyCategory finds the key for a
 * feed item, and NotifyCategoryName turns a key into text.
 */
#include "notify/notify_category.h"

#include "appdata/translation_catalogue.h"
#include "social/feed.h"

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace jwtalk {
namespace {

struct CategoryRow {
  const char* key;
  const char* name;             // English catalogue key
  std::optional<int32_t> kind;  // the feed kind code that maps to the key
};

constexpr std::array<CategoryRow, 25> kCategories{{
    {"album", "Photos", 7},
    {"info", "Status", 5},
    {"blog", "Notes", 6},
    {"share", "Share", 1},
    {"friend", "Add as friend", 13},
    {"reply", "Messages and Replies", 0},
    {"im-friend-online", "Friends' online", -2},
    {"im-friend-chat", "Friends' messages", -4},
    {"im-friend-status", "Friends' recent updates", -5},
    {"im-friend-notify", "Friends' notifications", std::nullopt},
    {"im-friend-request", "New friend requests", -3},
    {"app", "My applications", 24},
    {"event", "Activity", 3},
    {"headphoto", "Change the profile photo", 501},
    {"gift", "Present", 8},
    {"im", "Zarn", 10},
    {"invite", "Invited registered", 11},
    {"market", "Market", 14},
    {"movie", "Movie", 15},
    {"class", "Class", 16},
    {"vip", "VIP", 18},
    {"poll", "Vote", 23},
    {"others", "Other", -1},
    {"im-app", "Notice", std::nullopt},
    {"im-update", "Upgrade Notice", std::nullopt},
}};

const std::unordered_map<int32_t, std::string>& FeedKindTable() {
  static const std::unordered_map<int32_t, std::string> table = [] {
    std::unordered_map<int32_t, std::string> kinds;
    for (const CategoryRow& row : kCategories) {
      // Rows without a code, such as "im-app", are left out here and so are not chosen for a feed
      // item; their names still resolve.
      if (row.kind) {
        kinds.emplace(*row.kind, row.key);  // emplace keeps the first row of a code
      }
    }
    return kinds;
  }();
  return table;
}

}  // namespace

const std::map<std::string, std::string>& NotifyCategoryTable() {
  static const std::map<std::string, std::string> table = [] {
    std::map<std::string, std::string> names;
    for (const CategoryRow& row : kCategories) {
      names.emplace(row.key, appdata::Translate(row.name));
    }
    return names;
  }();
  return table;
}

const char* NotifyCategoryName(const std::string& key) {
  const auto& table = NotifyCategoryTable();
  const auto found = table.find(key);
  // The pointer leads into the static map, which is not changed once built, so it stays valid
  // after the call.
  return found == table.end() ? "" : found->second.c_str();
}

std::string FeedNotifyCategory(const Feed& feed) {
  const auto& kinds = FeedKindTable();
  // The stype wins when both codes are listed: stype 501 with type 5 gives "headphoto", while an
  // unlisted stype 99 with type 7 falls back to "album".
  if (const auto found = kinds.find(feed.stype); found != kinds.end()) {
    return found->second;
  }
  if (const auto found = kinds.find(feed.type); found != kinds.end()) {
    return found->second;
  }
  return {};
}

}  // namespace jwtalk
