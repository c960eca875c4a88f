// The Client's part in the skins: the one skin manager, the account's saved choice restored at
// sign-on, and the stock skins brought up to the update server's set once per run.

#include "app/client.h"
#include "base/service_settings.h"
#include "config/config_impl.h"
#include "skin/palette/skin_choice.h"
#include "skin/palette/user_skin_manager.h"
#include "storage/database_keys.h"

namespace jwtalk {
namespace {

// The stock skins wait until the sign-on's own requests (roster, feed, pictures) are done.
constexpr int kSkinSyncDelayMs = 30000;

}  // namespace

skin::UserSkinManager& Client::GetUserSkinManager() {
  if (!skin_manager_) {
    skin_manager_ = std::make_unique<skin::UserSkinManager>(
        jwbase::AppConfig().GetString("run.config-dir"), CommonDbKey());
    skin_choice_ = std::make_unique<skin::SkinChoice>(*skin_manager_);
  }
  return *skin_manager_;
}

void Client::RestoreSkinChoice(const std::string& uid) {
  skin::UserSkinManager& manager = GetUserSkinManager();
  int64_t id = -1;
  try {
    id = std::stoll(uid);
  } catch (const std::exception&) {
    return;  // no numeric account: no skins of its own
  }
  manager.SetUser(id, AccountDbKey(uid));
  skin_choice_->Restore(&GetUserConfig());
  manager.StartSkinSync(jwbase::GetServiceSettings().skin_sync, kSkinSyncDelayMs);
}

void Client::ForgetSkinChoice() {
  if (skin_manager_) {
    skin_manager_->SetUser(-1, std::string());
    skin_choice_->Restore(nullptr);
  }
}

}  // namespace jwtalk
