#pragma once

// Story items on a real feed session (its encrypted feed database, a talk pump signed in to the
// local service) with the application core's side recorded: the web pages, chats, roster
// requests and talk links that the items ask for, and a real thread pool and head pictures.

#include "base/head_image_directory.h"
#include "base/head_image_downloader.h"
#include "base/http_keeper.h"
#include "base/service_settings.h"
#include "base/thread_pool.h"
#include "contacts/contacts_client.h"
#include "ctrls/async_head.h"
#include "feed/feed_share_window.h"
#include "feed/feed_views_client.h"
#include "feed_session_env.h"
#include "feed_test_env.h"
#include "social/feed.h"
#include "storage/buddy.h"
#include "support/http_test_server.h"
#include "support/local_service.h"
#include "support/temp_dir.h"
#include "talk/talk_pump.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace feed_items_test {

// Records the addresses the desktop is asked to open (the items' own browser launches).
class BrowserRecorder;

// The contact side of the application core: the real contact model, and records.
class TestContacts final : public contacts::ContactsClient {
 public:
  TestContacts(jwtalk::DataManager& model, jwtalk::UserConfigManager& config)
      : model_(model), config_(config) {}

  jwtalk::DataManager* GetDataManager() override { return &model_; }
  jwtalk::UserConfigManager& GetUserConfig() override { return config_; }
  jwbase::CachedHeadDownloader* GetHeadDownloader(int) override { return nullptr; }
  void OpenWebPage(const std::string& url) override { pages.push_back(url); }
  std::string GetWebSite() override { return "http://www.social.example/"; }
  void RequestVCard(jwtalk::Buddy& buddy) override { vcards.push_back(buddy.jid.Str()); }
  void SendRosterUpdate(const std::string&, const std::string&) override {}
  void PostRoster(int message_id, const contacts::RosterRequest& request) override {
    rosters.emplace_back(message_id, request);
  }
  void PostBlacklist(const std::vector<std::string>&) override {}
  void OpenChatWith(const jwtalk::Buddy& buddy) override { chats.push_back(buddy.jid.Str()); }
  void ShowUserFeeds(int64_t, const std::string&) override {}
  std::string GetOwnJid() override { return own_jid; }
  void ShowHistory(const std::string& jid) override { histories.push_back(jid); }

  std::string own_jid;
  std::vector<std::string> pages, chats, vcards, histories;
  std::vector<std::pair<int, contacts::RosterRequest>> rosters;

 private:
  jwtalk::DataManager& model_;
  jwtalk::UserConfigManager& config_;
};

class TestViews final : public jwtalk::FeedViewsClient, public jwtalk::HeadCtrlClient {
 public:
  TestViews(jwtalk::DataManager& model, jwtalk::UserConfigManager& config);
  ~TestViews();

  // FeedViewsClient
  contacts::ContactsClient& GetContactsClient() override { return contacts; }
  jwtalk::HeadCtrlClient& GetHeadCtrlClient() override { return *this; }
  jwbase::SecretString GetAccessToken() const override { return jwbase::SecretString(token); }
  int OpenTalkToLink(const std::vector<std::string>& parts) override {
    talk_links.push_back(parts);
    return 1;
  }
  std::string MakeRepostText(const jwtalk::Feed&) override { return " (repost)"; }
  void ShowForwardWindow(const jwtalk::Feed& feed) override { forwarded.push_back(feed.biz); }
  std::shared_ptr<jwapi::RestClient> GetRestClient() override { return rest; }
  jwbase::ThreadPool& GetThreadPool() override { return pool; }
  jwtalk::FeedShareWindows* ShareWindows() override { return &share_windows; }

  // HeadCtrlClient
  jwbase::CachedHeadDownloader& GetHeadDownloader(int size) override;
  std::string MakeTicketRedirectUrl(const std::string& url) override { return url; }

  TestContacts contacts;
  std::string token = "tok&en";
  std::shared_ptr<jwapi::RestClient> rest;  // none unless a test sets one
  jwbase::ThreadPool pool;
  jwtalk::FeedShareWindows share_windows;  // after the pool: its dialogs go first
  std::vector<std::vector<std::string>> talk_links;
  std::vector<std::string> forwarded;  // the stories whose forward window was asked for
  // Shortcuts into the contacts' records.
  std::vector<std::string>& pages = contacts.pages;
  std::vector<std::string>& chats = contacts.chats;
  std::vector<std::string>& histories = contacts.histories;
  std::vector<std::pair<int, contacts::RosterRequest>>& rosters = contacts.rosters;

 private:
  jwbase::HttpKeeper keeper_{"", 0};
  feed_test::NoPictures directory_;  // every head shows its stand-in
  std::map<int, std::unique_ptr<jwbase::CachedHeadDownloader>> heads_;
};

// A feed session with the views' client registered, and helpers to make stories.
class FeedItemsTest : public feed_test::FeedSessionTest {
 protected:
  FeedItemsTest();
  ~FeedItemsTest() override;

  // A buddy "<actor>@<chat domain>" named `name`, a friend unless `stranger`.
  jwtalk::Buddy* AddBuddy(int64_t actor, const std::string& name, bool stranger = false);

  std::unique_ptr<jwtalk::FeedSession> session;
  std::unique_ptr<TestViews> views;
  // The web addresses handed to the desktop's browser.
  [[nodiscard]] const std::vector<std::string>& BrowserOpened() const;

 private:
  std::unique_ptr<BrowserRecorder> browser_;
};

// Story views whose Graph and REST calls go to the local service's web half, started once per
// suite, with its settings as the process's and a token of the demo account as the views'.
class WebHalfTest : public FeedItemsTest {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  static testing_support::TempDir* web_dir_;
  static testing_support::LocalService* web_;
  static bool web_started_;

 private:
  jwbase::ServiceSettings saved_;
};

// A REST connection of the demo account to `service`'s web half, signing as it signs in.
[[nodiscard]] std::shared_ptr<jwapi::RestClient> DemoRestClient(
    const testing_support::LocalService& service);

// Points the Graph settings at `graph`, which answers every FQL query with no rows.
void ServeNoRows(testing_support::HttpTestServer& graph);

// A status of the actor -100007 ("Ann Lee") with a one-cell template and `message`.
[[nodiscard]] jwtalk::Feed Status(int64_t id, const std::string& biz,
                                  const std::string& message = "");

// Signs the demo account in to `service`'s chat half with a pump of its own (kept in `pump`)
// and asks for the feed from its start: the first `count` items the service pushes, by id
// (stories from 1, notices from -1). The chat settings must name the service's; chat
// connections trust the service's authority from then on.
[[nodiscard]] std::map<int64_t, jwtalk::Feed> PushedFeed(
    const testing_support::LocalService& service, std::unique_ptr<jwtalk::TalkPump>& pump,
    size_t count);

}  // namespace feed_items_test
