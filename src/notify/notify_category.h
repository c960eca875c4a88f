#pragma once

#include <map>
#include <string>

namespace jwtalk {

class Feed;

// The category keys of notifications and news-feed items, and their display names. A key
// also names the block setting of its category: "notify.block-" + key.

// Key → display name, translated when the table is first asked for. UI thread.
[[nodiscard]] const std::map<std::string, std::string>& NotifyCategoryTable();
// The display name of a key; the empty text for a key that is not in the table.
[[nodiscard]] const char* NotifyCategoryName(const std::string& key);
// The key of the item's stype, else of its type; empty when neither has one.
[[nodiscard]] std::string FeedNotifyCategory(const Feed& feed);

}  // namespace jwtalk
