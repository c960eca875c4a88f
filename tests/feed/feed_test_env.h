#pragma once

// The application core as the story views see it: the user's settings and contact model in a
// temporary home (the notification suite's client), head pictures from a loopback keeper, a
// REST client and a pool of its own, and a record of the pages the views opened.

#include "base/head_image_directory.h"
#include "base/head_image_downloader.h"
#include "base/http_keeper.h"
#include "base/jwapi/rest_client.h"
#include "base/thread_pool.h"
#include "contacts/contacts_client.h"
#include "ctrls/async_head.h"
#include "feed/feed_share_window.h"
#include "feed/feed_views_client.h"
#include "notify_test_env.h"
#include "social/feed.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace feed_test {

class NoPictures final : public jwbase::HeadImageDirectory {
 public:
  std::optional<std::string> ContactPhoto(const std::string&) override { return std::nullopt; }
  void SetContactPhoto(const std::string&, const std::string&) override {}
  std::optional<User> LookupUser(std::int64_t) override { return std::nullopt; }
  void AddContact(const std::string&, const User&, const std::string&) override {}
  void RefreshVCardIfStale(const std::string&) override {}
};

class FakeFeedClient;

// The contact side: the notification suite's model and settings, and the pages opened.
class FakeContacts final : public contacts::ContactsClient {
 public:
  explicit FakeContacts(FakeFeedClient& owner) : owner_(owner) {}
  jwtalk::DataManager* GetDataManager() override;
  jwtalk::UserConfigManager& GetUserConfig() override;
  jwbase::CachedHeadDownloader* GetHeadDownloader(int) override;
  void OpenWebPage(const std::string& url) override { opened.push_back(url); }
  std::string GetWebSite() override { return "https://www.social.example/"; }
  void RequestVCard(jwtalk::Buddy&) override {}
  void SendRosterUpdate(const std::string&, const std::string&) override {}
  void PostRoster(int, const contacts::RosterRequest&) override {}
  void PostBlacklist(const std::vector<std::string>&) override {}
  void OpenChatWith(const jwtalk::Buddy&) override {}
  void ShowUserFeeds(int64_t, const std::string&) override {}
  std::string GetOwnJid() override;

  std::vector<std::string> opened;

 private:
  FakeFeedClient& owner_;
};

class FakeHeads final : public jwtalk::HeadCtrlClient {
 public:
  FakeHeads() { downloader.UseKeeperForTesting(&keeper); }
  jwbase::CachedHeadDownloader& GetHeadDownloader(int) override { return downloader; }
  std::string MakeTicketRedirectUrl(const std::string& url) override { return url; }

  NoPictures pictures;
  jwbase::HttpKeeper keeper{"", 0};
  jwbase::CachedHeadDownloader downloader{pictures, 32};
};

class FakeFeedClient final : public jwtalk::FeedViewsClient {
 public:
  explicit FakeFeedClient(const std::string& uid = "1001");
  ~FakeFeedClient();

  contacts::ContactsClient& GetContactsClient() override { return contacts; }
  jwtalk::HeadCtrlClient& GetHeadCtrlClient() override { return heads; }
  jwbase::SecretString GetAccessToken() const override { return jwbase::SecretString(token); }
  int OpenTalkToLink(const std::vector<std::string>&) override { return 0; }
  std::string MakeRepostText(const jwtalk::Feed&) override { return {}; }
  void ShowForwardWindow(const jwtalk::Feed&) override {}
  std::shared_ptr<jwapi::RestClient> GetRestClient() override { return rest; }
  jwbase::ThreadPool& GetThreadPool() override { return pool; }
  jwtalk::FeedShareWindows* ShareWindows() override { return &share_windows; }

  jwtalk::UserConfigManager& config() { return notify.config; }

  std::string uid;
  std::string token = "T0KEN";
  notify_test::FakeNotifyClient notify;
  FakeContacts contacts{*this};
  FakeHeads heads;
  std::shared_ptr<jwapi::RestClient> rest = std::make_shared<jwapi::RestClient>();
  jwbase::ThreadPool pool;
  jwtalk::FeedShareWindows share_windows;  // after the pool: its dialogs go first
};

// A comment of user 1000 + (rid mod 7) on `story` as the feed session stores it, rendered by the
// comment row template.
[[nodiscard]] jwtalk::FeedReply StoredComment(const jwtalk::Feed& story, int64_t rid,
                                              const std::string& text);

// Runs `act` on the next modal prompt once it is open, with its text, then closes it.
void WhenPromptOpen(std::function<void(const QString& text)> act);

// Sets the interface language for the life of the object.
class LanguageScope {
 public:
  explicit LanguageScope(int language);
  ~LanguageScope();

 private:
  int saved_;
};

}  // namespace feed_test
