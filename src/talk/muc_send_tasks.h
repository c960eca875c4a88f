#pragma once

#include "talk/client_task.h"
#include "talk/muc_records.h"

#include <string>

namespace jwtalk {

// Leaves a room (request 32). Talk thread; send only.
class MucSendExitRoomTask final : public ClientTask {
 public:
  explicit MucSendExitRoomTask(net::XmppTaskParentInterface* parent) : ClientTask(parent) {}
  void Send(const std::string& room);
};

// Invites a user into a room through the room (request 33). Talk thread; send only.
class MucSendInviteTask final : public ClientTask {
 public:
  explicit MucSendInviteTask(net::XmppTaskParentInterface* parent)
      : ClientTask(parent, net::XmppEngine::HL_SINGLE) {}
  void Send(const MucInviteRequest& request);
};

}  // namespace jwtalk
