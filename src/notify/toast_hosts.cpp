/*
 * Returns a factory that holds no state of its own: a call makes a new window on the session it is
 * given and moves on_closed into it.
 */
#include "notify/toast_hosts.h"

#include "notify/chat_notify_host_window.h"
#include "notify/notify_host_window.h"

#include <memory>

namespace jwtalk {

NotifySession::HostFactory MakeToastHosts() {
  return [](NotifySession& session, bool chat,
            std::function<void()> on_closed) -> std::unique_ptr<NotifyHost> {
    if (chat) {
      return std::make_unique<ChatNotifyHostWindow>(session, std::move(on_closed));
    }
    return std::make_unique<NotifyHostWindow>(session, std::move(on_closed));
  };
}

}  // namespace jwtalk
