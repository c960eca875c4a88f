#pragma once

#include "app/client.h"
#include "app/notify_session_adapter.h"

#include "app_test_support.h"
#include "client_test_support.h"
#include "config/config_impl.h"
#include "net/status.h"
#include "notify/buddy_records.h"
#include "notify/notify_host.h"
#include "storage/buddy.h"
#include "storage/chat_domains.h"
#include "storage/data_manager.h"
#include "storage/user_account_store.h"
#include "support/temp_dir.h"
#include "ui/ui_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace jwtalk {

inline constexpr int64_t kNow = 1700000000;

// A signed-on Client (no server: the sign-on is reported by hand) with the real notification
// session behind its adapter. No toast host is made, so the records the session accepts stay
// in its queues, where the test reads them; the time callbacks run on a manual clock.
class SignedOnClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseFreshFolders(dir_.path());
    GetUserAccountStore().CreateTable((dir_ / "data").string());

    ClientParts parts;
    parts.scheduler = [this](QObject*) {
      auto scheduler = std::make_unique<FakeScheduler>();
      clock_ = scheduler.get();
      return scheduler;
    };
    parts.network_present = [] { return false; };
    parts.now_seconds = [] { return kNow; };
    parts.chat_session = [this](Client& client) { return MakeChatSession(client); };
    parts.feed_session = [this](Client& client) { return MakeFeedSession(client); };
    parts.instance_window = [this](Client& client) { return MakeInstanceWindow(client); };
    parts.notify_session = [this](Client& client) {
      auto adapter = std::make_unique<NotifySessionAdapter>(
          client, [](NotifySession&, bool, std::function<void()>) { return nullptr; });
      adapter_ = adapter.get();
      return adapter;
    };
    AddParts(parts);
    client_ = std::make_unique<Client>(std::move(parts));
    client_->SetSoundPlayerForTesting([this](const std::string& file) { sounds_.push_back(file); });
    client_->Run(false, false, false, "");  // as the start-up body starts it
    client_->SetAccessToken(jwbase::SecretString("tok"));
    ASSERT_TRUE(client_->CheckStart("4711"));
    clock_->Kill(Client::kLoginDelayTimer);
    client_->GotSignon("4711@" + ChatServerDomain() + "/r");
    clock_->Fire(Client::kSettledTimer);
  }
  void TearDown() override { client_.reset(); }

  // The chat session made at sign-on: a recording one unless a test wants the real one.
  virtual std::unique_ptr<ChatSessionPort> MakeChatSession(Client& /*client*/) {
    auto chat = std::make_unique<FakeChatSession>();
    chat_ = chat.get();
    return chat;
  }

  // More of the program's parts, such as its main window: none unless a test wants them.
  virtual void AddParts(ClientParts& /*parts*/) {}

  // The feed session and the instance window: none unless a test wants them.
  virtual std::unique_ptr<FeedSessionPort> MakeFeedSession(Client& /*client*/) { return nullptr; }
  virtual std::unique_ptr<InstanceWindowPort> MakeInstanceWindow(Client& /*client*/) {
    return nullptr;
  }

  std::string Jid(const std::string& node) const { return node + "@" + ChatServerDomain(); }
  Buddy* AddFriend(const std::string& node, int64_t card_age_seconds) {
    Buddy record(net::Jid(Jid(node)));
    record.name = node;
    record.version = kNow - card_age_seconds;
    return client_->GetDataManager()->AddBuddyWithGroup(record, "friends");
  }
  void ComesOnline(const std::string& node) {
    net::Status presence;
    presence.jid = net::Jid(Jid(node) + "/pc");
    presence.available = true;
    presence.show = net::Status::kShowOnline;
    client_->OnPresence(presence);
  }
  [[nodiscard]] std::vector<std::string> Queued(bool chat = false) {
    std::vector<std::string> out;
    NotifySession& session = adapter_->session();
    for (NotifyData* record : chat ? session.chat_queue() : session.queue()) {
      out.push_back(record->GetCategory() + " " +
                    dynamic_cast<BuddyAskData*>(record)->jid.Str());
    }
    return out;
  }
  [[nodiscard]] Buddy& Find(const std::string& node) {
    return *client_->GetDataManager()->GetBuddy(Jid(node));
  }

  ui::ManualClock ui_clock_;
  testing_support::TempDir dir_;
  std::unique_ptr<Client> client_;
  FakeScheduler* clock_ = nullptr;
  FakeChatSession* chat_ = nullptr;
  NotifySessionAdapter* adapter_ = nullptr;
  std::vector<std::string> sounds_;
};

}  // namespace jwtalk
