/*
 * Builds a filled contact model that benchmarks can hand to code expecting a contacts client. The
 * constructor points the configuration at a temporary folder, loads a data manager for a fixed
 * account and adds the buddies one by one, passing some through SetShow to bring them online.
 * Afterwards the client serves that model and its user configuration, while its requests to the
 * outside do nothing.
 */
#pragma once

#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "contacts/contacts_client.h"
#include "net/status.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bench_support {

// The contacts of one signed-in account for the benchmarks: a real contact model in a folder
// of its own with `count` buddies named by `name_of`, spread over `groups` groups, every
// `online_every`-th one online.
class BenchContacts : public contacts::ContactsClient {
 public:
  // `groups` and `online_every` must not be 0, since both are divisors. With 3 groups and every
  // fifth online, buddy 7 gets the number 10007, lands in "group 1" and stays offline, while
  // buddies 0, 5 and 10 go online.
  BenchContacts(int count, int groups, const std::function<std::string(int)>& name_of,
                int online_every) {
    jwbase::AppConfig().SetValue("run.config-dir", dir_.path().toStdString());
    jwbase::AppConfig().SetValue("main.feed-path", std::string());
    (void)config_.SetUser("1000");
    model_ = std::make_unique<jwtalk::DataManager>("-1000@chat.zarn.im");
    model_->Load();
    for (int i = 0; i < count; ++i) {
      jwtalk::Buddy record(net::Jid("-" + std::to_string(10000 + i) + "@chat.zarn.im"));
      record.name = name_of(i);
      jwtalk::Buddy* buddy = model_->AddBuddy(record, {"group " + std::to_string(i % groups)});
      if (i % online_every == 0) SetShow(buddy, 5);
    }
  }
  // Edits a copy and hands it to the model through UpdateBuddy. Old resources are dropped first,
  // so `show` 0 leaves the buddy with none, and any other value leaves exactly one, carrying that
  // value.
  void SetShow(jwtalk::Buddy* buddy, int show) {
    jwtalk::Buddy record = *buddy;
    record.resources.clear();
    if (show != 0) {
      net::Status status;
      status.jid = net::Jid(buddy->jid.Str() + "/TalkProxy1");
      status.available = true;
      status.show = show;
      record.UpdateResource(status);
    }
    model_->UpdateBuddy(record);
  }

  jwtalk::DataManager* GetDataManager() override { return model_.get(); }
  jwtalk::UserConfigManager& GetUserConfig() override { return config_; }
  jwbase::CachedHeadDownloader* GetHeadDownloader(int) override { return nullptr; }
  void OpenWebPage(const std::string&) override {}
  std::string GetWebSite() override { return {}; }
  void RequestVCard(jwtalk::Buddy&) override {}
  void SendRosterUpdate(const std::string&, const std::string&) override {}
  void PostRoster(int, const contacts::RosterRequest&) override {}
  void PostBlacklist(const std::vector<std::string>&) override {}
  void OpenChatWith(const jwtalk::Buddy&) override {}
  void ShowUserFeeds(int64_t, const std::string&) override {}

 private:
  // Declared first so that it is destroyed last, after the model and configuration that were set
  // up on this folder.
  QTemporaryDir dir_;
  jwtalk::UserConfigManager config_;
  std::unique_ptr<jwtalk::DataManager> model_;
};

}  // namespace bench_support
