#pragma once

#include "ctrls/button.h"
#include "ctrls/color_slider.h"
#include "ctrls/mixins.h"
#include "ctrls/user_image.h"
#include "mainwnd/count_button.h"
#include "mainwnd/signature_display.h"
#include "mainwnd/signature_display_panel.h"
#include "mainwnd/signature_panel.h"
#include "net/sigslot.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>

namespace jwbase {
class AsyncHttpRequest;
}  // namespace jwbase

namespace kerv {
class FBRestApi;
}  // namespace kerv

namespace jwtalk {

class MainWndClient;

// The signed-in user at the top of the main panel: the own head picture (downloaded from the
// social profile, the placeholder until then) with its click area to the profile page, the
// notification button that turns red while the service counts unseen notifications (asked at
// once and every two minutes), and the button to the service's home page. It also builds the
// own status line under the name, which a click turns into the status editor below the title
// band (the owner makes room for it while it is open, and an accepted text goes to the Client
// as the new status), and the friends and messages buttons to the service's web site, which it
// does not place. UI thread.
class MainPanelSelf : public QObject, public sigslot::has_slots<> {
 public:
  static constexpr int kHeadSide = 40;
  static constexpr int kCountIntervalMs = 120000;
  static constexpr int kStatusEditorHeight = 84;

  MainPanelSelf(MainWndClient& client, QWidget& panel);
  ~MainPanelSelf() override;

  // Places the controls for the panel's width; the status editor, while open, at `editor_top`.
  void Layout(int width, int editor_top);
  // The own status as typed and as rich text; empty shows the prompt.
  void SetOwnStatus(const std::string& plain, const std::string& rich);
  void OpenStatusEditor();
  [[nodiscard]] bool status_editor_open() const { return status_editor_.isVisible(); }
  // The status editor opened or closed: the owner lays its parts out again.
  std::function<void()> WhenStatusEditorToggled;
  // The placeholder now, then the own picture from the social profile's address.
  void LoadSelfHead();
  void OnSelfHeadLoaded(int status, const std::string& body);
  // The service's unseen-notification count: red while it grew since the last look.
  void OnNotificationCount(int count);
  void OpenNotificationCenter();
  // The own name from the social profile; empty before the profile is loaded.
  [[nodiscard]] static std::string SocialName();

  [[nodiscard]] UserImageCtrl& head() { return head_; }
  [[nodiscard]] ctrls::ClickTrackingCtrl<QWidget>& head_overlay() { return overlay_; }
  [[nodiscard]] ctrls::Button& home_button() { return home_; }
  [[nodiscard]] CountButton& notify_button() { return notify_; }
  [[nodiscard]] CountButton& friends_button() { return friends_; }
  [[nodiscard]] CountButton& messages_button() { return messages_; }
  [[nodiscard]] SignatureDisplayPanel& signature_display() { return signature_; }
  [[nodiscard]] SignatureDisplay& status_view() { return *status_; }
  [[nodiscard]] SignaturePanel& status_editor() { return status_editor_; }
  [[nodiscard]] const std::string& head_url() const { return head_url_; }
  [[nodiscard]] bool head_pending() const { return head_request_ != nullptr; }

 private:
  [[nodiscard]] static QImage Placeholder();
  // The own user id (decimal, positive) of the social profile; empty before it is loaded.
  [[nodiscard]] static std::string OwnUid();
  void RequestNotificationCount();
  void CloseStatusEditor();
  void AcceptStatus(const std::string& text);

  MainWndClient& client_;
  UserImageCtrl head_;
  ctrls::ClickTrackingCtrl<QWidget> overlay_;
  ctrls::Button home_;
  CountButton notify_{"main_notify_btn", "main_notify_red_btn"};
  CountButton friends_{"main_friend_btn", "main_friend_red_btn"};
  CountButton messages_{"main_msg_btn", "main_msg_red_btn"};
  ctrls::MouseEvent2Parent<SignatureDisplayPanel> signature_;
  SignatureDisplay* status_;  // owned by signature_
  SignaturePanel status_editor_;
  std::string own_status_;
  std::unique_ptr<kerv::FBRestApi> rest_;
  std::unique_ptr<jwbase::AsyncHttpRequest> head_request_;
  std::string head_url_;
};

}  // namespace jwtalk
