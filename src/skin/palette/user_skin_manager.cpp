/*
 * Keeps one account's skins in step with the stock skins and turns imported pictures into skins.
 * The data runs from the stock database through MergeStockSkins into the account's own database,
 * and from there into user_map_, whose ids RebuildList puts in display order. Changes do not
 * refresh the list themselves: they set reload_pending_, and the next Reload does the merge. An
 * import passes from ImportPicture through ProcessPicture to StorePicture, which reloads at once.
 */
#include "skin/palette/user_skin_manager.h"

#include "platform/named_mutex.h"
#include "skin/palette/picture_import.h"
#include "skin/palette/skin_database.h"

#include <QDebug>
#include <QTimer>

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>

namespace skin {

UserSkinManager::UserSkinManager(std::string app_data, std::string stock_key)
    : SkinManager(app_data, std::move(stock_key)), skins_(app_data) {}

void UserSkinManager::SetUser(int64_t user_id, std::string key) {
  skins_.SetUser(user_id, std::move(key));
  // user_map_ still holds the former account's rows until the next Reload has merged.
  reload_pending_ = true;
}

// k counts from 1: with three skins, 1 answers the newest id, 3 the oldest, and 0 or 4 answer -1.
int UserSkinManager::SkinIdAt(int k) const {
  if (k < 1 || k > static_cast<int>(list_.size())) {
    return -1;
  }
  return list_[k - 1];
}

// The map is ordered by id, so walking it backwards turns ids 3, 7, 9 into 9, 7, 3.
void UserSkinManager::RebuildList() {
  list_.clear();
  for (auto it = user_map_.rbegin(); it != user_map_.rend(); ++it) {
    list_.push_back(it->first);  // the newest row first
  }
}

// Fetches whole rows, pictures included, for one page's ids; user_map_ is filled without img and
// thumbnail.
std::map<int, SkinEntry> UserSkinManager::ReadPageRows(const std::vector<int32_t>& ids) {
  std::map<int32_t, SkinEntry> rows;
  skins_.LoadUserSkins(rows,
                       "id, type, isdelete, name, basecolor, huecolor, img, thumbnail, system_id, "
                       "display_type",
                       IdInCondition(ids));
  return {rows.begin(), rows.end()};
}

void UserSkinManager::Reload() {
  const bool updated = TakeSkinsUpdated(true);
  // Either a reported update or a pending reload calls for the merge; with neither, page 1 is
  // shown from the rows already held.
  if (!updated && !reload_pending_) {
    LoadPage(1, false);
    return;
  }
  MergeStockSkins();
  LoadPage(1, true);
  reload_pending_ = false;
}

bool UserSkinManager::MergeStockSkins() {
  // LoadUserSkins keeps entries it finds in the map, so rows left here would hide their newer
  // state.
  user_map_.clear();
  std::map<int32_t, SkinEntry> copies;
  // Without the list of copies already held, copying would duplicate every one of them.
  const bool copies_known = skins_.LoadUserSkins(copies, "id, system_id", "WHERE type = 0");
  // With stock ids 1 to 4 and copies of 1 and 3 held, only 2 and 4 are read below.
  std::vector<int32_t> held;
  for (const auto& [id, copy] : copies) {
    held.push_back(copy.record.stock_id);
  }
  std::map<int32_t, SkinRecord> fresh;
  if (copies_known) {
    // Raw, because the picture bytes go into the other database as they are, with no decoding and
    // encoding between.
    veins().LoadVeins(fresh, "id, name, basecolor, huecolor, pos, img, thumbnail",
                      IdNotInCondition(held), true);
  }
  std::vector<SkinRecord> ordered;
  for (auto& [id, record] : fresh) {
    ordered.push_back(std::move(record));
  }
  // Highest position first, so that the list (newest row first) shows them in ascending order.
  std::stable_sort(ordered.begin(), ordered.end(), [](const SkinRecord& a, const SkinRecord& b) {
    // Positions 1, 2, 3 are inserted as 3, 2, 1; given ids 10, 11, 12, position 1 holds 12 and is
    // listed first.
    return a.position > b.position;
  });

  // False ends the merge with an empty list: the database cannot be opened.
  if (!CopyStockSkins(std::move(ordered))) {
    return false;
  }
  const bool loaded = skins_.LoadUserSkins(
      user_map_, "id, type, isdelete, name, basecolor, huecolor, system_id, display_type",
      "WHERE isdelete = 0");
  RebuildList();
  return loaded;
}

// Only a database that cannot be opened answers false; after a failed insert the merge still goes
// on to read the rows already stored.
bool UserSkinManager::CopyStockSkins(std::vector<SkinRecord> ordered) {
  platform::NamedMutex mutex(kUserSkinMutex);
  if (!mutex.Create()) {
    return true;  // busy: nothing copied now, the next merge copies them
  }
  const std::unique_ptr<SQLite::Database> connection = skins_.OpenUserDb();
  if (!connection) {
    return false;
  }
  try {
    // An insert that throws leaves the transaction uncommitted, and its destructor rolls back the
    // copies made so far, so the next merge finds them all still to do.
    SQLite::Transaction transaction(*connection);
    for (SkinRecord& record : ordered) {
      SkinEntry copy;
      copy.type = SkinEntry::kStockCopy;
      copy.record = std::move(record);
      copy.record.display_type = 0;
      UserSkinDatabase::InsertSkin(*connection, copy);
    }
    transaction.commit();
  } catch (const std::exception& error) {
    qWarning().noquote() << "user skins: the stock skins were not copied:" << error.what();
  }
  return true;
}

bool UserSkinManager::DeleteSkin(int id) {
  if (user_map_.size() <= 1) {
    return false;
  }
  const auto found = user_map_.find(id);
  if (found == user_map_.end()) {
    return false;
  }
  // A stock copy's row has to stay, because MergeStockSkins learns from its system_id that the
  // skin is held.
  const char* sql = nullptr;
  if (found->second.type == SkinEntry::kStockCopy) {
    sql = "UPDATE skins SET isdelete = 1 WHERE id = ?";  // a hidden copy is never copied again
  } else if (found->second.type == SkinEntry::kUserMade) {
    sql = "DELETE FROM skins WHERE id = ?";
  } else {
    return false;
  }
  const bool done = skins_.RunLocked([&](SQLite::Database& connection) {
    SQLite::Statement statement(connection, sql);
    statement.bind(1, id);
    statement.exec();
  });
  // The map follows only a successful statement, so a failed deletion keeps the entry; list_ is
  // rebuilt by the next Reload.
  if (done) {
    reload_pending_ = true;
    user_map_.erase(found);
  }
  return done;
}

void UserSkinManager::ImportPicture(const std::string& path) {
  // The path is captured by value, since the caller's string may be gone when the timer fires.
  QTimer::singleShot(1, &import_context_, [this, path] { ProcessPicture(path); });
  reload_pending_ = true;
}

void UserSkinManager::ProcessPicture(const std::string& path) {
  auto result = ReadPictureFile(path);
  if (auto* message = std::get_if<std::string>(&result)) {
    ImportFailed.emit(*message);
    return;
  }
  const ImportedPicture& imported = std::get<ImportedPicture>(result);
  // Emitted before the picture is stored, so listeners hear of it even when storing then fails.
  PictureImported.emit(imported.picture, imported.color, imported.title);
  StorePicture(imported.picture, imported.color, imported.title);
}

void UserSkinManager::StorePicture(const QImage& picture, const QColor& color,
                                   const std::string& title) {
  SkinEntry entry;
  entry.type = SkinEntry::kUserMade;
  entry.record.name = title;
  entry.record.base_color = color;
  // Both encodings are made before RunLocked, so the mutex is not held during that work.
  entry.record.picture_bytes = EncodeStoredPicture(picture);
  entry.record.thumbnail_bytes = EncodeThumbnail(picture);
  const bool stored = skins_.RunLocked([&](SQLite::Database& connection) {
    entry.id = UserSkinDatabase::InsertSkin(connection, entry);
  });
  if (!stored) {
    qWarning() << "user skins: an imported picture could not be stored";
    return;
  }
  // Set again because a Reload since ImportPicture may have cleared it; without it the new row
  // would not be read.
  reload_pending_ = true;
  Reload();
  const SkinEntry shown = FindSkin(entry.id);
  // The ids differ when the reload did not bring the new row; the current skin then stays.
  if (shown.id == entry.id) {
    ChangeSkin(shown);
  }
}

}  // namespace skin
