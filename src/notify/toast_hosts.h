#pragma once

#include "notify/notify_session.h"

namespace jwtalk {

// The toast windows of the program's notification session: the chat toast for the chat queue,
// the notification toast for every other record. The Client builds its session with it:
//   NotifySession session(client, MakeToastHosts());
[[nodiscard]] NotifySession::HostFactory MakeToastHosts();

}  // namespace jwtalk
