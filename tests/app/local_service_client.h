#pragma once

// A Client with its main window against the local service, as a user of "./x run" meets it:
// the service's settings, its certificate authority and the chat server's plain port in force,
// the windows in one language, and the demo account's social profile loaded as the log-in
// panel loads it.

#include "app/client.h"
#include "app/feed_template_files.h"
#include "app_test_support.h"
#include "appdata/translation_catalogue.h"
#include "client_test_support.h"
#include "config/config_impl.h"
#include "local_service_web.h"
#include "net/ssl_adapter.h"
#include "social/fb_data_manager.h"
#include "social/fb_user_config_info.h"
#include "social/feed_session.h"
#include "storage/jid_convert.h"
#include "storage/user_account_store.h"
#include "support/fixtures.h"
#include "support/local_service.h"
#include "support/wait_until.h"
#include "talk/xmpp_names.h"

#include <chrono>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace jwtalk {

// In force while it lives: fresh folders under `home`, the service's settings and CA, the chat
// server's address and plain port, and `language` ("main.Language", catalogue `code`) with the
// built-in skin. Undoes it, and forgets the social session, when it goes.
class LocalServiceClientSetup {
 public:
  LocalServiceClientSetup(const testing_support::LocalService& service,
                          const std::filesystem::path& home, const char* language, int code)
      : names_{ServiceNamespacePrefix(), GroupChatDomain()} {
    UseFreshFolders(home);
    settings_ = std::make_unique<kerv::ScopedLocalServiceSettings>(service);
    SetXmppServiceSettings(XmppServiceSettings());
    net::SSLAdapter::SetExtraCaFile(service.ca_cert().string());
    jwbase::ConfigImpl& config = jwbase::AppConfig();
    config.SetValue("main.host", service.Setting("chat_domain"));
    config.SetValue("main.server", "127.0.0.1");
    config.SetValue("main.port", service.xmpp_plain_port());
    config.SetValue("main.Language", language);
    appdata::SetCurrentLanguage(code);
    UseStartUpSkin();
    GetUserAccountStore().CreateTable((home / "data").string());
  }
  ~LocalServiceClientSetup() {
    kerv::FBDataManager::Instance().Reset();
    kerv::FBUserConfigInfo::Instance().ClearAccessToken();
    net::SSLAdapter::SetExtraCaFile({});
    SetXmppServiceSettings(names_);
    appdata::SetCurrentLanguage(appdata::kLangEnUs);
  }
  LocalServiceClientSetup(const LocalServiceClientSetup&) = delete;
  LocalServiceClientSetup& operator=(const LocalServiceClientSetup&) = delete;

 private:
  XmppServiceSettings names_;
  std::unique_ptr<kerv::ScopedLocalServiceSettings> settings_;
};

// The story files as start-up puts them in place while it lives: the shipped templates copied
// where the feed session reads them, and the folder of the story files that the web side's
// posts are written with. The earlier story folder comes back when it goes.
class StoryFilesSetup {
 public:
  StoryFilesSetup() : saved_folder_(kerv::FBUserConfigInfo::Instance().GetDataPath()) {
    const auto templates =
        std::filesystem::path(FeedSession::GetTemplateFilePath("x")).parent_path();
    std::filesystem::create_directories(templates);
    installed_ = InstallFeedTemplates(testing_support::FixturePath("../../data").string(),
                                      templates.string());
    kerv::FBUserConfigInfo::Instance().SetDataPath(
        testing_support::FixturePath("../../data/story").string());
  }
  ~StoryFilesSetup() { kerv::FBUserConfigInfo::Instance().SetDataPath(saved_folder_); }
  StoryFilesSetup(const StoryFilesSetup&) = delete;
  StoryFilesSetup& operator=(const StoryFilesSetup&) = delete;

  // The three shipped templates were copied.
  [[nodiscard]] bool ok() const { return installed_ == 3; }

 private:
  std::string saved_folder_;
  int installed_ = 0;
};

// Waits, processing events, for what the local service and the Client do in seconds; the
// ceiling is for a busy machine.
[[nodiscard]] inline bool WaitFor(const std::function<bool()>& done) {
  return testing_support::WaitUntilProcessingEvents(done, std::chrono::seconds(30));
}

// What the log-in panel does before the chat log-in: a token of the demo account and its
// social profile. The token, or "" when the service refused it or the profile did not load.
inline std::string LoadDemoSocialProfile(const testing_support::LocalService& service) {
  const std::string token = kerv::DemoAccessToken(service);
  if (token.empty()) {
    return {};
  }
  kerv::FBUserConfigInfo::Instance().SetAccessToken(token);
  kerv::FBDataManager& social = kerv::FBDataManager::Instance();
  bool loaded = false;
  social.WhenFriendsLoaded = [&loaded](const std::string&) { loaded = true; };
  social.LoadFriends();
  const bool done =
      testing_support::WaitUntilProcessingEvents([&] { return loaded; }, std::chrono::seconds(30));
  social.WhenFriendsLoaded = nullptr;
  return done ? token : std::string();
}

// The parts of a Client on loopback: host names resolve to 127.0.0.1 only, the network is
// there, and the timers run when the test fires them on the scheduler put into `clock`.
inline ClientParts LocalServiceClientParts(FakeScheduler*& clock) {
  ClientParts parts;
  parts.resolver = [](const std::string& host) {
    return host == "127.0.0.1" ? std::vector<std::string>{host} : std::vector<std::string>{};
  };
  parts.scheduler = [&clock](QObject*) {
    auto scheduler = std::make_unique<FakeScheduler>();
    clock = scheduler.get();
    return scheduler;
  };
  parts.network_present = [] { return true; };
  return parts;
}

// The log-in panel's chat log-in of the demo account, its 500 ms delay fired on `clock`: true
// once the client is online.
[[nodiscard]] inline bool LogInDemoAccount(Client& client, FakeScheduler& clock) {
  LoginInfo login;
  login.name = testing_support::LocalService::kDemoNode;
  login.jid = UidToJidText(login.name);
  login.password = jwbase::SecretString(testing_support::LocalService::kDemoPassword);
  if (!client.LogIn(login) || !clock.Has(Client::kLoginDelayTimer)) {
    return false;
  }
  clock.Fire(Client::kLoginDelayTimer);
  return testing_support::WaitUntilProcessingEvents(
      [&] { return client.GetPumpState() == PUMP_ONLINE; }, std::chrono::seconds(30));
}

}  // namespace jwtalk
