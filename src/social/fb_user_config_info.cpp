#include "social/fb_user_config_info.h"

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

}  // namespace kerv
