#pragma once

#include "net/sigslot.h"
#include "skin/palette/skin_entry.h"
#include "skin/palette/vein_database.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class QWidget;

namespace ctrls {
class Animator;
}

namespace skin {

class AsyncSkinLoader;

// The list model behind the skin picker: pages of fourteen skins of the stock-skin database, the
// current skin and a hover preview, and an animated change from one skin to the next (four
// steps 40 ms apart). Every change is announced by a signal. The current skin lives in memory;
// who keeps it across runs is the owner's business. UserSkinManager pages through one account's
// own database instead. UI thread.
class SkinManager {
 public:
  static constexpr int kPageSize = 14;

  // `app_data` is the application-data folder, `key` the stock-skin database's passphrase.
  SkinManager(std::string app_data, std::string key);
  virtual ~SkinManager();
  SkinManager(const SkinManager&) = delete;
  SkinManager& operator=(const SkinManager&) = delete;

  sigslot::signal0<> PageLoaded;
  sigslot::signal1<QColor> CurrentColorChanged;
  sigslot::signal1<QColor> PreviewColorChanged;
  sigslot::signal1<int> CurrentImageChanged;  // the skin's identity
  sigslot::signal1<int> PreviewImageChanged;
  sigslot::signal2<QImage, QColor> TransitionFrame;

  // Makes `entry` current at once and announces its picture (by identity) or its colour.
  void SetCurrentSkin(const SkinEntry& entry);
  // Moves to `entry` with the animated change; it becomes current when the change ends. A
  // change during a running one replaces its target and runs again after it.
  void ChangeSkin(const SkinEntry& entry);
  // Announces `entry` as a hover preview, once per new preview; nothing is stored.
  void PreviewSkin(const SkinEntry& entry);
  // The page item with that identity, else the current entry when it has it, else empty.
  [[nodiscard]] SkinEntry FindSkin(int id) const;
  // Loads page `page` (1 up to PageCount; 0 when there are no skins) into the page items and
  // emits PageLoaded. The current page again without `force` does nothing.
  void LoadPage(int page, bool force);
  // Re-reads the database when the stock skins changed or a reload is pending, then page 1.
  virtual void Reload();
  // The index of the first page item that is the current skin, or -1.
  [[nodiscard]] int CurrentIndex() const;
  [[nodiscard]] int PageCount() const;
  // The identity of the skin at place k of the list, counted from 1; -1 outside it.
  [[nodiscard]] virtual int SkinIdAt(int k) const;
  [[nodiscard]] SkinEntry GetItem(int index) const;
  [[nodiscard]] SkinEntry GetCurrentSkin() const { return current_; }
  [[nodiscard]] int current_page() const { return current_page_; }
  // A plain colour as the current skin (an entry of no row).
  void SetColor(const QColor& color);
  // The preset colours of the picker; the first is the built-in look.
  [[nodiscard]] const std::vector<QColor>& DefaultColors() const { return default_colors_; }

  // Whether the stock skins changed since last taken; cleared when `clear`. Starts set, so the
  // first Reload reads everything. Any thread.
  bool TakeSkinsUpdated(bool clear);
  // Brings the stock skins up to the set at `base_url` (https), once per process, starting
  // `delay_ms` from now.
  void StartSkinSync(const std::string& base_url, int delay_ms = 0);
  [[nodiscard]] AsyncSkinLoader& loader() { return *loader_; }

  [[nodiscard]] VeinDatabase& veins() { return veins_; }
  // Refills the stock map from the database (raw pictures when `raw`); answers its size.
  int LoadAllVeins(bool raw);

 protected:
  // The skin's identity: the stock id here, the row id in UserSkinManager.
  [[nodiscard]] virtual int IdentityOf(const SkinEntry& entry) const;
  // The rows of `ids` (their identities) as entries by identity.
  [[nodiscard]] virtual std::map<int, SkinEntry> ReadPageRows(const std::vector<int32_t>& ids);
  [[nodiscard]] virtual int SkinCount() const { return static_cast<int>(stock_.size()); }
  virtual void RebuildList();

  std::vector<int> list_;  // the order shown: stock positions here, row ids in UserSkinManager

 private:
  void StartTransition();
  void OnTransitionStep(int step);
  void OnTransitionEnd();
  [[nodiscard]] std::vector<int32_t> IdsOfPage(int page) const;

  VeinDatabase veins_;
  std::map<int32_t, SkinRecord> stock_;
  int current_page_ = 0;
  std::vector<std::optional<SkinEntry>> items_;  // a slot may be empty
  std::variant<QColor, QImage> current_value_;
  std::variant<QColor, QImage> preview_value_;
  QColor current_color_;
  SkinEntry pending_;
  SkinEntry current_;
  std::vector<QColor> default_colors_;
  std::unique_ptr<QWidget> timer_host_;  // never shown: owns the animator and the retry
  QPointer<ctrls::Animator> animator_;
  std::unique_ptr<AsyncSkinLoader> loader_;  // made last: it reads the database at once
};

}  // namespace skin
