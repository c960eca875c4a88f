#pragma once

#include "ctrls/list_view.h"
#include "ctrls/nc_window.h"
#include "notify/notify_panel.h"
#include "social/feed_session_host.h"

#include <QLabel>
#include <QSize>

#include <string>

class QCloseEvent;

namespace jwtalk {

class FqlRequest;

// The notification centre: a framed window near the corner of the work area that asks once
// for the user's notifications and lists them under a row for each day, newest first as the
// service answers; later notifications come from the realtime poll. It opens when the answer is
// there; the first centre of the process closes itself 15 seconds later. Closing it runs
// NotificationWindow::WhenClose, after which its owner releases it. Never takes the focus. UI
// thread.
class NotificationWnd final : public ctrls::NcWindow, public NotificationWindow {
 public:
  static constexpr QSize kStdSize{324, 450};
  static constexpr int kAutoCloseMs = 15000;

  NotificationWnd();
  ~NotificationWnd() override;
  NotificationWnd(const NotificationWnd&) = delete;
  NotificationWnd& operator=(const NotificationWnd&) = delete;

  // NotificationWindow: asks for the notifications; nothing while no interface language is set.
  void Query() override;
  // Appends a row; the first one replaces the placeholder.
  void AddNotification(const NotificationItem& item) override;

  // The answer to the query: status 200 and a body, or a failed request.
  void OnQueryResult(int status, const std::string& body);
  void OnPanelClick(const std::string& object_id, const std::string& link);
  // Closes the window and runs WhenClose, once.
  void Close();

  [[nodiscard]] QSize sizeHint() const override { return kStdSize; }
  [[nodiscard]] ctrls::ListView& list() { return list_; }
  [[nodiscard]] bool IsPlaceholderShown() const { return placeholder_shown_; }
  [[nodiscard]] bool IsQuerying() const { return request_ != nullptr; }
  [[nodiscard]] bool IsAutoCloseArmed() const;
  // The process's first centre closes itself; a test starts the process over.
  static void ResetFirstRunForTesting();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void OpenWindow();

  ctrls::ListView list_{this};
  QLabel header_icon_{this};
  QLabel header_{this};
  NotifyPanel placeholder_;  // in the list until the first row comes
  bool placeholder_shown_ = true;
  FqlRequest* request_ = nullptr;  // the running query; it frees itself
  bool closed_ = false;
};

}  // namespace jwtalk
