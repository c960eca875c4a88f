#pragma once

#include "ctrls/color_slider.h"
#include "ctrls/tabs_ctrl.h"
#include "net/sigslot.h"
#include "skin/palette/color_panels.h"

#include <QMetaObject>
#include <QWidget>

#include <memory>

namespace ctrls {
class AnimatePicButton;
}

namespace skin {

class UserSkinManager;

// The skin picker: a small panel that pops out inside its owner (the main panel) with a page
// of the account's skins and a page of colours. It holds no skin state: every choice goes to
// the manager, and the pages follow the manager's announcements. It collapses when the focus
// leaves it, on a press into its top 24 pixels and on its retract button. UI thread.
class PaletteCtrl : public QWidget, public sigslot::has_slots<> {
 public:
  static constexpr int kWidth = 273;
  static constexpr int kHeight = 166;
  static constexpr int kRightOffset = 268;  // from the owner's right edge
  static constexpr int kTop = 41;

  PaletteCtrl(UserSkinManager& manager, QWidget& owner);
  ~PaletteCtrl() override;

  sigslot::signal0<> SignalRetracted;
  sigslot::signal1<bool> SignalDialog;  // the picture file dialog opens, then closes

  // Shows the picker with page 1 of the skins and gives it the focus.
  void Open();
  void Collapse();
  void AskDelete(int id);
  void DeleteConfirmed(const QString& value);
  void ClosePrompts();

  [[nodiscard]] bool is_open() const { return !geometry().isEmpty(); }
  [[nodiscard]] ImageSkinPanel& skins_page() { return skins_; }
  [[nodiscard]] DefColorsPanel& colors_page() { return colors_; }
  [[nodiscard]] ctrls::TabsCtrl& tabs() { return tabs_; }
  [[nodiscard]] ctrls::PromptCtrl& delete_prompt() { return delete_prompt_; }
  [[nodiscard]] ctrls::PromptCtrl& last_skin_prompt() { return last_skin_prompt_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  // Keeps both pages the size of the tab control's page area.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void OnFocusChanged(QWidget* now);
  void ShowPrompt(ctrls::PromptCtrl& prompt, const QString& value);
  void DressPrompt(ctrls::PromptCtrl& prompt, const QString& text);

  UserSkinManager& manager_;
  ctrls::TabsCtrl tabs_;  // before the pages, which live in its page area
  ImageSkinPanel skins_;
  DefColorsPanel colors_;
  std::unique_ptr<ctrls::AnimatePicButton> retract_;
  ctrls::PromptCtrl delete_prompt_;
  ctrls::PromptCtrl last_skin_prompt_;
  ctrls::Panel overlay_;
  QString delete_value_;
  bool dialog_open_ = false;
  QMetaObject::Connection focus_watch_;
};

}  // namespace skin
