/*
 * Checks the Graph request helpers against a scripted HTTP server: building an FQL address,
 * recognising an error reply, the blocking query and the asynchronous request. The asynchronous
 * tests count WhenDone calls while pumping Qt events, because completions are queued and arrive
 * only when events are processed.
 */
#include "social/graph_request.h"

#include "graph_test_support.h"
#include "social/async_fb_http_req.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

namespace kerv {
namespace {

using namespace std::chrono_literals;
using testing_support::HttpTestRequest;
using testing_support::HttpTestResponse;
using testing_support::HttpTestServer;
using testing_support::WaitUntilProcessingEvents;

TEST(FqlUrlForQuery, EncodesTheQueryAndAppendsTheTokenAsItIs) {
  HttpTestServer server;
  const ScopedGraphService service(server);
  FBUserConfigInfo::Instance().SetAccessToken("AB|cd");
  FBUserConfigInfo::Instance().SetAccessToken("");  // ignored
  std::string query = "SELECT a FROM b WHERE c=1 AND d='x y'";
  const std::string url = FqlUrlForQuery(query);
  // The query string is encoded in place, so the caller's variable changes: a space becomes +, =
  // becomes %3D, and the quotes stay. The token's | is appended unencoded.
  EXPECT_EQ(query, "SELECT+a+FROM+b+WHERE+c%3D1+AND+d%3D'x+y'");
  EXPECT_EQ(url, server.Url("/fql?q=") + query + "&access_token=AB|cd");
}

// The code must be a non-zero number inside an error object: 190 counts, while 0 and the string
// "190" do not. Text that is not JSON, or is empty, is no error either.
TEST(CheckGraphError, OnlyAnErrorObjectWithANonZeroCodeIsAnError) {
  struct Case {
    const char* reply;
    bool error;
  };
  const Case cases[] = {
      {R"({"error":{"code":190,"message":"expired"}})", true},
      {R"({"error":{"code":0}})", false},
      {R"({"error":{"code":"190"}})", false},
      {R"({"error":"text"})", false},
      {R"({"data":[]})", false},
      {"not json", false},
      {"", false},
  };
  EnsureQtApp();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(CheckGraphError(c.reply), c.error);
  }
}

TEST(FqlQueryBlocking, AnswersDataOrNullAfterAnyFailure) {
  HttpTestServer server;
  const ScopedGraphService service(server);
  struct Case {
    HttpTestResponse answer;
    bool has_data;
  };
  // The 500 answer carries a well-formed data array, so the HTTP status alone must be enough to
  // discard it.
  const Case cases[] = {
      {{.body = R"({"data":[{"uid":1}]})"}, true},
      {{.body = R"({"error":{"code":102}})"}, false},
      {{.status = 500, .body = R"({"data":[1]})"}, false},
      {{.body = "<html>"}, false},
  };
  for (const Case& c : cases) {
    server.Serve("/fql", c.answer);
    // The blocking call runs on a worker thread, since the blocking helpers refuse the UI thread;
    // get() waits, so each case ends before the next answer is served.
    const Json::Value data = std::async(std::launch::async, [&] {
                               return FqlQueryBlocking(server.Url("/fql?q=x"));
                             }).get();
    EXPECT_EQ(data.isArray(), c.has_data);
  }
}

class AsyncFBHttpReqTest : public ::testing::Test {
 protected:
  AsyncFBHttpReqTest() { EnsureQtApp(); }
  HttpTestServer server_;
};

TEST_F(AsyncFBHttpReqTest, AFailedRunStillEndsAndKeepsTheEarlierResponse) {
  server_.Serve("/ok", {.body = "first"});
  AsyncFriendsLoader request(server_.Url("/ok"));
  int done = 0;
  request.WhenDone = [&] { ++done; };
  request.Start();
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return done == 1; }, 10s));
  EXPECT_EQ(request.GetResponse(), "first");

  // The same object is reused with a new address. The failed run still calls WhenDone, so done
  // reaches 2, but GetResponse keeps "first"; a caller cannot tell failure from the response text
  // alone.
  request.url = server_.Url("/missing");  // 404
  request.Start();
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return done == 2; }, 10s));
  EXPECT_EQ(request.GetResponse(), "first");
  EXPECT_FALSE(request.IsRunning());
}

TEST_F(AsyncFBHttpReqTest, StartTwiceDeliversOnlyTheSecondRun) {
  std::atomic<int> served{0};
  server_.Handle("/n", [&](const HttpTestRequest&) {
    return HttpTestResponse{.body = "run" + std::to_string(++served)};
  });
  AsyncFriendsLoader request(server_.Url("/n"));
  int done = 0;
  request.WhenDone = [&] { ++done; };
  request.Start();
  // Starting again while the first run is pending replaces it, so two starts give one WhenDone
  // call.
  request.Start();
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return done >= 1; }, 10s));
  // Give a stray first completion the chance to arrive; it must not.
  (void)WaitUntilProcessingEvents([&] { return done > 1; }, 200ms);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(request.IsRunning());
}

// Two flags under one mutex fix the order: the handler reports arrival, the test deletes the
// request, and only then is the reply released.
TEST_F(AsyncFBHttpReqTest, DeletingARunningRequestNeitherWaitsNorDelivers) {
  std::mutex lock;
  std::condition_variable changed;
  bool arrived = false;
  bool released = false;
  server_.Handle("/slow", [&](const HttpTestRequest&) {
    std::unique_lock guard(lock);
    arrived = true;
    changed.notify_all();
    // The reply is held until the test has deleted the request.
    changed.wait_for(guard, 10s, [&] { return released; });
    return HttpTestResponse{.body = "late"};
  });
  auto request = std::make_unique<AsyncFriendsLoader>(server_.Url("/slow"));
  bool done = false;
  request->WhenDone = [&] { done = true; };
  request->Start();
  {
    std::unique_lock guard(lock);
    // Without this wait the request could be deleted before it reached the server, and the
    // in-flight case would go untested.
    ASSERT_TRUE(changed.wait_for(guard, 10s, [&] { return arrived; }));
  }
  request.reset();  // returns while the service still holds the reply
  {
    const std::lock_guard guard(lock);
    released = true;
    changed.notify_all();
  }
  (void)WaitUntilProcessingEvents([&] { return done; }, 300ms);
  EXPECT_FALSE(done);
}

}  // namespace
}  // namespace kerv
