#include "notify/chat_notify_host_window.h"

#include "notify/buddy_chat_message_ctrl.h"
#include "notify/notify_session.h"

namespace jwtalk {

ChatNotifyHostWindow::ChatNotifyHostWindow(NotifySession& session, std::function<void()> on_closed)
    : NotifyHostWindow(session, std::move(on_closed), ToastKind::Chat()) {}

void ChatNotifyHostWindow::OnCtrlShown(QWidget* ctrl) {
  if (auto* chat = dynamic_cast<BuddyChatMessageCtrl*>(ctrl)) {
    chat->WhenAction = [this] { OnChatDone(); };
  }
}

void ChatNotifyHostWindow::OnChatDone() {
  std::vector<NotifyData*>& queue = records();
  if (queue.size() <= 1) {
    Close();  // the session deletes and forgets the record and retires this window
    return;
  }
  const int clicked = current();
  NotifyData* done = queue[static_cast<size_t>(clicked)];
  // The clicked control runs this from its own handler: it goes later, never under its feet.
  ReleaseCurrentCtrl();
  if (clicked == 0) {
    // The second record moves up to page 1 and comes on view as the first goes.
    session().RemoveChatNotify(done);
    return;
  }
  // The record before the clicked one comes on view; its page number stays.
  set_current(clicked - 1);
  session().RemoveChatNotify(done);
  SetCurrent(clicked - 1);
}

}  // namespace jwtalk
