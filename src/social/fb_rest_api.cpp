#include "social/fb_rest_api.h"

#include "base/jwapi/json_text.h"
#include "social/async_fb_http_req.h"
#include "social/fb_user_config_info.h"
#include "social/graph_request.h"
#include "social/graph_settings.h"
#include "social/json_read.h"

#include <json/value.h>

namespace kerv {

FBRestApi::FBRestApi() = default;

FBRestApi::~FBRestApi() = default;

void FBRestApi::RequestNotificationCount() {
  if (notification_request_ != nullptr) {
    return;
  }
  notification_request_ = std::make_unique<AsyncFriendsLoader>(
      GetGraphSettings().graph_api +
      "/me/notifications?access_token=" + FBUserConfigInfo::Instance().GetAccessToken());
  notification_request_->WhenDone = [this] { OnNotificationCount(); };
  notification_request_->Start();
}

void FBRestApi::OnNotificationCount() {
  if (notification_request_ == nullptr) {
    return;
  }
  const std::string reply = notification_request_->GetResponse();
  // The request goes in every case, also after a service error, so that the next call asks.
  notification_request_.reset();
  if (CheckGraphError(reply)) {
    return;
  }
  Json::Value value;
  if (!jwapi::ParseJsonText(reply, value) || !value.isObject() || !value["summary"].isObject()) {
    return;
  }
  int count = 0;
  try {
    count = JsonInt(value["summary"]["unseen_count"]);
  } catch (const Json::LogicError&) {
    return;  // a count that is no number reports nothing
  }
  SignalNotificationCount(count);
}

}  // namespace kerv
