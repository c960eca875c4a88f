#pragma once

#include "skin/palette/skin_manager.h"
#include "skin/palette/user_skin_database.h"

#include <cstdint>
#include <map>
#include <string>

namespace skin {

// The skin picker's model: one account's skins, its copies of the stock skins (type 0) first
// merged into its own database, and the pictures it made itself (type 1). The account is set at
// sign-on; with none (-1) it lists nothing. UI thread.
class UserSkinManager : public SkinManager {
 public:
  UserSkinManager(std::string app_data, std::string stock_key);

  sigslot::signal3<QImage, QColor, std::string> PictureImported;  // picture, colour, title
  sigslot::signal1<std::string> ImportFailed;                     // a message for the user

  // The account whose database is listed, with its passphrase; -1 for none. A change marks a
  // full reload pending.
  void SetUser(int64_t user_id, std::string key);
  [[nodiscard]] int64_t user_id() const { return skins_.user_id(); }

  void Reload() override;
  // Copies the stock skins that the account does not hold yet (a hidden copy counts as held),
  // then re-reads the account's visible skins; answers that read's result.
  bool MergeStockSkins();
  // Hides a stock copy or removes a skin of the user's; refuses the last skin and unknown ids.
  bool DeleteSkin(int id);
  [[nodiscard]] int SkinCount() const override { return static_cast<int>(user_map_.size()); }
  [[nodiscard]] int SkinIdAt(int k) const override;

  // Takes the user's own picture as a skin: posted to the event loop, so that the file dialog
  // has closed before the picture is decoded. PictureImported or ImportFailed follows; an
  // imported picture is stored as the account's newest skin and becomes the current one.
  void ImportPicture(const std::string& path);
  void ProcessPicture(const std::string& path);

  [[nodiscard]] UserSkinDatabase& database() { return skins_; }
  void SetReloadPending() { reload_pending_ = true; }

 protected:
  [[nodiscard]] int IdentityOf(const SkinEntry& entry) const override { return entry.id; }
  [[nodiscard]] std::map<int, SkinEntry> ReadPageRows(const std::vector<int32_t>& ids) override;
  void RebuildList() override;

 private:
  // Inserts the copies in one transaction, holding the database's mutex only meanwhile.
  bool CopyStockSkins(std::vector<SkinRecord> ordered);

  // Stores the picture as a type-1 row, shows page 1 again and changes to it.
  void StorePicture(const QImage& picture, const QColor& color, const std::string& title);

  UserSkinDatabase skins_;
  std::map<int32_t, SkinEntry> user_map_;
  bool reload_pending_ = false;
  QObject import_context_;  // posted imports die with the manager
};

}  // namespace skin
