// The followed items: at most 50, kept in memory by biz and mirrored in table focus.
#include "social/feed_session.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>

namespace jwtalk {

// Keeps the followed items in memory and in table focus, and signals changes to them. Loading
// reads the newest rows up to the limit and trims older ones; SetFocus adds or removes one item
// and evicts the oldest when the list is full. Each entry holds two forms of the same moment:
// wall-clock time, which is stored, and a monotonic tick, which serves for ages and eviction. The
// unhandled marks sit in a separate set and apply only to items already in the list.
void FeedSession::LoadFocusList() {
  const auto db = OpenDb();
  if (!db) {
    return;
  }
  try {
    SQLite::Statement query(*db,
                            "SELECT biz, [time], unhandled FROM focus ORDER BY [time] DESC LIMIT ?; ");
    query.bind(1, static_cast<int>(kMaxFocus));
    int64_t oldest = 0;
    bool any = false;
    const int64_t now = NowSeconds();
    const int64_t tick = TickSeconds();
    while (query.executeStep()) {
      const std::string biz = query.getColumn(0).getString();
      const int64_t time = query.getColumn(1).getInt64();
      const bool unhandled = query.getColumn(2).getInt() != 0;
      oldest = any ? std::min(oldest, time) : time;
      any = true;
      const int64_t elapsed = std::max<int64_t>(0, now - time);
      // Carries the stored wall-clock moment over to the tick scale. With time 940, now 1000 and
      // tick 500 the entry gets 440, so at tick 510 GetFocusTime answers 70. A time in the future
      // counts as zero seconds ago.
      focusList.emplace(biz, FocusItem{time, tick - elapsed});
      if (unhandled) {
        unhandledFocus.insert(biz);
      }
    }
    // Rows as old as the oldest one read survive. An empty table leaves oldest at 0, and with no
    // rows nothing is deleted.
    SQLite::Statement trim(*db, "DELETE FROM focus WHERE [time] < ?; ");
    trim.bind(1, static_cast<int64_t>(oldest));
    trim.exec();
  } catch (const SQLite::Exception&) {
    // The list keeps what was read; the table is trimmed at the next start.
  }
}

void FeedSession::SetFocus(const std::string& biz, bool on) {
  if (focusList.contains(biz) == on) {
    return;
  }
  if (!on) {
    focusList.erase(biz);
    const auto db = OpenDb();
    if (!db) {
      return;
    }
    try {
      SQLite::Statement remove(*db, "DELETE FROM focus WHERE biz=? ");
      remove.bind(1, biz);
      remove.exec();
    } catch (const SQLite::Exception& e) {
      LogDbError(e);
    }
    SignalFocusChanged(biz, false);
    return;
  }
  if (focusList.size() >= kMaxFocus) {
    // The entry whose moment lies furthest back; the first in biz order among equals.
    const auto oldest = std::min_element(
        focusList.begin(), focusList.end(),
        [](const auto& a, const auto& b) { return a.second.tick < b.second.tick; });
    // Copied because the erase destroys the key that the delete and the signal still need.
    const std::string evicted = oldest->first;
    focusList.erase(oldest);
    const auto db = OpenDb();
    if (!db) {
      return;
    }
    try {
      SQLite::Statement remove(*db, "DELETE FROM focus WHERE biz = ?;");
      remove.bind(1, evicted);
      remove.exec();
    } catch (const SQLite::Exception& e) {
      LogDbError(e);
    }
    SignalFocusChanged(evicted, false);
  }
  const FocusItem item{NowSeconds(), TickSeconds()};
  focusList[biz] = item;
  // Must follow the list entry, since items not followed are ignored there. The row does not exist
  // yet, so the insert below writes the mark itself.
  SetFocusUnhandled(biz, true);
  const auto db = OpenDb();
  if (!db) {
    return;
  }
  try {
    SQLite::Statement insert(*db, "INSERT INTO focus VALUES (?, ?, ?)");
    insert.bind(1, biz);
    insert.bind(2, static_cast<int64_t>(item.time));
    insert.bind(3, IsFocusUnhandled(biz) ? 1 : 0);
    insert.exec();
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
  }
  SignalFocusChanged(biz, true);
}

void FeedSession::SetFocusUnhandled(const std::string& biz, bool unhandled) {
  if (!focusList.contains(biz) || unhandledFocus.contains(biz) == unhandled) {
    return;
  }
  if (unhandled) {
    unhandledFocus.insert(biz);
  } else {
    unhandledFocus.erase(biz);
  }
  const auto db = OpenDb();
  if (!db) {
    return;
  }
  try {
    SQLite::Statement update(*db, "UPDATE focus SET unhandled = ? where biz = ?; ");
    update.bind(1, unhandled ? 1 : 0);
    update.bind(2, biz);
    update.exec();
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
  }
  SignalFocusUnhandledChanged(biz, unhandled);
  SignalFocusListChanged();
}

void FeedSession::ClearFocus() {
  if (focusList.empty()) {
    return;
  }
  // The list is emptied before the signals, so handlers find nothing followed and cannot disturb
  // this loop by changing focusList.
  const std::map<std::string, FocusItem> followed = std::move(focusList);
  focusList.clear();
  for (const auto& [biz, item] : followed) {
    SignalFocusChanged(biz, false);
  }
  const auto db = OpenDb();
  if (!db) {
    return;
  }
  try {
    db->exec("DELETE FROM focus;");
  } catch (const SQLite::Exception& e) {
    LogDbError(e);
  }
}

bool FeedSession::IsFocused(const std::string& biz) const { return focusList.contains(biz); }

bool FeedSession::IsFocusUnhandled(const std::string& biz) const {
  return unhandledFocus.contains(biz);
}

// Seconds since the item's moment, unaffected by changes to the wall clock. An item that is not
// followed gives 0, as does one followed within the current second.
int64_t FeedSession::GetFocusTime(const std::string& biz) {
  const auto found = focusList.find(biz);
  return found == focusList.end() ? 0 : TickSeconds() - found->second.tick;
}

}  // namespace jwtalk
