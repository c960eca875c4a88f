/*
 * Checks how friend data is loaded from a graph service, played here by a local HTTP server
 * answering "/fql". A test sets up the reply, starts a load, processes events until the manager is
 * idle, and then looks at the stored data, the roster and the user lookups. Ids arrive positive
 * and are kept negated, so uid 100 in a reply is -100 in the manager. The manager is a single
 * shared instance that outlives each test, so the fixture empties it at the end.
 */
#include "social/fb_data_manager.h"

#include "graph_test_support.h"
#include "support/wait_until.h"
#include "talk/roster.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace kerv {
namespace {

using namespace std::chrono_literals;
using testing_support::HttpTestRequest;
using testing_support::HttpTestResponse;
using testing_support::HttpTestServer;
using testing_support::WaitUntilProcessingEvents;

// "Flists" first: membership must still reach every friend.
constexpr char kFriendsReply[] = R"({"data":[
  {"name":"Flists","fql_result_set":[
    {"uid":201,"flid":"L1"},{"uid":201,"flid":"L2"},{"uid":202,"flid":"L2"}]},
  {"name":"Flist","fql_result_set":[
    {"flid":"L1","owner":100,"name":"Work","type":"work"},
    {"flid":"L2","owner":100,"name":"Family","type":"user_created"}]},
  {"name":"Friends","fql_result_set":[
    {"uid":201,"name":"Ann","pic_small":"https://img.test/201.jpg"},
    {"uid":202,"name":"Bob"},
    {"uid":"bad"}]},
  {"name":"MyInfo","fql_result_set":[{"uid":100,"name":"Me"}]},
  {"name":"Page","fql_result_set":[{"page_id":300,"name":"A Page"}]},
  {"name":"Sub","fql_result_set":[{"uid":202,"name":"Bob"},{"uid":203,"name":"Cy"}]}]})";

class FBDataManagerTest : public ::testing::Test {
 protected:
  FBDataManagerTest() : service_(server_) {}
  ~FBDataManagerTest() override {
    manager_.Reset();
    // The callbacks set by tests capture locals by reference. Those are gone by now, so a later
    // load must not find the callback still in place.
    manager_.WhenFriendsLoaded = nullptr;
  }

  // Loads and waits for the reply to be taken.
  void Load() {
    // Tests may load more than once, so the wait looks for a request beyond this count as well as
    // for an idle manager. A failed ASSERT here leaves only Load, not the calling test.
    const int before = server_.request_count("/fql");
    manager_.LoadFriends();
    ASSERT_TRUE(WaitUntilProcessingEvents(
        [&] { return server_.request_count("/fql") > before && !manager_.IsLoading(); }, 10s));
  }

  // Declared before `service_`, which is built from it. Members are built in this order and
  // destroyed in reverse, so the server outlasts its user.
  HttpTestServer server_;
  ScopedGraphService service_;
  FBDataManager& manager_ = FBDataManager::Instance();
};

TEST_F(FBDataManagerTest, TheServiceSeesTheSixQueriesInNameOrder) {
  server_.Serve("/fql", {.body = R"({"data":[]})"});
  Load();
  const std::string query = QueryOf(server_.LastRequest("/fql")->target)["q"];
  EXPECT_EQ(query, FBDataManager::FriendsQuery());
  const char* names[] = {"\"Flist\"",  "\"Flists\"", "\"Friends\"",
                         "\"MyInfo\"", "\"Page\"",   "\"Sub\""};
  // Each search starts just past the previous hit, so a name out of order is not found. The quotes
  // inside the names keep "Flist" from matching "Flists".
  std::size_t at = 0;
  for (const char* name : names) {
    const std::size_t found = query.find(name, at);
    ASSERT_NE(found, std::string::npos) << name;
    at = found + 1;
  }
  EXPECT_EQ(query.back(), '\n');
  EXPECT_NE(query.find("SELECT flid, owner, name,type FROM friendlist WHERE owner=me()"),
            std::string::npos);
}

TEST_F(FBDataManagerTest, ALoadFillsListsMembershipAndTheRoster) {
  server_.Serve("/fql", {.body = kFriendsReply});
  std::string loaded_id;
  manager_.WhenFriendsLoaded = [&](const std::string& id) { loaded_id = id; };
  Load();
  // The id reported is that of the "MyInfo" row, negated and turned into text.
  EXPECT_EQ(loaded_id, "-100");
  const FBFriendData& data = manager_.data();
  // The row with the uid "bad" is dropped without harming the two before it.
  ASSERT_EQ(data.friends.size(), 2u);
  ASSERT_EQ(data.lists.size(), 2u);
  EXPECT_EQ(data.lists[0].owner, -100);
  EXPECT_EQ(data.lists[1].type, "user_created");
  // Ann (201) is in L1 and L2, Bob (202) only in L2. The membership rows arrive before the lists
  // and friends they refer to, so the names cannot be settled while those rows are being read.
  EXPECT_EQ(data.friends[0].list_names, (std::vector<std::string>{"Work", "Family"}));
  EXPECT_EQ(data.friends[1].list_names, (std::vector<std::string>{"Family"}));

  const std::vector<jwtalk::Roster> roster = manager_.GetFriendLists();
  ASSERT_EQ(roster.size(), 4u);  // two friends, two subscriptions, no page
  EXPECT_EQ(roster[0].jid.Str(), "-201@chat.test");
  EXPECT_EQ(roster[0].name, "Ann");
  EXPECT_EQ(roster[0].photo, "https://img.test/201.jpg");
  EXPECT_EQ(roster[0].groups, (std::vector<std::string>{"Work", "Family"}));
  EXPECT_EQ(roster[2].jid.Str(), "-202@chat.test");  // Bob again, as a subscription
  EXPECT_EQ(roster[2].groups, (std::vector<std::string>{"subscription"}));

  // Lookups reach further than the roster: they also find the signed-in user and pages.
  ASSERT_NE(manager_.LookupUser(-100), nullptr);
  EXPECT_EQ(manager_.LookupUser(-100)->name, "Me");
  EXPECT_EQ(manager_.LookupUser(-300)->name, "A Page");
  FBStreamPost own;
  own.actor_id = -100;
  own.source_id = -100;
  // The signed-in user's own post gives no user, although LookupUser finds that id.
  EXPECT_EQ(manager_.FindPostUser(own), nullptr);
  FBStreamPost on_page;
  on_page.actor_id = -999;
  on_page.source_id = -300;
  // Nobody has the id -999, so the answer falls back to the post's source, the page.
  ASSERT_NE(manager_.FindPostUser(on_page), nullptr);
  EXPECT_EQ(manager_.FindPostUser(on_page)->name, "A Page");
}

TEST_F(FBDataManagerTest, ASecondLoadWhileOneRunsDoesNothing) {
  std::mutex lock;
  std::condition_variable changed;
  bool release = false;
  // Holds the reply back until the test releases it, so the second LoadFriends surely meets a
  // running load. The time limit keeps a failing test from blocking the server for good.
  server_.Handle("/fql", [&](const HttpTestRequest&) {
    std::unique_lock guard(lock);
    changed.wait_for(guard, 10s, [&] { return release; });
    return HttpTestResponse{.body = kFriendsReply};
  });
  int loads = 0;
  manager_.WhenFriendsLoaded = [&](const std::string&) { ++loads; };
  manager_.LoadFriends();
  manager_.LoadFriends();
  {
    // The flag changes under the mutex the handler waits with. Otherwise the wake-up could fall
    // between its check and its sleep and be lost.
    const std::lock_guard guard(lock);
    release = true;
    changed.notify_all();
  }
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return !manager_.IsLoading(); }, 10s));
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(server_.request_count("/fql"), 1);
}

TEST_F(FBDataManagerTest, AServiceErrorEmptiesTheListsAndTheNextLoadWorks) {
  server_.Serve("/fql", {.body = kFriendsReply});
  Load();
  ASSERT_FALSE(manager_.data().friends.empty());
  int loads = 0;
  manager_.WhenFriendsLoaded = [&](const std::string&) { ++loads; };
  server_.Serve("/fql", {.body = R"({"error":{"code":190}})"});
  // Relies on IsLoading falling back to false after an error too, since Load waits for that.
  Load();
  EXPECT_TRUE(manager_.data().friends.empty());
  EXPECT_EQ(manager_.data().me.id, -100);  // only "MyInfo" rows change it
  // The callback reports successful loads only, so the error leaves the count at 0.
  EXPECT_EQ(loads, 0);
  server_.Serve("/fql", {.body = kFriendsReply});
  Load();
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(manager_.data().friends.size(), 2u);

  // A worker's snapshot stays whole while the UI thread resets the data.
  const std::shared_ptr<const FBFriendData> snapshot = manager_.Snapshot();
  // Reset must put new data in place rather than empty the shared object, or the snapshot would
  // lose its two friends as well.
  manager_.Reset();
  EXPECT_EQ(snapshot->friends.size(), 2u);
  EXPECT_TRUE(manager_.data().friends.empty());
  EXPECT_EQ(manager_.LookupUser(-100), nullptr);
}

}  // namespace
}  // namespace kerv
