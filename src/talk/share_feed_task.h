#pragma once

#include "talk/client_task.h"

#include <cstdint>
#include <string>

namespace jwtalk {

struct FeedShareRequest {  // request 41
  int32_t owner_id = 0;
  std::string resource_id;
  std::string type;
  std::string share_type;
  std::string comment;
};

// Shares a news-feed item through the service (request 41). Talk thread; send only.
class ShareFeedTask final : public ClientTask {
 public:
  explicit ShareFeedTask(net::XmppTaskParentInterface* parent)
      : ClientTask(parent, net::XmppEngine::HL_TYPE) {}
  void Send(const FeedShareRequest& request);
};

}  // namespace jwtalk
