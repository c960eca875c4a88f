#pragma once

#include "ctrls/nc_window.h"
#include "notify/notify_panel.h"
#include "social/feed_session_host.h"

#include <QSize>

class QCloseEvent;

namespace ctrls {
class AsyncImageCtrl;
}

namespace jwtalk {

// The small pop-up at the corner of the work area that announces one new notification: the
// sender's picture, the title and the time; a click on the text opens the notification's object
// and hides the pop-up. After 30 seconds, or when the user closes it, it runs
// NotificationPopup::WhenClose, after which its owner releases it. Stays above other windows,
// never takes the focus. UI thread.
class NotificationPopWnd final : public ctrls::NcWindow, public NotificationPopup {
 public:
  static constexpr QSize kStdSize{235, 65};
  static constexpr int kMaxHeight = 130;  // a long title grows the pop-up up to this
  static constexpr int kTitleUnits = 50;
  static constexpr int kLifetimeMs = 30000;

  explicit NotificationPopWnd(const NotificationItem& item);
  ~NotificationPopWnd() override;
  NotificationPopWnd(const NotificationPopWnd&) = delete;
  NotificationPopWnd& operator=(const NotificationPopWnd&) = delete;

  // Opens the pop-up at its place without activating it.
  void Open();
  void OnClick();
  // Closes the pop-up and runs WhenClose, once.
  void Close();

  [[nodiscard]] QSize sizeHint() const override { return kStdSize; }
  [[nodiscard]] const NotificationItem& item() const { return item_; }
  [[nodiscard]] NotifyRichText& text() { return text_; }
  [[nodiscard]] ctrls::AsyncImageCtrl& head() const { return *head_; }
  [[nodiscard]] const std::string& qtf() const { return qtf_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  NotificationItem item_;
  ctrls::AsyncImageCtrl* head_;  // a child
  NotifyRichText text_{this};
  std::string qtf_;
  bool closed_ = false;
};

}  // namespace jwtalk
