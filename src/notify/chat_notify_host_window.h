#pragma once

#include "notify/notify_host_window.h"

#include <functional>

namespace jwtalk {

// The toast of incoming chat messages: the notification toast on the session's chat queue,
// with its own skin and place and a longer wait on its last page. A click on a message opens
// the conversation and takes that record off the toast. UI thread.
class ChatNotifyHostWindow : public NotifyHostWindow {
 public:
  ChatNotifyHostWindow(NotifySession& session, std::function<void()> on_closed);

  // The chat control on view was clicked (the conversation is open by now).
  void OnChatDone();

 protected:
  void OnCtrlShown(QWidget* ctrl) override;
};

}  // namespace jwtalk
