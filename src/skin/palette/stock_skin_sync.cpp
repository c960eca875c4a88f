/*
 * Compares the stored version with the server set's and, when the set is newer, writes the
 * differences into the stock-skin table. The stored rows are read first into a map, which then
 * decides for each server skin between an update, an insert and nothing.
 */
#include "skin/palette/stock_skin_sync.h"

#include "skin/color_text.h"
#include "skin/palette/vein_database.h"

#include <QDebug>
#include <QString>

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <map>

namespace skin {

double SkinVersionNumber(const std::string& version) {
  bool ok = false;
  const double number = QString::fromStdString(version).toDouble(&ok);
  return ok ? number : 0;
}

bool IsSameServerSkin(const SkinRecord& stored, const ServerSkin& server) {
  if (stored.name != server.name || stored.position != server.position) {
    return false;
  }
  QColor color;
  ParseColorText(server.base_color, color);
  return color == stored.base_color;
}

bool SyncServerSkins(VeinDatabase& veins, const ServerSkinSet& set) {
  const double local = SkinVersionNumber(veins.LoadSkinVersion());
  const double server = SkinVersionNumber(set.version);
  // Equal versions stop here too, as does a server version that is no number, because it counts as
  // 0.
  if (local >= server) {
    return false;
  }
  std::map<int32_t, SkinRecord> stored;
  // Read before the locked part, where the database's name is already claimed and a second claim
  // would count as busy. Pictures are not read, since they take no part in the comparison.
  veins.LoadVeins(stored, "id, name, basecolor, pos", std::string(), false);
  qInfo().nospace() << "SyncServerSkins start:" << local << " to " << server;
  return veins.RunLocked([&](SQLite::Database& connection) {
    // RunLocked may run this body again after an error; the rollback lets each attempt start from
    // the same rows.
    SQLite::Transaction transaction(connection);
    SQLite::Statement update(
        connection, "UPDATE veinimages SET name = ? , basecolor = ? , pos = ? WHERE id = ?");
    // No column names are given, so the bind numbers below must follow the table's column order.
    SQLite::Statement insert(connection, "INSERT INTO veinimages VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (const ServerSkin& skin : set.skins) {
      const auto found = stored.find(skin.id);
      if (found != stored.end()) {
        if (!IsSameServerSkin(found->second, skin)) {
          update.bind(1, skin.name);
          update.bind(2, skin.base_color);
          update.bind(3, skin.position);
          update.bind(4, skin.id);
          update.exec();
          // A statement that has run must be reset before it can take the next skin's values.
          update.reset();
        }
      } else if (!skin.removed) {
        insert.bind(1, skin.id);
        insert.bind(2, skin.name);
        insert.bind(3, skin.base_color);
        insert.bind(4, "#000000");
        insert.bind(5, skin.picture_bytes);
        insert.bind(6, skin.thumbnail_bytes);
        insert.bind(7, skin.position);
        insert.exec();
        insert.reset();
      }
    }
    transaction.commit();  // a throw before this rolls the whole set back
  });
}

}  // namespace skin
