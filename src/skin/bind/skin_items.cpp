#include "skin/bind/skin_items.h"

#include "ctrls/skin_binder.h"
#include "skin/skin_loading.h"

#include <QObject>

#include <set>
#include <vector>

namespace skin {
namespace {

// Controls whose destruction the registry already watches.
std::set<const void*>& Watched() {
  static std::set<const void*> watched;
  return watched;
}

void ErasePart(const void* part) { EraseSkinItems(part); }

// A part is recorded by address only, so the registry must hear of its destruction from the
// control library; bindings made before InstallSkinBindings ran would outlive their parts.
void RecordPart(const void* part, SkinItem record) {
  ctrls::InstallPartDestroyedHook(ErasePart);
  InsertSkinItem(part, std::move(record));
}

// Items are applied from a snapshot of the records to apply, so an application that binds or
// destroys something cannot upset the walk; a record whose control died meanwhile is skipped.
template <class Select>
void Reapply(Select&& select) {
  std::vector<std::pair<const void*, const SkinItem*>> chosen;
  for (const auto& [address, record] : GetSkinItemMap()) {
    if (select(record)) chosen.emplace_back(address, &record);
  }
  for (const auto& [address, record] : chosen) {
    bool alive = false;
    auto [first, last] = GetSkinItemMap().equal_range(address);
    for (auto it = first; it != last; ++it) alive |= &it->second == record;
    if (alive) record->item->Apply(record->key);
  }
}

class Binder final : public ctrls::SkinBinder {
 public:
  void BindWindow(QWidget& window, const std::string& name) override {
    SetSkin<ctrls::NcWindow>(&window, name);
    SetSkin<ctrls::AnimateNcWindow>(&window, name);
  }
  void BindProgress(QWidget& progress, const std::string& name) override {
    ApplySkin<ctrls::ProgressCtrl>(&progress, name);
  }
  void BindOption(QWidget& option, const std::string& name) override {
    ApplySkin<ctrls::Option>(&option, name);
  }
  // An animated button is a button: it takes the button members and looks of its key.
  void ApplyButton(ctrls::Button& button, const std::string& name) override {
    ApplySkin<ctrls::Button>(&button, name);
  }
};

}  // namespace

SkinItemMap& GetSkinItemMap() {
  static SkinItemMap map;
  return map;
}

void InsertSkinItem(const void* address, SkinItem item) {
  QWidget* control = item.control.data();
  GetSkinItemMap().emplace(address, std::move(item));
  if (control != nullptr && Watched().insert(control).second) {
    QObject::connect(control, &QObject::destroyed, [control] {
      Watched().erase(control);
      EraseSkinItems(control);
    });
  }
}

void EraseSkinItems(const void* address) { GetSkinItemMap().erase(address); }

void SetSkinOperateMenu(ctrls::NcCtrlBase& nc, const std::string& key) {
  SkinItem record(nullptr, std::make_unique<SkinItem::ACtrl<ctrls::NcCtrlBase>>(&nc), key);
  record.item->Apply(key);
  RecordPart(&nc, std::move(record));
}

void SetSkinActiveFrame(ctrls::ActiveFrame& frame, const std::string& key) {
  SkinItem record(nullptr, std::make_unique<SkinItem::ACtrl<ctrls::ActiveFrame>>(&frame), key);
  record.item->Apply(key);
  // The frame is a CtrlFrame: the registry hears of its destruction by address.
  RecordPart(static_cast<const ctrls::CtrlFrame*>(&frame), std::move(record));
}

std::string GetSkinItemKey(const QWidget* control) {
  auto it = GetSkinItemMap().find(control);
  return it != GetSkinItemMap().end() ? it->second.key : std::string();
}

void ReapplySkinItems() {
  Reapply([](const SkinItem&) { return true; });
}
void ReapplyColorizableSkinItems() {
  Reapply([](const SkinItem& r) { return !IsNoColorizeItem(r.key); });
}
void ReapplyAnimateColorizeSkinItems() {
  Reapply([](const SkinItem& r) { return IsAnimateColorizeItem(r.key); });
}

void InstallSkinBindings() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  WhenReapplySkinItems().push_back(ReapplySkinItems);
  WhenReapplyColorizableSkinItems().push_back(ReapplyColorizableSkinItems);
  WhenReapplyAnimateColorizeSkinItems().push_back(ReapplyAnimateColorizeSkinItems);
  ctrls::InstallPartDestroyedHook(ErasePart);
  static Binder binder;
  ctrls::InstallSkinBinder(&binder);
}

}  // namespace skin
