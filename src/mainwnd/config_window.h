#pragma once

#include "ctrls/config_ctrls.h"
#include "ctrls/nc_window.h"
#include "ctrls/pic_buttons.h"
#include "ctrls/static_rect.h"
#include "ctrls/text_labels.h"
#include "mainwnd/button_list.h"
#include "net/sigslot.h"

#include <memory>
#include <vector>

namespace jwtalk {

class MainWndClient;

// The settings window: the page buttons on the left, the page shown on the right and OK,
// Cancel and Apply below. Pages are made when first shown and loaded each time they are shown;
// any change makes Apply available, Apply and OK (while Apply is available) store every page
// opened so far. Before log-in only the page it was opened on and the network page can be
// chosen. Every close (OK, Cancel, Escape, the close box, the system's close) raises WhenClose,
// whose owner destroys the window once it has returned. Not modal, without owner. UI thread.
class ConfigWindow : public ctrls::AnimateNcWindow, public sigslot::has_slots<> {
 public:
  enum Page { kGeneralPage = 0, kSoundPage = 1, kNetworkPage = 2, kNotifyPage = 3 };

  ConfigWindow(MainWndClient& client, int page);
  ~ConfigWindow() override;

  // Shows, raises and activates the window.
  void Open();
  void ShowPage(int n);
  // Follows the client's connection state: online makes the notification page available.
  void OnPumpState(int state);
  void OnOk();
  void OnCancel();
  void OnApply();
  // Stores and reloads every page made so far, in page order.
  void ApplyAll();

  [[nodiscard]] int current() const { return current_; }
  // The page n, or null while it was never shown.
  [[nodiscard]] ctrls::ConfigContainer* page(int n) const;
  [[nodiscard]] ButtonList& buttons() { return btns_; }
  [[nodiscard]] ctrls::AnimatePicButton& ok() { return ok_; }
  [[nodiscard]] ctrls::AnimatePicButton& cancel() { return cancel_; }
  [[nodiscard]] ctrls::AnimatePicButton& apply() { return apply_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  [[nodiscard]] std::unique_ptr<ctrls::ConfigContainer> MakePage(int n);
  void RaiseClose();

  MainWndClient& client_;
  ctrls::AnimatePicButton ok_;
  ctrls::AnimatePicButton cancel_;
  ctrls::AnimatePicButton apply_;
  ctrls::StaticRect bg_;
  ButtonList btns_;
  QWidget main_rect_;  // the page area
  // Declared after the page area, so that the pages go before it.
  std::vector<std::unique_ptr<ctrls::ConfigContainer>> pages_;
  int current_ = -1;
  ctrls::ShadowText title_;
  ctrls::ImageCtrl icon_;
};

}  // namespace jwtalk
