/*
 * Checks how a contact's picture is found, downloaded, squared and kept. A test fills the maps of
 * FakeDirectory, points a jid at an address on the local test server and asks the downloader for
 * an entry. The entry comes back with a null image and gets its picture later, while the test
 * pumps Qt events. The checks then set the server's request counts and the calls recorded by the
 * directory against what the entry holds.
 */
#include "base/head_image_downloader.h"

#include "base/head_image_directory.h"
#include "base/http_keeper.h"
#include "http_test_helpers.h"
#include "qt_app.h"
#include "support/http_test_server.h"
#include "support/wait_until.h"

#include <QImage>

#include <gtest/gtest.h>

#include <map>

namespace jwbase {
namespace {

using namespace std::chrono_literals;
using testing_support::HttpTestResponse;
using testing_support::HttpTestServer;
using testing_support::WaitUntilProcessingEvents;

// The contact model and user records as the application core would show them.
class FakeDirectory final : public HeadImageDirectory {
 public:
  // Gives nullopt for a jid that is not in the map, which keeps an unknown contact apart from a
  // known one whose stored address is empty.
  std::optional<std::string> ContactPhoto(const std::string& jid) override {
    const auto it = contacts.find(jid);
    return it == contacts.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  void SetContactPhoto(const std::string& jid, const std::string& url) override {
    contacts[jid] = url;
  }
  std::optional<User> LookupUser(std::int64_t uid) override {
    const auto it = users.find(uid);
    return it == users.end() ? std::nullopt : std::optional<User>(it->second);
  }
  // Stores the picture address as well as recording the call, so a later ContactPhoto for the same
  // jid finds the new contact.
  void AddContact(const std::string& jid, const User& user, const std::string& group) override {
    contacts[jid] = user.head_url;
    added.push_back({jid, user.name, group});
  }
  void RefreshVCardIfStale(const std::string& jid) override { ++refreshes[jid]; }

  struct Added {
    std::string jid, name, group;
  };
  std::map<std::string, std::string> contacts;  // bare jid -> picture address
  std::map<std::int64_t, User> users;
  std::vector<Added> added;
  std::map<std::string, int> refreshes;
};

class CachedHeadDownloaderTest : public ::testing::Test {
 protected:
  // The Qt application must exist before the first wait, because pictures arrive through its event
  // processing.
  void SetUp() override {
    base_test::EnsureQtApp();
    server_.Serve("/wide.png", Picture(200, 120, Qt::red));
    server_.Serve("/new.png", Picture(50, 50, Qt::blue));
    downloader_.UseKeeperForTesting(&keeper_);
  }

  static HttpTestResponse Picture(int w, int h, QColor color) {
    HttpTestResponse response;
    response.body = base_test::EncodedImage(w, h, color);
    response.delay = 50ms;  // long enough for several Gets while it loads
    return response;
  }

  // Detects only a first picture: an entry that already has one satisfies this at once, so a test
  // of a replacement has to look at the pixels instead.
  bool WaitForPicture(const CacheRef<ImageEntry>& entry) {
    return WaitUntilProcessingEvents([&] { return !entry->image.isNull(); }, 5s);
  }

  // Declared ahead of downloader_, which receives a pointer to it and a reference to directory_,
  // so that both are destroyed after the downloader.
  HttpKeeper keeper_{"", 0};
  HttpTestServer server_;
  FakeDirectory directory_;
  CachedHeadDownloader downloader_{directory_, 40};
};

TEST_F(CachedHeadDownloaderTest, TenGetsWhileLoadingMakeOneSquarePictureDownload) {
  directory_.contacts["1001@chat.test"] = server_.Url("/wide.png");
  std::vector<CacheRef<ImageEntry>> holders;
  for (int i = 0; i < 10; ++i) {
    holders.push_back(downloader_.Get("1001@chat.test"));
  }
  int changed = 0;
  struct Listener : sigslot::has_slots<> {
    int* count;
    void OnChanged() { ++*count; }
  } listener;
  listener.count = &changed;
  // Connecting after the ten Gets misses nothing: the server holds the answer for 50 ms and no
  // events have been processed yet.
  holders[0]->WhenChanged.connect(&listener, &Listener::OnChanged);
  ASSERT_TRUE(WaitForPicture(holders[0]));
  EXPECT_EQ(server_.request_count("/wide.png"), 1);
  // The 200 x 120 source must end as 40 x 40, the edge length given to downloader_ in the fixture.
  EXPECT_EQ(holders[9]->image.size(), QSize(40, 40));
  EXPECT_EQ(changed, 1);
  // Only a lower bound, so the test does not fix how many of the ten Gets ask for a refresh.
  EXPECT_GE(directory_.refreshes["1001@chat.test"], 1);
}

TEST_F(CachedHeadDownloaderTest, AFullJidSharesTheEntryOfItsBareJid) {
  directory_.contacts["1001@chat.test"] = server_.Url("/wide.png");
  const CacheRef<ImageEntry> by_jid = downloader_.GetByJid(net::Jid("1001@chat.test/desktop"));
  ASSERT_TRUE(WaitForPicture(by_jid));
  const CacheRef<ImageEntry> by_key = downloader_.Get("1001@chat.test");
  // Compares addresses, not pictures: both calls must return the very same entry, with the
  // "/desktop" part ignored in the key.
  EXPECT_EQ(by_key.get(), by_jid.get());
  EXPECT_EQ(server_.request_count("/wide.png"), 1);
}

TEST_F(CachedHeadDownloaderTest, FetchesAgainOnlyWhenTheContactsPictureAddressChanges) {
  directory_.contacts["1001@chat.test"] = server_.Url("/wide.png");
  const auto entry = downloader_.Get("1001@chat.test");
  ASSERT_TRUE(WaitForPicture(entry));
  directory_.SignalContactChanged("1001@chat.test", 2);  // same address
  directory_.SignalContactChanged("1001@chat.test", 0);  // not a change of values
  // A condition that is never true makes this a fixed 100 ms of event processing, time enough for
  // an unwanted request to reach the server and be counted.
  WaitUntilProcessingEvents([] { return false; }, 100ms);
  EXPECT_EQ(server_.request_count("/wide.png"), 1);

  // The signal carries a jid and a number but no address, so the directory must hold the new
  // address before the signal is raised.
  directory_.contacts["1001@chat.test"] = server_.Url("/new.png");
  directory_.SignalContactChanged("1001@chat.test", 2);
  // The entry still has the red picture, so WaitForPicture would return at once; the centre pixel
  // of the 40 x 40 result tells the two apart.
  ASSERT_TRUE(WaitUntilProcessingEvents(
      [&] { return entry->image.pixelColor(20, 20) == QColor(Qt::blue); }, 5s));
  EXPECT_EQ(server_.request_count("/new.png"), 1);
}

// The old address answers after 400 ms and the new one after 50 ms, so the blue picture arrives
// first and a green one that was not dropped would overwrite it during the final wait.
TEST_F(CachedHeadDownloaderTest, ReplacesARunningDownloadOfAnOldAddress) {
  HttpTestResponse slow = Picture(10, 10, Qt::green);
  slow.delay = 400ms;
  server_.Serve("/old.png", slow);
  directory_.contacts["1001@chat.test"] = server_.Url("/old.png");
  const auto entry = downloader_.Get("1001@chat.test");
  directory_.contacts["1001@chat.test"] = server_.Url("/new.png");
  directory_.SignalContactChanged("1001@chat.test", 2);
  ASSERT_TRUE(WaitForPicture(entry));
  WaitUntilProcessingEvents([] { return false; }, 500ms);  // the old answer would land now
  EXPECT_EQ(entry->image.pixelColor(20, 20), QColor(Qt::blue));
}

// The jid is in users but not in contacts, so the photo lookup finds nothing and the number before
// the "@", 2002, has to serve as the uid.
TEST_F(CachedHeadDownloaderTest, AddsAUserKnownOnlyToTheSocialNetworkAsAContact) {
  directory_.users[2002] = {"Ann Example", server_.Url("/wide.png")};
  const auto entry = downloader_.Get("2002@chat.test");
  ASSERT_EQ(directory_.added.size(), 1u);
  EXPECT_EQ(directory_.added[0].name, "Ann Example");
  EXPECT_EQ(directory_.added[0].group, "我的好友");
  EXPECT_TRUE(WaitForPicture(entry));
}

TEST_F(CachedHeadDownloaderTest, StartsNothingForAJidThatNobodyKnows) {
  const auto entry = downloader_.Get("3003@chat.test");
  WaitUntilProcessingEvents([] { return false; }, 100ms);
  EXPECT_TRUE(entry->image.isNull());
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_TRUE(directory_.added.empty());
}

// Leaving the inner block drops the last reference. The second Get is checked without any wait, so
// a non-null image can only come from the entry that was kept.
TEST_F(CachedHeadDownloaderTest, KeepsAReleasedPictureForTheGracePeriod) {
  directory_.contacts["1001@chat.test"] = server_.Url("/wide.png");
  {
    const auto entry = downloader_.Get("1001@chat.test");
    ASSERT_TRUE(WaitForPicture(entry));
  }
  const auto again = downloader_.Get("1001@chat.test");
  EXPECT_FALSE(again->image.isNull());
  EXPECT_EQ(server_.request_count("/wide.png"), 1);
}

}  // namespace
}  // namespace jwbase
