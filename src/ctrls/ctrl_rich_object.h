#pragma once

#include "ui/rich_object.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace jwtalk {

// The object of a live control in rich text ("ctrl_inset"): the view that shows the text makes
// the control its child when the text is set, places it over the object at every layout and
// scroll, and deletes it when the text is cleared or replaced. The object sizes itself from the
// control's sizeHint (the controls' standard size) and is not written as text. A control that
// was destroyed on its own leaves the object inert, reporting no size. UI thread.
class WithCtrlType : public ui::RichObject {
 public:
  WithCtrlType(const ui::RichObjectData& data, QWidget* ctrl);
  ~WithCtrlType() override;

  [[nodiscard]] QByteArray Write() const override { return {}; }

  void SyncCtrl(const QRect& rect) override;
  [[nodiscard]] QSize GetCtrlSize() const override;
  void ReleaseCtrl() override;
  void AttachCtrl(QWidget* parent) override;

  [[nodiscard]] QWidget* ctrl() const { return ctrl_.data(); }

 private:
  QPointer<QWidget> ctrl_;
};

// Registers "ctrl_inset" (text of that type reads as an object without a control). Start-up
// calls it once before any text is read; later calls do nothing.
void RegisterWithCtrlType();

// An object that carries `ctrl` into rich text; the text owns the control from now on.
[[nodiscard]] std::shared_ptr<ui::RichObject> MakeCtrlRichObject(std::unique_ptr<QWidget> ctrl);

}  // namespace jwtalk
