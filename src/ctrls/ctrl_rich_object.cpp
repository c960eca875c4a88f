/*
 * Carries a live widget inside rich text as an object that follows the text's layout. The widget
 * is held by a guarded pointer, so each operation checks whether it still exists and does nothing,
 * or reports an empty size, once it is gone.
 */
#include "ctrls/ctrl_rich_object.h"

#include <mutex>

namespace jwtalk {

namespace {

constexpr char kTypeName[] = "ctrl_inset";

}  // namespace

WithCtrlType::WithCtrlType(const ui::RichObjectData& data, QWidget* ctrl)
    : RichObject(data), ctrl_(ctrl) {}

// An object dropped without its view releasing it (a text never shown) still frees its control.
WithCtrlType::~WithCtrlType() { ReleaseCtrl(); }

void WithCtrlType::SyncCtrl(const QRect& rect) {
  if (ctrl_) {
    ctrl_->setGeometry(rect);
  }
}

QSize WithCtrlType::GetCtrlSize() const { return ctrl_ ? ctrl_->sizeHint() : QSize(0, 0); }

void WithCtrlType::ReleaseCtrl() {
  if (ctrl_) {
    ctrl_->setParent(nullptr);
    // Deleting the widget clears the guarded pointer, so a release by the view followed by the
    // destructor's does not delete twice.
    delete ctrl_.data();
  }
}

void WithCtrlType::AttachCtrl(QWidget* parent) {
  if (!ctrl_ || ctrl_->parentWidget() == parent) {
    return;
  }
  ctrl_->setParent(parent);
  // Qt hides a widget when its parent changes, so it must be shown again.
  ctrl_->show();
  ctrl_->update();
}

void RegisterWithCtrlType() {
  static std::once_flag once;
  std::call_once(once, [] {
    ui::RegisterRichObjectType(kTypeName, [](const ui::RichObjectData& data) {
      return std::make_shared<WithCtrlType>(data, nullptr);
    });
  });
}

std::shared_ptr<ui::RichObject> MakeCtrlRichObject(std::unique_ptr<QWidget> ctrl) {
  ui::RichObjectData data;
  data.type = kTypeName;
  data.zoom = ui::kZoomOneToOne;
  // The control must not be null, as its size is read before ownership passes to the object.
  data.size = ctrl->size();
  return std::make_shared<WithCtrlType>(data, ctrl.release());
}

}  // namespace jwtalk
