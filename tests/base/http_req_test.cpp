/*
 * Checks the blocking HttpReq and the AsyncWininetHttpReq that wraps one and reports through
 * WhenDone. A blocking request gets its address and options first, then Perform, and afterwards
 * yields status, error and body; ReadResponse tells whether the body matched its declared length.
 * The asynchronous form is configured through request(), begun with Start and needs Qt events
 * processed before its callback can run. Status 0 means that no answer arrived, and the error code
 * then separates a refused scheme from a transfer that was cut short.
 */
#include "base/http_req.h"

#include "base/http_req_holder.h"
#include "http_test_helpers.h"
#include "qt_app.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/wait_until.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <limits>

namespace jwbase {
namespace {

using base_test::ScopedServiceSettings;
using base_test::Text;
using namespace std::chrono_literals;
using testing_support::HttpTestResponse;
using testing_support::HttpTestServer;
using testing_support::WaitUntilProcessingEvents;

TEST(HttpReq, BuildsTheHeaderBlockFromAcceptableNamesOnly) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> headers;
    std::string block;
  };
  // The map orders names, so the empty name comes first and the "Z" name last. Leaving out either
  // end must not leave a stray line break: the separator stands only between headers that were
  // accepted.
  const Case cases[] = {
      {"two valid", {{"A", "1"}, {"B", "2"}}, "A: 1\r\nB: 2"},
      {"first left out", {{"", "x"}, {"B", "2"}}, "B: 2"},
      {"quote", {{"Bad\"Name", "x"}, {"C", "3"}}, "C: 3"},
      {"control character", {{std::string("Bad\x01"), "x"}}, ""},
      {"above 127", {{std::string("Caf\xc3\xa9"), "x"}, {"D", "4"}}, "D: 4"},
      {"last left out", {{"A", "1"}, {std::string("Z\x7f\x80"), "x"}}, "A: 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HttpReq::BuildHeaderBlock(c.headers), c.block);
  }
}

// A refused scheme shows as status 0 together with error 0, because no transfer was ever tried.
// The tests of stopped transfers below expect a non-zero error instead.
TEST(HttpReq, StopsAtOnceForSchemesOtherThanHttpAndHttps) {
  for (const char* url : {"ftp://127.0.0.1/file", "file:///etc/passwd"}) {
    SCOPED_TRACE(url);
    HttpReq req;
    req.SetUrl(url);
    req.Perform();
    EXPECT_EQ(req.GetStatus(), 0);
    EXPECT_EQ(req.GetError(), 0);
    EXPECT_FALSE(req.ReadResponse());
  }
}

class HttpReqServerTest : public ::testing::Test {
 protected:
  HttpTestServer server_;
};

TEST_F(HttpReqServerTest, ReadsTheStatusAndMatchesTheBodyAgainstContentLength) {
  server_.Serve("/ten", Text("0123456789"));
  HttpTestResponse chunked = Text(std::string(2500, 'c'));
  chunked.chunked = true;
  server_.Serve("/chunked", chunked);
  server_.Serve("/missing", Text("not here", 404));
  struct Case {
    const char* path;
    int status;
    // What ReadResponse returns, which is not a sign of success by itself: the 404 gives true
    // because its eight bytes match, and the whole chunked body gives false because there is no
    // length to match.
    bool complete;
    std::size_t size;
  };
  const Case cases[] = {{"/ten", 200, true, 10},
                        {"/chunked", 200, false, 2500},  // no Content-Length: false, body whole
                        {"/missing", 404, true, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    HttpReq req;
    req.SetUrl(server_.Url(c.path).c_str());
    req.Perform();
    EXPECT_EQ(req.GetStatus(), c.status);
    EXPECT_EQ(req.GetError(), 0);
    EXPECT_EQ(req.ReadResponse(), c.complete);
    EXPECT_EQ(req.GetBody().size(), c.size);
  }
}

TEST_F(HttpReqServerTest, SendsVerbHeadersAndBodyAndLeavesRedirectsAlone) {
  HttpTestResponse moved = Text("", 302);
  moved.headers.push_back({"Location", "/elsewhere"});
  server_.Serve("/form", moved);
  server_.Serve("/elsewhere", Text("followed"));
  // Redirects are not followed unless asked for, so the result is the empty body of the 302 and
  // not "followed".
  EXPECT_EQ(PostForm(server_.Url("/form"), "a=1&b=2"), "");
  const auto got = server_.LastRequest("/form");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->method, "POST");
  EXPECT_EQ(got->body, "a=1&b=2");
  EXPECT_EQ(got->Header("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(got->Header("keep-alive"), "300");
  EXPECT_EQ(got->Header("connection"), "keep-alive");
  EXPECT_EQ(got->Header("user-agent"), HttpReq::kAgent);
  // Has to come before the second request below, which does visit this address.
  EXPECT_EQ(server_.request_count("/elsewhere"), 0);

  HttpReq follow;
  follow.SetUrl(server_.Url("/form").c_str());
  follow.follow_redirects = true;
  follow.Perform();
  EXPECT_EQ(follow.GetStatus(), 200);
  EXPECT_TRUE(follow.ReadResponse());
  EXPECT_EQ(follow.GetBody(), "followed");
}

TEST_F(HttpReqServerTest, StopsReadingAtTheReadLimitAndKeepsWhatArrived) {
  // 20,000 bytes in 20 chunks, 100 ms apart, so a limit of 500 ms falls well inside the body.
  HttpTestResponse trickle = Text(std::string(20000, 't'));
  trickle.chunked = true;
  trickle.chunk_pause = 100ms;  // 20 chunks: two seconds in all
  server_.Serve("/slow", trickle);
  HttpReq req;
  req.SetUrl(server_.Url("/slow").c_str());
  req.read_limit = 500;  // 5,000 ms for the statistics form
  req.Perform();
  // The status arrived before the limit struck and is kept, so a caller has to look at
  // ReadResponse or the error to notice the cut.
  EXPECT_EQ(req.GetStatus(), 200);
  EXPECT_FALSE(req.ReadResponse());
  EXPECT_EQ(req.GetError(), CURLE_OPERATION_TIMEDOUT);
  // Both bounds matter: the part received before the timeout is kept, and it is not the whole
  // body.
  EXPECT_GT(req.GetBody().size(), 0u);
  EXPECT_LT(req.GetBody().size(), 20000u);
}

// A Perform stopped before the status arrived reports why, so that no caller takes it for a
// request that had nothing to do.
TEST_F(HttpReqServerTest, APerformStoppedByTheReadLimitOrByCancellingCarriesItsError) {
  HttpTestResponse late = Text("late");
  late.delay = 2s;
  server_.Serve("/late", late);
  struct Cancelling : HttpReq {
    std::atomic<int> asked{0};
    int cancel_from = 0;  // cancelled from this test on: 0 before the first step
    // Counts first and compares afterwards: with cancel_from 0 the very first question is answered
    // with yes, with 4 the fifth is.
    bool IsCancelled() override { return ++asked > cancel_from; }
  };
  struct Case {
    const char* name;
    int read_limit;
    int cancel_from;  // -1: never cancelled
    int error;
  };
  // The cases with a read_limit of 0 must end with the cancelling code, so 0 does not act as a
  // limit that expires at once.
  const Case cases[] = {{"read limit while waiting", 200, -1, CURLE_OPERATION_TIMEDOUT},
                        {"cancelled before the first step", 0, 0, CURLE_ABORTED_BY_CALLBACK},
                        {"cancelled while waiting", 0, 4, CURLE_ABORTED_BY_CALLBACK}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cancelling req;
    // The largest int stands in for "never", since the counter will not get past it during a 200
    // ms run.
    req.cancel_from = c.cancel_from < 0 ? std::numeric_limits<int>::max() : c.cancel_from;
    req.SetUrl(server_.Url("/late").c_str());
    req.read_limit = c.read_limit;
    req.Perform();
    // The server waits two seconds before it answers, so each case ends with no status received.
    EXPECT_EQ(req.GetStatus(), 0);
    EXPECT_EQ(req.GetError(), c.error);
  }
}

// Runs the same request against the same server twice, changing only whether the settings name the
// authority that issued the certificate. Without it the connection must fail with status 0 and an
// error, not fall back to an unchecked transfer.
TEST_F(HttpReqServerTest, ChecksTheCertificateOverHttps) {
  testing_support::TempDir dir;
  testing_support::TestCa ca(dir.path());
  const auto issued = ca.IssueServerCert("127.0.0.1");
  HttpTestServer tls({.tls = true, .cert_chain = issued.cert, .key = issued.key});
  tls.Serve("/s", Text("safe"));
  for (const bool trusted : {true, false}) {
    SCOPED_TRACE(trusted ? "trusted" : "unknown authority");
    ServiceSettings settings;
    settings.ca_bundle = trusted ? ca.ca_cert().string() : "";
    // Set before the request is made and undone at the end of each pass, so the second pass does
    // not inherit the first one's authority.
    ScopedServiceSettings scoped(settings);
    HttpReq req;
    req.SetUrl(tls.Url("/s").c_str());
    req.Perform();
    EXPECT_EQ(req.GetStatus(), trusted ? 200 : 0);
    EXPECT_EQ(req.GetError() == 0, trusted);
  }
}

// Adds the Qt application to the server fixture, since WhenDone is delivered through event
// processing, which the blocking tests do without.
class AsyncWininetHttpReqTest : public HttpReqServerTest {
 protected:
  void SetUp() override { base_test::EnsureQtApp(); }
};

TEST_F(AsyncWininetHttpReqTest, ReportsOnTheGuiThreadAndReadsTheBodyOnlyOn200) {
  server_.Serve("/ok", Text("body"));
  server_.Serve("/gone", Text("gone", 404));
  for (const char* path : {"/ok", "/gone"}) {
    SCOPED_TRACE(path);
    // Lives on the stack, so it must not delete itself on completion.
    AsyncWininetHttpReq req(/*auto_delete=*/false);
    req.request().SetUrl(server_.Url(path).c_str());
    // Starts at -1 because 0 is a real outcome, that of a request without an answer; the wait
    // below ends when the callback has replaced it.
    int status = -1;
    std::string body;
    req.WhenDone = [&](AsyncWininetHttpReq* done) {
      status = done->request().GetStatus();
      body = done->request().GetBody();
    };
    req.Start();
    ASSERT_TRUE(WaitUntilProcessingEvents([&] { return status != -1; }, 5s));
    // The 404 did carry the text "gone", but the asynchronous form leaves it unread, unlike a
    // direct ReadResponse.
    EXPECT_EQ(body, status == 200 ? "body" : "");
  }
}

TEST_F(AsyncWininetHttpReqTest, StartingTwiceCompletesOnlyTheSecondRun) {
  HttpTestResponse slow = Text("x");
  slow.delay = 100ms;
  server_.Serve("/slow", slow);
  int done = 0;
  // Allocated with new because the request frees itself when it is done; the pointer must not be
  // used once events are processed.
  auto* req = new AsyncWininetHttpReq(/*auto_delete=*/true);
  req->request().SetUrl(server_.Url("/slow").c_str());
  bool deleted_after = false;
  req->WhenDone = [&](AsyncWininetHttpReq*) {
    ++done;
    deleted_after = true;
  };
  req->Start();
  req->Start();
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return done == 1; }, 5s));
  // Goes on for 300 ms, well past the server's delay of 100 ms, so that a late completion of the
  // first run would be counted too.
  WaitUntilProcessingEvents([] { return false; }, 300ms);
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(deleted_after);
}

TEST_F(AsyncWininetHttpReqTest, DestroyingItWhileTheRequestRunsFreesNothingUnderTheJob) {
  HttpTestResponse slow = Text("x");
  slow.delay = 300ms;
  server_.Serve("/slow", slow);
  bool called = false;
  {
    AsyncWininetHttpReq req(/*auto_delete=*/false);
    req.request().SetUrl(server_.Url("/slow").c_str());
    req.WhenDone = [&](AsyncWininetHttpReq*) { called = true; };
    req.Start();
    // Waits without processing Qt events until the server has seen the request, so that the object
    // is destroyed while its transfer is under way.
    ASSERT_TRUE(
        testing_support::WaitUntil([&] { return server_.request_count("/slow") == 1; }, 5s));
  }
  // Outlasts the 300 ms delay, so the answer comes in after the object has gone; the callback must
  // stay silent then.
  WaitUntilProcessingEvents([] { return false; }, 500ms);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace jwbase
