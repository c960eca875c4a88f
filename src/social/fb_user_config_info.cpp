#include "social/fb_user_config_info.h"

namespace kerv {

FBUserConfigInfo& FBUserConfigInfo::Instance() {
  static FBUserConfigInfo info;
  return info;
}

}  // namespace kerv
