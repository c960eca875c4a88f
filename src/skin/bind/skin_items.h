#pragma once

#include "skin/bind/ctrl_appliers.h"
#include "skin/skin_loading.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <string>

namespace skin {

// One binding of an object to a skin key. The record owns its item: a copy clones it.
struct SkinItem {
  // Applies a key to the bound object without knowing its type.
  class ACtrlBase {
   public:
    virtual ~ACtrlBase() = default;
    [[nodiscard]] virtual std::unique_ptr<ACtrlBase> Clone() const = 0;
    virtual bool Apply(const std::string& key) = 0;
  };
  // The item of objects of type T; it does not own the object.
  template <class T>
  class ACtrl final : public ACtrlBase {
   public:
    explicit ACtrl(T* object) : object_(object) {}
    [[nodiscard]] std::unique_ptr<ACtrlBase> Clone() const override {
      return std::make_unique<ACtrl>(object_);
    }
    bool Apply(const std::string& key) override {
      if constexpr (std::is_same_v<T, ctrls::ActiveFrame>) {
        return ApplyActiveFrame(jwbase::GetDataLoader(), key, *object_);
      } else {
        return skin::Apply(jwbase::GetDataLoader(), key, *object_);
      }
    }

   private:
    T* object_;
  };

  SkinItem(QWidget* control, std::unique_ptr<ACtrlBase> item, std::string key)
      : control(control), item(std::move(item)), key(std::move(key)) {}
  SkinItem(const SkinItem& other)
      : control(other.control), item(other.item->Clone()), key(other.key) {}
  SkinItem& operator=(const SkinItem& other) {
    if (this != &other) *this = SkinItem(other);
    return *this;
  }
  SkinItem(SkinItem&&) = default;
  SkinItem& operator=(SkinItem&&) = default;

  QPointer<QWidget> control;  // null when the bound object is a frame or a non-client part
  std::unique_ptr<ACtrlBase> item;
  std::string key;  // empty: the default node of the item's type
};

// Every binding of the process, by the address of the bound object (the control, the frame or
// the non-client part); the records of one address in the order they were bound. UI thread.
using SkinItemMap = std::multimap<const void*, SkinItem>;
[[nodiscard]] SkinItemMap& GetSkinItemMap();

// Records a binding under `address` and forgets it when the object dies.
void InsertSkinItem(const void* address, SkinItem item);
// Forgets every binding of the object at `address`.
void EraseSkinItems(const void* address);

// Binds a control of type T to `key`: applies the key now and again after every skin load.
// A control of another type is left alone. A key marked "nocolorize-item" is applied once and
// not recorded, so the control keeps its earlier binding.
template <class T>
void ApplySkin(QWidget* control, const std::string& key) {
  T* typed = dynamic_cast<T*>(control);
  if (typed == nullptr) return;
  SkinItem record(control, std::make_unique<SkinItem::ACtrl<T>>(typed), key);
  record.item->Apply(key);
  if (IsNoColorizeItem(key)) return;
  EraseSkinItems(control);
  InsertSkinItem(control, std::move(record));
}

// Binds a frame window (ctrls::NcWindow or ctrls::AnimateNcWindow): its members and caption
// buttons first, then its non-client frame style, both at `key`; earlier bindings go.
template <class W>
void SetSkin(QWidget* window, const std::string& key) {
  W* typed = dynamic_cast<W*>(window);
  if (typed == nullptr) return;
  EraseSkinItems(window);
  SkinItem own(window, std::make_unique<SkinItem::ACtrl<W>>(typed), key);
  own.item->Apply(key);
  InsertSkinItem(window, std::move(own));
  ctrls::NcCtrlBase* nc = typed;
  SkinItem frame(window, std::make_unique<SkinItem::ACtrl<ctrls::NcCtrlBase>>(nc), key);
  frame.item->Apply(key);
  InsertSkinItem(window, std::move(frame));
}

// Binds the non-client part of a menu window, or an active frame, beside their earlier
// bindings. They are forgotten when the part is destroyed.
void SetSkinOperateMenu(ctrls::NcCtrlBase& nc, const std::string& key);
void SetSkinActiveFrame(ctrls::ActiveFrame& frame, const std::string& key);

// The key of the control's first binding, or "".
[[nodiscard]] std::string GetSkinItemKey(const QWidget* control);

// Apply the recorded bindings again: all, those following the colour, those following its
// animation steps.
void ReapplySkinItems();
void ReapplyColorizableSkinItems();
void ReapplyAnimateColorizeSkinItems();

// Subscribes the passes to the skin's re-apply lists, the registry to the control library's
// destruction notices, and installs the control library's binder. Once, at start-up, before
// any window is built.
void InstallSkinBindings();

}  // namespace skin
