/*
 * Keeps the process-wide access token behind a mutex and trades a short-lived token for a
 * long-lived one over HTTP. RequestLongLivedToken starts the exchange, and OnLongLivedToken hands
 * its result to WhenToken. Storing the new token through SetAccessToken is left to the receiver.
 */
#include "social/fb_user_config_info.h"

#include "base/http_req_holder.h"
#include "base/jwapi/url_codec.h"
#include "social/graph_settings.h"

#include <algorithm>

namespace kerv {

FBUserConfigInfo& FBUserConfigInfo::Instance() {
  static FBUserConfigInfo info;
  return info;
}

void FBUserConfigInfo::SetAccessToken(const std::string& token) {
  if (token.empty()) {
    return;
  }
  const std::lock_guard guard(token_lock_);
  accessToken = token;
}

std::string FBUserConfigInfo::GetAccessToken() const {
  const std::lock_guard guard(token_lock_);
  return accessToken;
}

void FBUserConfigInfo::ClearAccessToken() {
  const std::lock_guard guard(token_lock_);
  accessToken.clear();
}

FBUserConfigInfo::~FBUserConfigInfo() {
  for (jwbase::AsyncWininetHttpReq* request : pending_) {
    request->WhenDone = nullptr;  // no completion may reach this object any more
  }
}

void FBUserConfigInfo::RequestLongLivedToken(const std::string& short_token) {
  const GraphSettings settings = GetGraphSettings();
  auto* request = new jwbase::AsyncWininetHttpReq(/*auto_delete=*/true);
  // Listed before Start so that the completion finds the entry. The list does not own the request.
  pending_.push_back(request);
  request->WhenDone = [this](jwbase::AsyncWininetHttpReq* done) { OnLongLivedToken(done); };
  const std::string url =
      settings.graph_api + "/oauth/access_token?client_id=" + settings.app_id +
      "&client_secret=" + settings.graph_secret.Reveal() +
      "&grant_type=fb_exchange_token&fb_exchange_token=" + jwapi::UrlEncodeQueryValue(short_token);
  request->request().SetVerb("GET");
  request->request().SetUrl(url.c_str());
  request->Start();
}

void FBUserConfigInfo::OnLongLivedToken(jwbase::AsyncWininetHttpReq* done) {
  if (done == nullptr) {
    return;
  }
  // Taken off the list here because the request frees itself afterwards, and the destructor writes
  // to whatever is still listed.
  const auto it = std::find(pending_.begin(), pending_.end(), done);
  if (it != pending_.end()) {
    pending_.erase(it);
  }
  const int status = done->request().GetStatus();
  const std::string token = status == 200 ? GetUrlParam(done->request().GetBody()) : "";
  // Called through a copy, so the handler may replace or clear WhenToken while it runs.
  const auto when = WhenToken;
  if (when) {
    when(status, token);
  }
}

std::string GetUrlParam(const std::string& text) {
  // In "access_token=abc&expires=5" the "=" is at 12 and the "&" at 16, so the value is the 3
  // characters from 13, "abc". An "&" ahead of the first "=" is passed over: "a&b=c" gives "c".
  const std::size_t eq = text.find('=');
  const std::size_t amp = text.find('&');
  const std::size_t start = eq == std::string::npos ? 0 : eq + 1;
  const std::size_t end = amp == std::string::npos || amp < start ? text.size() : amp;
  return text.substr(start, end - start);
}

}  // namespace kerv
