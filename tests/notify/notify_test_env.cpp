/*
 * Gives the notification tests an account of their own and notes what the code under test asks of
 * its client. The constructor moves HOME and the XDG directories into a temporary directory before
 * it touches any setting, then loads the account's data for the given uid. Calls such as
 * ForgetChatNotify and ShowBalloon only append to public vectors, which the tests read back.
 */
#include "notify_test_env.h"

#include "config/config_impl.h"
#include "config/stat_config.h"
#include "notify/buddy_records.h"
#include "storage/buddy.h"
#include "support/qt_widget_app.h"

#include <cstdlib>
#include <filesystem>

namespace notify_test {

FakeNotifyClient::FakeNotifyClient(const std::string& uid) {
  testing_support::EnsureWidgetApp();
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  std::filesystem::create_directories(home / "data" / "Zarn");
  std::filesystem::create_directories(home / "config");
  jwbase::AppConfig().ClearSettings();
  jwbase::AppConfig().SetValue("run.config-dir", (home / "config").string());
  jwbase::StatConfig().Clear();
  (void)config.SetUser(uid);
  data = std::make_unique<jwtalk::DataManager>(uid + "@chat.zarn.im");
  data->Load();
}

FakeNotifyClient::~FakeNotifyClient() {
  // The data goes first, then the settings without a save. `home` is the first member declared and
  // so the last destroyed, which keeps the directory there for both.
  data.reset();
  config.Reset(/*save=*/false);
}

void FakeNotifyClient::ForgetChatNotify(jwtalk::NotifyData* record) {
  forgotten.push_back(record);
  if (const auto* ask = dynamic_cast<const jwtalk::BuddyAskData*>(record)) {
    forgotten_senders.push_back(ask->jid.Str());
  }
}

bool FakeNotifyClient::RefreshVCardIfStale(const net::Jid& jid) {
  cards_asked.push_back(jid.Str());
  return card_fresh;
}

void FakeNotifyClient::ShowBalloon(const std::string& title, const std::string& text, int seconds,
                                   std::function<void()> on_click) {
  balloons.push_back({title, text, seconds, std::move(on_click)});
}

jwtalk::Buddy* FakeNotifyClient::AddFriend(const std::string& jid, const std::string& name) {
  jwtalk::Buddy record{net::Jid(jid)};
  record.name = name;
  return data->AddBuddyWithGroup(record, "friends");
}

}  // namespace notify_test
