#pragma once

// The local service's web half with its demo account signed in to the social network, as a
// signed-in Client has it: the service settings pointed at the service, the access token and
// the own profile loaded (its friends with it). Undone at the end.

#include "local_service_web.h"
#include "social/fb_data_manager.h"
#include "social/fb_user_config_info.h"
#include "storage/user_account_store.h"
#include "support/local_service.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace mainwnd_test {

class DemoSocialSession {
 public:
  DemoSocialSession() = default;
  ~DemoSocialSession() {
    kerv::FBDataManager::Instance().Reset();
    kerv::FBUserConfigInfo::Instance().ClearAccessToken();
    settings_.reset();
  }
  DemoSocialSession(const DemoSocialSession&) = delete;
  DemoSocialSession& operator=(const DemoSocialSession&) = delete;

  // Starts the service and signs in; the account store goes under `home`/data.
  ::testing::AssertionResult Start(const std::filesystem::path& home) {
    using namespace std::chrono_literals;
    if (!service_.Start()) {
      return ::testing::AssertionFailure() << service_.ReadOutput();
    }
    settings_ = std::make_unique<kerv::ScopedLocalServiceSettings>(service_);
    const std::string token = kerv::DemoAccessToken(service_);
    if (token.empty()) {
      return ::testing::AssertionFailure() << "the demo account got no access token";
    }
    kerv::FBUserConfigInfo::Instance().SetAccessToken(token);
    jwtalk::GetUserAccountStore().CreateTable((home / "data").string());
    kerv::FBDataManager& data = kerv::FBDataManager::Instance();
    bool loaded = false;
    data.WhenFriendsLoaded = [&loaded](const std::string&) { loaded = true; };
    data.LoadFriends();
    const bool in_time = testing_support::WaitUntilProcessingEvents([&] { return loaded; }, 30s);
    data.WhenFriendsLoaded = nullptr;
    return in_time ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "the own profile did not load";
  }

  [[nodiscard]] testing_support::LocalService& service() { return service_; }

 private:
  testing_support::TempDir dir_;
  testing_support::LocalService service_{dir_.path() / "service",
                                         {.half = testing_support::LocalService::Half::kWebOnly}};
  std::unique_ptr<kerv::ScopedLocalServiceSettings> settings_;
};

}  // namespace mainwnd_test
