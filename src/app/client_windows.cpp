// The small windows that the Client's menus open.
#include "app/about_wnd.h"
#include "app/client.h"
#include "app/note_pad_window.h"
#include "base/service_settings.h"
#include "social/feed_session.h"
#include "skin/bind/skin_items.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace jwtalk {

void Client::ShowAbout() {
  if (about_window_ != nullptr) {
    return;  // one at a time; an open one is not brought forward
  }
  QWidget* owner = main_window_ ? main_window_->Widget() : nullptr;
  auto* window = new AboutWnd(owner);  // deletes itself when closed
  about_window_ = window;
  window->show();
}

void Client::ShowNotificationCenter() {
  if (FeedSession* session = feed_session_ ? feed_session_->Session() : nullptr) {
    session->CreateNotificationWnd();
  }
}

void Client::ShowNotePad() {
  if (note_pad_window_ != nullptr) {
    return;
  }
  auto* window = new NotePadWindow;  // deletes itself when closed
  note_pad_window_ = window;
  QRect place(0, 0, 560, 440);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    place.moveCenter(screen->availableGeometry().center());
  }
  window->setGeometry(place);
  skin::SetSkin<ctrls::AnimateNcWindow>(window, "notepad_window");
  window->show();
  window->Navigate(
      MakeTicketRedirectUrl(jwbase::GetServiceSettings().gadget_host + "/notepad/notepad.html"));
}

void Client::StartScreenClip() {
  if (screen_clip_ || !parts_.screen_clip) {
    return;
  }
  screen_clip_ = parts_.screen_clip(*this, [this] {
    // The tool's own close: it goes once its callback has returned.
    QTimer::singleShot(0, &timer_owner_, [this] { OnScreenClipClosed(); });
  });
  if (screen_clip_) {
    screen_clip_->Open();
  }
}

void Client::OnScreenClipClosed() {
  if (!screen_clip_) {
    return;
  }
  const QImage image = screen_clip_->Image();
  screen_clip_.reset();
  SignalClipImage(image);
  SignalClipImage.disconnect_all();
}

}  // namespace jwtalk
