/*
 * Runs AsyncHttpRequest and HttpKeeper against a local test server, and checks HttpDiskCache and
 * the URL text helpers directly. A request test scripts answers on the server, puts a request on a
 * keeper, lets a CompletionRecorder watch it and then starts it. Results reach the request's own
 * thread only while events are pumped, so the tests wait in RunToEnd or another pumping wait
 * before they compare what the recorder, the request and the server saw. The recorder has to watch
 * before the start. Server hit counts add up within a test, which makes the order of some case
 * tables matter.
 */
#include "base/async_http_request.h"

#include "base/http_disk_cache.h"
#include "base/http_file_sink.h"
#include "base/http_keeper.h"
#include "base/url_text.h"
#include "http_test_helpers.h"
#include "qt_app.h"
#include "support/child_process.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace jwbase {
namespace {

using base_test::CompletionRecorder;
using base_test::ScopedServiceSettings;
using base_test::Text;
using namespace std::chrono_literals;
using testing_support::HttpTestResponse;
using testing_support::HttpTestServer;
using testing_support::TempDir;
using testing_support::WaitUntilProcessingEvents;

class AsyncHttpRequestTest : public ::testing::Test {
 protected:
  void SetUp() override { base_test::EnsureQtApp(); }

  // A request on this test's own keeper (no disk cache unless the test makes one).
  std::unique_ptr<AsyncHttpRequest> NewRequest(const std::string& url,
                                               HttpKeeper* keeper = nullptr) {
    auto request = std::make_unique<AsyncHttpRequest>();
    // The keeper goes in as a bare pointer and stays owned by the test, which declares its own
    // keeper before the requests that use it.
    request->UseKeeperForTesting(keeper != nullptr ? keeper : &keeper_);
    request->SetUrl(url);
    return request;
  }

  // Starts the request and waits until it has delivered.
  bool RunToEnd(AsyncHttpRequest& request, CompletionRecorder& recorder) {
    // Read before Start and compared as a difference, so one recorder can serve many runs: at the
    // twentieth request of the keep-alive test, before is 19 and the wait ends at 20 calls.
    const int before = recorder.calls;
    request.Start();
    // Gives false if nothing was delivered within 10 seconds, so callers assert on it before
    // reading results that would be left over from an earlier run.
    return WaitUntilProcessingEvents([&] { return recorder.calls > before; }, 10s);
  }

  // Members are destroyed in reverse order: the server goes first, then the keeper. Requests local
  // to a test body are gone before either.
  HttpKeeper keeper_{"", 0};
  HttpTestServer server_;
};

TEST_F(AsyncHttpRequestTest, DeliversStatusAndBodyOnTheThreadThatMadeIt) {
  server_.Serve("/hello", Text("hello world"));
  CompletionRecorder recorder;
  // Listens through the overridden OnComplete while the recorder listens from outside, so one run
  // covers both ways of hearing about the end.
  struct Probe : AsyncHttpRequest {
    std::thread::id thread;
    int error = -1;
    void OnComplete(int, const std::string&, int e) override {
      thread = std::this_thread::get_id();
      error = e;
    }
  } probe;
  probe.UseKeeperForTesting(&keeper_);
  probe.SetUrl(server_.Url("/hello"));
  recorder.Watch(probe);
  ASSERT_TRUE(RunToEnd(probe, recorder));
  EXPECT_EQ(recorder.last_status, 200);
  EXPECT_EQ(recorder.last_body, "hello world");
  // A default thread id names no thread, so this also fails if OnComplete was never called.
  EXPECT_EQ(probe.thread, std::this_thread::get_id());
  EXPECT_EQ(probe.error, kHttpErrorNone);
  EXPECT_EQ(server_.LastRequest("/hello")->Header("user-agent"), "jwp");
}

TEST_F(AsyncHttpRequestTest, ANeverAnsweredRequestEndsWithTheTimeOutError) {
  HttpTestResponse silent;
  silent.never_answer = true;
  server_.Serve("/silent", silent);
  auto request = NewRequest(server_.Url("/silent"));
  // The 300 ms must stay well below the 10 seconds of RunToEnd, or the wait would give up before
  // the request reports its own time-out.
  request->set_timeout(300);  // 30,000 ms in the product
  CompletionRecorder recorder;
  recorder.Watch(*request);
  ASSERT_TRUE(RunToEnd(*request, recorder));
  EXPECT_EQ(request->error(), kHttpErrorTimeout);
  EXPECT_NE(recorder.last_status, 200);
}

TEST_F(AsyncHttpRequestTest, SendsTheCookieOfTheLastAnswerWhenStartedAgain) {
  // Sets the cookie only when the request brought none. The second answer therefore carries no
  // Set-Cookie, and the cookie the server sees then can only be the one kept from the first
  // answer.
  server_.Handle("/login", [](const testing_support::HttpTestRequest& r) {
    HttpTestResponse response = Text("ok");
    if (r.Header("cookie").empty()) {
      response.headers.push_back({"Set-Cookie", "sid=abc123"});
    }
    return response;
  });
  auto request = NewRequest(server_.Url("/login"));
  CompletionRecorder recorder;
  recorder.Watch(*request);
  ASSERT_TRUE(RunToEnd(*request, recorder));
  // Checked between the two runs because LastRequest shows the newer request once the second has
  // gone out.
  EXPECT_EQ(server_.LastRequest("/login")->Header("cookie"), "");
  EXPECT_EQ(request->cookie(), "sid=abc123");
  ASSERT_TRUE(RunToEnd(*request, recorder));
  EXPECT_EQ(server_.LastRequest("/login")->Header("cookie"), "sid=abc123");
}

// The cookie kept is the final answer's, whatever case its header is written in: one set by a
// redirect on the way is not the page's.
TEST_F(AsyncHttpRequestTest, KeepsTheCookieOfTheFinalAnswerOnly) {
  HttpTestResponse hop = Text("", 302);
  hop.headers.push_back({"Location", "/landing"});
  hop.headers.push_back({"Set-Cookie", "hop=1"});
  server_.Serve("/hop", hop);
  HttpTestResponse landing = Text("landed");
  landing.headers.push_back({"SET-COOKIE", "landing=2"});
  server_.Serve("/landing", landing);
  HttpTestResponse quiet_hop = hop;
  // Index 0 is the Location header because it was pushed first; a header pushed before it would be
  // overwritten instead and the redirect would still lead to /landing.
  quiet_hop.headers[0].second = "/quiet";
  server_.Serve("/quiet-hop", quiet_hop);
  server_.Serve("/quiet", Text("no cookie here"));
  struct Case {
    const char* path;
    const char* cookie;
  };
  // Both paths set hop=1 on the redirect. The first ends on an answer with its own cookie, which
  // must win; the second ends on an answer without one, where hop=1 must not show up.
  for (const Case c : {Case{"/hop", "landing=2"}, Case{"/quiet-hop", ""}}) {
    SCOPED_TRACE(c.path);
    auto request = NewRequest(server_.Url(c.path));
    CompletionRecorder recorder;
    recorder.Watch(*request);
    ASSERT_TRUE(RunToEnd(*request, recorder));
    EXPECT_EQ(recorder.last_status, 200);
    EXPECT_EQ(request->cookie(), c.cookie);
  }
}

TEST_F(AsyncHttpRequestTest, FollowsRedirectsUnlessToldNotTo) {
  HttpTestResponse moved = Text("", 302);
  moved.headers.push_back({"Location", "/target"});
  server_.Serve("/moved", moved);
  server_.Serve("/target", Text("arrived"));
  struct Case {
    bool no_redirect;
    int status;
    const char* body;
    int target_hits;
  };
  // The case that does not follow must come first, because hits on /target add up on the one
  // server. The other way round it would find the 1 left by the following case instead of 0.
  const Case cases[] = {{true, 302, "", 0}, {false, 200, "arrived", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.no_redirect ? "no-redirect" : "following");
    auto request = NewRequest(server_.Url("/moved"));
    request->set_no_redirect(c.no_redirect);
    CompletionRecorder recorder;
    recorder.Watch(*request);
    ASSERT_TRUE(RunToEnd(*request, recorder));
    EXPECT_EQ(recorder.last_status, c.status);
    EXPECT_EQ(recorder.last_body, c.body);
    EXPECT_EQ(server_.request_count("/target"), c.target_hits);
  }
}

TEST_F(AsyncHttpRequestTest, AddsTheProductRefererOnlyForTheSocialNetworksDomain) {
  server_.Serve("/page", Text("x"));
  ServiceSettings settings;
  settings.product_site = "http://www.zarn.test";
  struct Case {
    std::string domain;
    std::string referer;
  };
  // The domain is compared with the host text of the address, port included, so only the first
  // case matches. The expected value is product_site with /uninstall_feedback appended.
  const Case cases[] = {
      {"127.0.0.1:" + std::to_string(server_.port()), "http://www.zarn.test/uninstall_feedback"},
      {"127.0.0.1", ""},                                   // the port is part of the host text
      {"7.0.0.1:" + std::to_string(server_.port()), ""}};  // a suffix, not a sub-domain
  for (const auto& c : cases) {
    SCOPED_TRACE(c.domain);
    settings.social_web_domain = c.domain;
    // Made inside the loop and before the request, so each case runs with its own domain in force
    // for the whole life of its request.
    ScopedServiceSettings scoped(settings);
    auto request = NewRequest(server_.Url("/page"));
    CompletionRecorder recorder;
    recorder.Watch(*request);
    ASSERT_TRUE(RunToEnd(*request, recorder));
    EXPECT_EQ(server_.LastRequest("/page")->Header("referer"), c.referer);
  }
}

TEST_F(AsyncHttpRequestTest, DeliversNothingAfterCancelOrDestructionAndFreesCancelledAutoDeletes) {
  HttpTestResponse slow = Text("late");
  // The delay leaves time to cancel or destroy all the requests below before an answer could be
  // delivered.
  slow.delay = 200ms;
  server_.Serve("/slow", slow);
  struct Counting : AsyncHttpRequest {
    explicit Counting(int& completions, int& destroyed)
        : completions_(completions), destroyed_(destroyed) {}
    ~Counting() override { ++destroyed_; }
    void OnComplete(int, const std::string&, int) override { ++completions_; }
    int& completions_;
    int& destroyed_;
  };
  // The counters are declared before the objects that hold references to them, since the
  // destructor of kept still writes to destroyed when the test ends.
  int completions = 0;
  int destroyed = 0;
  CompletionRecorder recorder;

  Counting kept(completions, destroyed);  // cancelled, then kept by its owner
  kept.UseKeeperForTesting(&keeper_);
  kept.SetUrl(server_.Url("/slow"));
  recorder.Watch(kept);
  kept.Start();
  kept.Cancel();

  // A raw pointer because the request is to free itself. The test must not touch it after Cancel.
  auto* abandoned = new Counting(completions, destroyed);  // auto-delete, then cancelled
  abandoned->UseKeeperForTesting(&keeper_);
  abandoned->SetUrl(server_.Url("/slow"));
  abandoned->set_auto_delete(true);
  recorder.Watch(*abandoned);
  abandoned->Start();
  abandoned->Cancel();

  auto destroyed_early = std::make_unique<Counting>(completions, destroyed);
  destroyed_early->UseKeeperForTesting(&keeper_);
  destroyed_early->SetUrl(server_.Url("/slow"));
  recorder.Watch(*destroyed_early);
  destroyed_early->Start();
  // Makes sure a request for /slow has reached the server before the object goes. This wait pumps
  // no events, so nothing can be delivered in the meantime.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server_.request_count("/slow") >= 1; }, 5s));
  destroyed_early.reset();

  // Long enough for the slow answers to have come back had they not been dropped.
  WaitUntilProcessingEvents([] { return false; }, 500ms);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(recorder.calls, 0);
  // The kept request is not in this count: cancelling leaves it to its owner, and it lives until
  // the end of the test.
  EXPECT_EQ(destroyed, 2);  // the abandoned auto-delete request and the destroyed one
}

TEST_F(AsyncHttpRequestTest, AnAutoDeleteRequestCallsItsSlotsOnceAndFreesItself) {
  server_.Serve("/once", Text("1"));
  int destroyed = 0;
  struct Counting : AsyncHttpRequest {
    explicit Counting(int& d) : destroyed_(d) {}
    ~Counting() override { ++destroyed_; }
    int& destroyed_;
  };
  auto* request = new Counting(destroyed);
  request->UseKeeperForTesting(&keeper_);
  request->SetUrl(server_.Url("/once"));
  request->set_auto_delete(true);
  CompletionRecorder recorder;
  recorder.Watch(*request);
  request->Start();
  // Waits for the destructor rather than the recorder, because freeing is what is being tested.
  // The pointer is dangling from here on; only the recorder and the counter may be read.
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return destroyed == 1; }, 5s));
  EXPECT_EQ(recorder.calls, 1);
}

TEST_F(AsyncHttpRequestTest, ReusesOneKeptAliveConnectionForManyRequests) {
  server_.Serve("/small", Text("s"));
  CompletionRecorder recorder;
  // Each request ends before the next begins, so the connection is idle and can be taken again.
  // The request objects are new each time, which shows that the connection is held by the keeper
  // and not by the request.
  for (int i = 0; i < 20; ++i) {
    auto request = NewRequest(server_.Url("/small"));
    recorder.Watch(*request);
    ASSERT_TRUE(RunToEnd(*request, recorder));
  }
  EXPECT_EQ(server_.request_count("/small"), 20);
  EXPECT_EQ(server_.connection_count(), 1);
}

// Transfers are handed to the HTTP thread from several threads at once, while it sleeps and
// while it runs: none is lost, each completes once, and cancelled ones never complete.
TEST_F(AsyncHttpRequestTest, TheKeeperTakesEveryTransferHandedOverFromSeveralThreads) {
  server_.Serve("/n", Text("n"));
  HttpTestResponse silent;
  silent.never_answer = true;
  server_.Serve("/silent", silent);
  constexpr int kThreads = 4;
  constexpr int kEach = 40;
  // Transfers started on the keeper directly report without this thread's event loop, so the
  // counters are touched by other threads and have to be atomic.
  std::atomic<int> ok{0};
  std::atomic<int> other{0};
  std::atomic<int> cancelled_completed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        HttpTransferRequest request;
        request.url = server_.Url("/n");
        request.use_cache = false;
        keeper_.StartTransfer(std::move(request), [&](HttpTransferResult result) {
          (result.status == 200 && result.body == "n" ? ok : other)++;
        });
        // True for i = 0, 8, 16, 24 and 32, so each thread cancels 5 transfers, 20 in all, mixed
        // in among its 40 ordinary ones.
        if (i % 8 == 0) {
          HttpTransferRequest never;
          // This path never answers, so the transfer cannot complete with a normal answer before
          // the cancel below reaches it.
          never.url = server_.Url("/silent");
          never.use_cache = false;
          const auto id = keeper_.StartTransfer(std::move(never),
                                                [&](HttpTransferResult) { ++cancelled_completed; });
          keeper_.CancelTransfer(id);
        }
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  // Waits for the sum of both counters, 4 * 40 = 160, so that failed transfers end the wait too.
  // The next check then tells whether all 160 were good; a lost transfer runs into the 30 seconds.
  EXPECT_TRUE(testing_support::WaitUntil([&] { return ok + other == kThreads * kEach; }, 30s));
  EXPECT_EQ(ok, kThreads * kEach);
  EXPECT_EQ(cancelled_completed, 0);
}

// The transfers of one keeper run on handles kept from the ones before: nothing of a POST
// with its cookie, body and bound may reach the plain GET after it.
TEST_F(AsyncHttpRequestTest, ATransferCarriesNothingOfTheOneBefore) {
  server_.Serve("/form", Text("posted"));
  server_.Serve("/page", Text(std::string(3000, 'p')));
  CompletionRecorder recorder;
  auto post = NewRequest("");
  post->SetPost(server_.Url("/form"), "application/x-www-form-urlencoded", "a=1&b=2");
  post->set_cookie("sid=abc123");
  // The reply "posted" is 6 bytes and fits. The page fetched next has 3000 bytes, so a bound of
  // 100 left on the handle would make that GET fail.
  post->set_max_body_bytes(100);
  recorder.Watch(*post);
  ASSERT_TRUE(RunToEnd(*post, recorder));
  ASSERT_EQ(server_.LastRequest("/form")->method, "POST");
  // The second pass checks a GET that follows another GET, not only one that follows the POST.
  for (int i = 0; i < 2; ++i) {
    auto get = NewRequest(server_.Url("/page"));
    recorder.Watch(*get);
    ASSERT_TRUE(RunToEnd(*get, recorder));
    EXPECT_EQ(recorder.last_status, 200);
    EXPECT_EQ(recorder.last_body.size(), 3000U);
    const auto seen = server_.LastRequest("/page");
    EXPECT_EQ(seen->method, "GET");
    EXPECT_EQ(seen->body, "");
    EXPECT_EQ(seen->Header("cookie"), "");
    EXPECT_EQ(seen->Header("content-type"), "");
  }
}

TEST_F(AsyncHttpRequestTest, ChecksTheServersCertificateOverHttps) {
  TempDir dir;
  testing_support::TestCa ca(dir.path());
  // The certificate has to name the host used in the server's address, or the trusted case would
  // fail on the name.
  const auto issued = ca.IssueServerCert("127.0.0.1");
  HttpTestServer tls({.tls = true, .cert_chain = issued.cert, .key = issued.key});
  tls.Serve("/secure", Text("secret"));
  struct Case {
    const char* name;
    std::string ca_bundle;
    int status;
    int error;
  };
  // Server and certificate are the same in both cases; only the CA bundle differs. A refused
  // certificate means no HTTP answer at all, hence status 0 with the reason in the error.
  const Case cases[] = {{"trusted", ca.ca_cert().string(), 200, kHttpErrorNone},
                        {"unknown authority", "", 0, kHttpErrorCertificate}};
  // The trusted case runs first on the same keeper, so the second would also fail if a connection
  // accepted under the first bundle were used again.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceSettings settings;
    settings.ca_bundle = c.ca_bundle;
    ScopedServiceSettings scoped(settings);
    auto request = NewRequest(tls.Url("/secure"));
    CompletionRecorder recorder;
    recorder.Watch(*request);
    ASSERT_TRUE(RunToEnd(*request, recorder));
    EXPECT_EQ(recorder.last_status, c.status);
    EXPECT_EQ(request->error(), c.error);
  }
}

TEST_F(AsyncHttpRequestTest, RefusesAnAnswerLargerThanItsBound) {
  server_.Serve("/big", Text(std::string(5000, 'x')));
  auto request = NewRequest(server_.Url("/big"));
  request->set_max_body_bytes(1000);
  CompletionRecorder recorder;
  recorder.Watch(*request);
  ASSERT_TRUE(RunToEnd(*request, recorder));
  // Going over the bound is a failure, not a cut: 5000 bytes against 1000 give no status and no
  // partial body, although the server answered.
  EXPECT_EQ(recorder.last_status, 0);
  EXPECT_EQ(request->error(), kHttpErrorOverflow);
  EXPECT_TRUE(recorder.last_body.empty());
}

// A body written to a file: every byte counted as it arrives, nothing kept in memory, the
// bound ending a body that grows past it.
TEST_F(AsyncHttpRequestTest, WritesABodyIntoAFileSinkWithinItsBound) {
  const TempDir temp;
  std::string body(300000, 'p');
  // One odd byte in a run of equal ones makes the comparison below notice bytes that were shifted
  // or written out of order.
  body[12345] = 'q';
  server_.Serve("/package", Text(body));
  std::vector<std::uint64_t> counts;
  std::mutex counts_lock;
  // The bound is inclusive: 300000 lets the whole body through, 299999 ends it one byte short.
  for (const std::size_t bound : {body.size(), body.size() - 1}) {
    SCOPED_TRACE(bound);
    const std::string path = (temp / "package.part").string();
    // The callback gets the running total, not the size of each piece. It may be called off this
    // thread, hence the lock.
    const auto sink = jwbase::HttpFileSink::Create(path, [&](std::uint64_t bytes) {
      const std::lock_guard guard(counts_lock);
      counts.push_back(bytes);
    });
    ASSERT_TRUE(sink);
    auto request = NewRequest(server_.Url("/package"));
    request->set_file_sink(sink);
    request->set_max_body_bytes(bound);
    CompletionRecorder recorder;
    recorder.Watch(*request);
    ASSERT_TRUE(RunToEnd(*request, recorder));
    EXPECT_TRUE(recorder.last_body.empty());
    // Finish has to succeed after an overflow too, and comes before the file is read back.
    EXPECT_TRUE(sink->Finish());
    // Taken only after the request has ended: the callback needs the same lock and would block if
    // it were held during the run.
    const std::lock_guard guard(counts_lock);
    if (bound == body.size()) {
      EXPECT_EQ(recorder.last_status, 200);
      std::ifstream in(path, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), body);
      EXPECT_EQ(sink->bytes(), body.size());
      ASSERT_FALSE(counts.empty());
      EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
      EXPECT_EQ(counts.back(), body.size());
      EXPECT_EQ(std::filesystem::status(path).permissions(),
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    } else {
      EXPECT_EQ(recorder.last_status, 0);
      EXPECT_EQ(request->error(), kHttpErrorOverflow);
      // How much was written before the end depends on the pieces the body arrived in, so only the
      // upper limit is fixed.
      EXPECT_LE(sink->bytes(), bound);
    }
    counts.clear();
  }
}

TEST_F(AsyncHttpRequestTest, ServesARepeatedCacheableGetFromTheDiskCache) {
  TempDir dir;
  HttpKeeper cached((dir / "cache").string(), 1 << 20);
  HttpTestResponse picture = Text("picture bytes");
  picture.headers.push_back({"Cache-Control", "max-age=3600"});
  server_.Serve("/pic", picture);
  struct Case {
    bool use_cache;
    int hits_after_two;
  };
  // Hits add up over both cases: 2 without the cache, then 1 more with it. Had the first case
  // stored its answer, the second would send nothing and the count would stay at 2.
  for (const Case c : {Case{false, 2}, Case{true, 3}}) {
    SCOPED_TRACE(c.use_cache ? "cache on" : "cache off");
    CompletionRecorder recorder;
    for (int i = 0; i < 2; ++i) {
      auto request = NewRequest(server_.Url("/pic"), &cached);
      request->set_use_cache(c.use_cache);
      recorder.Watch(*request);
      ASSERT_TRUE(RunToEnd(*request, recorder));
      EXPECT_EQ(recorder.last_body, "picture bytes");
    }
    // Cache off: both went out. Cache on: the first filled the cache, the second stayed home.
    EXPECT_EQ(server_.request_count("/pic"), c.hits_after_two);
  }
}

TEST_F(AsyncHttpRequestTest, GoesDirectWhateverProxyTheEnvironmentNames) {
  server_.Serve("/direct", Text("no proxy"));
  // A port that nothing listens on, so a request that did go through the proxy would fail to
  // connect.
  const std::string closed =
      "http://127.0.0.1:" + std::to_string(testing_support::FreeLoopbackPort());
  for (const char* name : {"http_proxy", "https_proxy", "ALL_PROXY"}) {
    setenv(name, closed.c_str(), 1);
  }
  setenv("no_proxy", "", 1);
  auto request = NewRequest(server_.Url("/direct"));
  CompletionRecorder recorder;
  recorder.Watch(*request);
  // Kept in a variable and asserted only after the clean-up: a failing ASSERT leaves the test at
  // once and the proxy settings would reach later tests.
  const bool ended = RunToEnd(*request, recorder);
  for (const char* name : {"http_proxy", "https_proxy", "ALL_PROXY", "no_proxy"}) {
    unsetenv(name);
  }
  ASSERT_TRUE(ended);
  EXPECT_EQ(request->error(), kHttpErrorNone);
  EXPECT_EQ(recorder.last_status, 200);
  EXPECT_EQ(recorder.last_body, "no proxy");
}

TEST(HttpDiskCache, KeepsForeignFilesOfItsFolderThroughCountingAndTrimming) {
  TempDir dir;
  const auto folder = dir / "shared";
  std::filesystem::create_directories(folder);
  // A user's file, and one whose name looks like an entry but whose content is not ours.
  const auto notes = folder / "notes.txt";
  const auto lookalike = folder / std::string(64, 'a');
  // The temporary stream closes at the end of the statement, so all 3000 bytes are on disk before
  // the cache looks at the folder.
  std::ofstream(notes) << std::string(3000, 'n');
  std::ofstream(lookalike) << std::string(3000, 'l');
  HttpDiskCache cache(folder, 1000);
  cache.Init();
  // The folder holds 6000 bytes by now, six times the limit; none of them may count as the cache's
  // own.
  EXPECT_EQ(cache.used_bytes(), 0);
  const std::time_t now = 1'000'000;
  for (int i = 0; i < 6; ++i) {  // three times the limit: trimming runs
    cache.Store("http://a/" + std::to_string(i), std::string(400, 'x'), now + 60);
  }
  EXPECT_LE(cache.used_bytes(), 1000);
  EXPECT_EQ(cache.Lookup("http://a/5", now), std::string(400, 'x'));
  HttpDiskCache again(folder, 500);  // a smaller limit at the next start trims at once
  again.Init();
  EXPECT_LE(again.used_bytes(), 500);
  EXPECT_EQ(std::filesystem::file_size(notes), 3000u);
  EXPECT_EQ(std::filesystem::file_size(lookalike), 3000u);
}

TEST(HttpDiskCache, KeepsOnlyFreshEntriesAndDropsTheOldestOverItsLimit) {
  TempDir dir;
  HttpDiskCache cache(dir / "c", 1000);
  cache.Init();
  // Lookup and Store take the time as an argument, so a made-up moment will do and an entry can go
  // stale without waiting.
  const std::time_t now = 1'000'000;
  cache.Store("http://a/1", std::string(400, 'a'), now + 60);
  cache.Store("http://a/2", std::string(400, 'b'), now + 60);
  // Three bodies of 400 make 1200 bytes; dropping the oldest brings them to 800.
  cache.Store("http://a/3", std::string(400, 'c'), now + 60);  // over 1000: entry 1 goes
  EXPECT_FALSE(cache.Lookup("http://a/1", now));
  EXPECT_EQ(cache.Lookup("http://a/3", now), std::string(400, 'c'));
  EXPECT_LE(cache.used_bytes(), 1000);
  EXPECT_FALSE(cache.Lookup("http://a/2", now + 61));  // stale
  // Larger than the whole limit, so no amount of trimming could make room for it.
  cache.Store("http://a/huge", std::string(2000, 'h'), now + 60);
  EXPECT_FALSE(cache.Lookup("http://a/huge", now));

  struct Case {
    const char* cache_control;
    const char* expires;
    std::optional<std::time_t> until;
  };
  // max-age counts from now: 1,000,000 + 60 gives 1,000,060. private rules storing out despite its
  // max-age, and max-age=0 gives no time at all rather than now.
  const Case cases[] = {{"max-age=60", "", now + 60},   {"public, max-age=60", "", now + 60},
                        {"no-store", "", std::nullopt}, {"private, max-age=60", "", std::nullopt},
                        {"", "", std::nullopt},         {"max-age=0", "", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cache_control);
    EXPECT_EQ(HttpDiskCache::FreshUntil(c.cache_control, c.expires, "", now), c.until);
  }
}

TEST(UrlText, MatchesHostsReadsQueryValuesAndTellsWebAddresses) {
  struct HostCase {
    const char* url;
    bool matches;
  };
  // A sub-domain needs the dot before the name, so notexample.org fails although it ends in the
  // same letters. A port belongs to the host text, and an address without a scheme has no host to
  // match.
  const HostCase hosts[] = {{"http://example.org/x", true},
                            {"https://img.example.org/x", true},
                            {"http://example.org", true},
                            {"http://notexample.org/x", false},
                            {"http://example.org.evil/x", false},
                            {"http://example.org:8080/x", false},
                            {"example.org/x", false}};
  for (const auto& c : hosts) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(UrlHostMatches(c.url, "example.org"), c.matches);
  }
  EXPECT_EQ(GetUrlQueryValue("error", "a=1&error=denied&b=2"), "denied");
  EXPECT_EQ(GetUrlQueryValue("error", "a=1&error=denied"), "denied");
  EXPECT_EQ(GetUrlQueryValue("missing", "a=1&error=denied"), "");
  const std::pair<const char*, const char*> names[] = {
      {"http://h/a/b.jpg?x=1", "b.jpg"},     {"http://h/a/b.jpg", "b.jpg"},
      {"http://h/a/", ""},                   {"b.jpg", ""},
      {"b.jpg?x=1", ""},                     {"http://h/a/b.jpg?next=/c/d.png", "b.jpg"},
      {"http://h/a/b.jpg?x=1?y=/z", "b.jpg?x=1"}};
  for (const auto& [url, name] : names) {
    SCOPED_TRACE(url);
    EXPECT_EQ(FileNameFromUrl(url), name);
  }
  // The slash is encoded as well, and é becomes two escapes because its UTF-8 form has two bytes.
  EXPECT_EQ(UrlEncode("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
  const std::pair<const char*, bool> addresses[] = {{"https://127.0.0.1:4443/photo/1.png", true},
                                                    {"HTTP://h", true},
                                                    {"http://u:p@h:80/a", true},
                                                    {"http://[::1]/a.png", true},
                                                    {"photo/1.png", false},
                                                    {"/photo/1.png", false},
                                                    {"//h/a.png", false},
                                                    {"h:80/a.png", false},
                                                    {"ftp://h/a.png", false},
                                                    {"file:///a.png", false},
                                                    {"http:///a.png", false},
                                                    {"https://:80/a", false},
                                                    {"http://u@/a", false},
                                                    {"photo/1.png?next=http://h/", false}};
  for (const auto& [url, fetchable] : addresses) {
    SCOPED_TRACE(url);
    EXPECT_EQ(IsWebAddressWithHost(url), fetchable);
  }
}

}  // namespace
}  // namespace jwbase
