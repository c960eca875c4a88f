/*
 * Holds the stock skins in a map by id, shows them in pages, and moves from one current skin to
 * the next. LoadAllVeins fills the map and RebuildList derives the sorted positions from it;
 * LoadPage then turns a page number into ids and reads the rows for them, so the map must be
 * filled before a page can show anything. An animated change runs from ChangeSkin through
 * StartTransition and the animator's steps to SetCurrentSkin. The virtual methods let a subclass
 * page through other rows with the same code.
 */
#include "skin/palette/skin_manager.h"

#include "ctrls/animator.h"
#include "skin/palette/async_skin_loader.h"
#include "skin/palette/skin_database.h"
#include "skin/palette/skin_transition.h"
#include "ui/time_callback.h"

#include <QWidget>

#include <algorithm>

namespace skin {
namespace {

constexpr int kTransitionPeriodMs = 40;
constexpr int kTransitionSteps = 4;
constexpr int kTransitionRetryMs = 100;

bool HasPicture(const SkinEntry& entry) {
  return entry.record.picture.width() > 0 && entry.record.picture.height() > 0;
}

// The alternative held tells later code which kind of skin it is: a QImage only when the picture
// has a real size, otherwise the colour.
std::variant<QColor, QImage> ValueOf(const SkinEntry& entry) {
  if (HasPicture(entry)) {
    return entry.record.picture;
  }
  return entry.record.base_color;
}

}  // namespace

SkinManager::SkinManager(std::string app_data, std::string key)
    : veins_(std::move(app_data), std::move(key)),
      default_colors_{{8, 149, 216}, {230, 0, 114}, {135, 182, 44}, {119, 0, 179},  {17, 98, 207},
                      {194, 0, 0},   {255, 170, 0}, {30, 137, 42},  {107, 107, 107}},
      timer_host_(std::make_unique<QWidget>()) {
  auto* animator = new ctrls::Animator(timer_host_.get());
  animator->SetParams(kTransitionPeriodMs, kTransitionSteps);
  // The one animator is started again for each change, so it has to survive the end of a run.
  animator->SetAutoDelete(false);
  animator->WhenStep = [this](QWidget*, int step, int) { OnTransitionStep(step); };
  animator->WhenFinish = [this] { OnTransitionEnd(); };
  animator_ = animator;
  loader_ = std::make_unique<AsyncSkinLoader>(veins_);
}

// The loader waits for its worker; the host's destruction takes the animator and the retry.
SkinManager::~SkinManager() = default;

void SkinManager::SetCurrentSkin(const SkinEntry& entry) {
  if (animator_) {
    animator_->Stop(false);
  }
  // The entry, its colour and its value are set together before a signal goes out: slots then read
  // the new skin, and the next transition starts from it.
  current_ = entry;
  current_color_ = entry.record.base_color;
  current_value_ = ValueOf(entry);
  if (HasPicture(entry)) {
    CurrentImageChanged.emit(IdentityOf(entry));
  } else {
    CurrentColorChanged.emit(entry.record.base_color);
  }
}

void SkinManager::ChangeSkin(const SkinEntry& entry) {
  // The steps read pending_ afresh, so a target replaced during a run already shows in that run's
  // remaining frames.
  pending_ = entry;
  StartTransition();
}

void SkinManager::StartTransition() {
  // Drops a retry still waiting, so that repeated calls leave at most one.
  ui::KillTimeCallback(timer_host_.get());
  if (!animator_) {
    return;
  }
  // A step from 0 up to steps - 1 means a run is under way; this call then repeats every 100 ms
  // until the run is over.
  if (animator_->step() >= 0 && animator_->step() < animator_->steps()) {
    ui::SetTimeCallback(timer_host_.get(), kTransitionRetryMs, [this] { StartTransition(); });
    return;
  }
  animator_->Start();
}

void SkinManager::OnTransitionStep(int step) {
  if (step >= kTransitionSteps) {
    return;
  }
  // Steps 0 to 3 give 20, 40, 60 and 80 percent. No frame is sent for 100; the end of the run
  // makes the target current instead.
  const int percent = (step + 1) * 100 / (kTransitionSteps + 1);
  const QColor color = MixColor(current_color_, pending_.record.base_color, percent);
  // A null image tells MixSkinPictures to use the plain colour for the old side.
  const QImage* old_picture = std::get_if<QImage>(&current_value_);
  const QImage picture =
      MixSkinPictures(old_picture != nullptr ? *old_picture : QImage(), current_color_,
                      pending_.record.picture, pending_.record.base_color, percent);
  TransitionFrame.emit(picture, color);
}

void SkinManager::OnTransitionEnd() { SetCurrentSkin(pending_); }

void SkinManager::PreviewSkin(const SkinEntry& entry) {
  auto value = ValueOf(entry);
  // Compares the picture or colour itself, not the identity, so two entries that look the same
  // count as one preview.
  if (value == preview_value_) {
    return;
  }
  preview_value_ = std::move(value);
  current_color_ = entry.record.base_color;
  if (HasPicture(entry)) {
    PreviewImageChanged.emit(IdentityOf(entry));
  } else {
    PreviewColorChanged.emit(entry.record.base_color);
  }
}

SkinEntry SkinManager::FindSkin(int id) const {
  for (const auto& item : items_) {
    if (item && IdentityOf(*item) == id) {
      return *item;
    }
  }
  return IdentityOf(current_) == id ? current_ : SkinEntry();
}

// Rounds up: 15 skins give (15 + 13) / 14 = 2 pages, and no skins give 0.
int SkinManager::PageCount() const { return (SkinCount() + kPageSize - 1) / kPageSize; }

int SkinManager::SkinIdAt(int k) const {
  if (k < 1 || k > static_cast<int>(list_.size())) {
    return -1;
  }
  const int position = list_[k - 1];
  for (const auto& [id, record] : stock_) {
    if (record.position == position) {
      return id;
    }
  }
  return -1;
}

std::vector<int32_t> SkinManager::IdsOfPage(int page) const {
  std::vector<int32_t> ids;
  for (int i = 0; i < kPageSize; ++i) {
    // Page 2 asks for places 15 to 28. Places beyond the list give -1, so the result has kPageSize
    // entries even on a short last page.
    ids.push_back(SkinIdAt((page - 1) * kPageSize + i + 1));
  }
  return ids;
}

void SkinManager::LoadPage(int page, bool force) {
  int p = std::max(page, 1);
  // The upper limit is applied last, so with no skins p becomes 0; its places run from -13 to 0,
  // which all give -1 and leave the page empty.
  p = std::min(p, PageCount());
  if (p == current_page_ && !force) {
    return;
  }
  for (auto& item : items_) {
    item.reset();
  }
  if (items_.size() < static_cast<size_t>(kPageSize)) {
    items_.resize(kPageSize);
  }
  const std::vector<int32_t> ids = IdsOfPage(p);
  const int current_id = IdentityOf(current_);
  std::vector<int32_t> wanted;
  for (const int32_t id : ids) {
    // The current skin is left out of the read because its copy in memory fills the slot below.
    if (id != current_id) {
      wanted.push_back(id);
    }
  }
  // A failed read leaves only the current skin on the page.
  std::map<int, SkinEntry> rows = ReadPageRows(wanted);
  for (size_t j = 0; j < ids.size(); ++j) {
    // A plain-colour current skin has identity 0 and must not take a slot, hence the test for a
    // positive id.
    if (ids[j] == current_id && ids[j] > 0) {
      items_[j] = current_;
    } else if (auto row = rows.find(ids[j]); row != rows.end()) {
      items_[j] = row->second;
    }
  }
  current_page_ = p;
  PageLoaded.emit();
}

std::map<int, SkinEntry> SkinManager::ReadPageRows(const std::vector<int32_t>& ids) {
  std::map<int32_t, SkinRecord> records;
  veins_.LoadVeins(records, "id, name, basecolor, huecolor, img, thumbnail, pos",
                   IdInCondition(ids), false);
  std::map<int, SkinEntry> rows;
  for (auto& [id, record] : records) {
    SkinEntry entry;
    entry.record = std::move(record);
    rows.emplace(id, std::move(entry));
  }
  return rows;
}

void SkinManager::Reload() {
  // Taking the flag also clears it, so a second Reload without news only returns to page 1, and
  // does nothing when that page is already loaded.
  if (TakeSkinsUpdated(true)) {
    LoadAllVeins(false);
    LoadPage(1, true);
  } else {
    LoadPage(1, false);
  }
}

// Without `raw` the img column is left out, so the map's records carry thumbnails but no full
// pictures; ReadPageRows fetches those for one page at a time. The list is rebuilt after each
// refill because SkinIdAt looks its positions up in the map.
int SkinManager::LoadAllVeins(bool raw) {
  stock_.clear();
  veins_.LoadVeins(stock_,
                   raw ? "id, name, basecolor, huecolor, img, thumbnail, pos"
                       : "id, name, basecolor, huecolor, thumbnail, pos",
                   std::string(), raw);
  RebuildList();
  return static_cast<int>(stock_.size());
}

void SkinManager::RebuildList() {
  list_.clear();
  for (const auto& [id, record] : stock_) {
    list_.push_back(record.position);
  }
  std::stable_sort(list_.begin(), list_.end());
}

int SkinManager::CurrentIndex() const {
  const int current_id = IdentityOf(current_);
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i] && IdentityOf(*items_[i]) == current_id) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

SkinEntry SkinManager::GetItem(int index) const {
  if (index < 0 || index >= static_cast<int>(items_.size()) || !items_[index]) {
    return SkinEntry();
  }
  return *items_[index];
}

void SkinManager::SetColor(const QColor& color) {
  SkinEntry entry;
  entry.record.base_color = color;
  SetCurrentSkin(entry);
}

bool SkinManager::TakeSkinsUpdated(bool clear) { return loader_->TakeUpdated(clear); }

void SkinManager::StartSkinSync(const std::string& base_url, int delay_ms) {
  loader_->Start(base_url, delay_ms);
}

// Paging, lookup and the image signals compare skins by this number, so an override has to agree
// with the keys of ReadPageRows and the ids of SkinIdAt.
int SkinManager::IdentityOf(const SkinEntry& entry) const { return entry.record.stock_id; }

}  // namespace skin
