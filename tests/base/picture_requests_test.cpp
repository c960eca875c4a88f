/*
 * Drives PictureRequests with real fetches from a local server and records, in order, the answers
 * and pictures it hands back. A fetch first reports its answer, then its body is decoded on a
 * worker, and the picture is delivered on the test thread, which plays the GUI thread by
 * processing events. The tests pass in their own decode function, to count decodes or to hold them
 * at a gate while fetches are cancelled or replaced. Markers posted to the application mailbox let
 * them process what was posted earlier before they look at the record.
 */
#include "base/picture_requests.h"

#include "base/application_mailbox.h"
#include "base/http_keeper.h"
#include "gate.h"
#include "http_test_helpers.h"
#include "qt_app.h"
#include "support/http_test_server.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace jwbase {
namespace {

using namespace std::chrono_literals;
using testing_support::HttpTestResponse;
using testing_support::HttpTestServer;
using testing_support::WaitUntilProcessingEvents;

// What a registry handed back, in order, and where.
struct Handed {
  std::vector<std::string> events;  // "answer <key> <status>" or "picture <key> <url> <width>"
  // Thread of the latest picture; until one arrives it is a default id, which equals that of no
  // running thread.
  std::thread::id picture_thread;
};

// The callbacks keep a reference to `handed`, so it has to outlive the registry; the tests
// therefore declare it first.
std::unique_ptr<PictureRequests> NewRequests(Handed& handed, PictureRequests::Decode decode) {
  return std::make_unique<PictureRequests>(
      [&handed](const std::string& key, const std::string&, int status, const std::string&) {
        handed.events.push_back("answer " + key + " " + std::to_string(status));
      },
      std::move(decode),
      [&handed](const std::string& key, const std::string& url, const QImage& picture) {
        handed.events.push_back("picture " + key + " " + url + " " +
                                std::to_string(picture.width()));
        handed.picture_thread = std::this_thread::get_id();
      });
}

// Qt finds the format from the bytes themselves. Bytes it can't read give a null image, which
// would be recorded with width 0.
QImage DecodePng(const std::string& body) {
  return QImage::fromData(reinterpret_cast<const uchar*>(body.data()),
                          static_cast<int>(body.size()));
}

std::vector<std::string> Pictures(const Handed& handed) {
  std::vector<std::string> pictures;
  std::copy_if(handed.events.begin(), handed.events.end(), std::back_inserter(pictures),
               [](const std::string& event) { return event.starts_with("picture "); });
  return pictures;
}

// Until `decodes` have finished and what each posted back has run on this thread.
bool SettleDecodes(const std::atomic<int>& finished, int decodes) {
  if (!WaitUntilProcessingEvents([&] { return finished == decodes; }, 10s)) {
    return false;
  }
  bool marker = false;
  PostToApplication([&marker] { marker = true; });  // after every earlier post
  return WaitUntilProcessingEvents([&] { return marker; }, 10s);
}

class PictureRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_test::EnsureQtApp();
    PrepareApplicationMailbox();
    // The widths 7 and 9 differ so that a recorded picture shows which file it was decoded from.
    HttpTestResponse png;
    png.body = base_test::EncodedImage(7, 5, Qt::red);
    server_.Serve("/a.png", png);
    png.body = base_test::EncodedImage(9, 5, Qt::blue);
    server_.Serve("/b.png", png);
    server_.Serve("/missing.png", HttpTestResponse{.status = 404});
  }

  HttpKeeper keeper_{"", 0};
  HttpTestServer server_;
};

TEST_F(PictureRequestsTest, DecodesOnAWorkerAndHandsThePictureOverAfterTheAnswer) {
  Handed handed;
  std::atomic<bool> decoded_here{false};
  std::atomic<int> decoded{0};
  const auto gui = std::this_thread::get_id();
  auto requests = NewRequests(handed, [&](const std::string&, const std::string& body) {
    // Stored before the counter is raised, so the value is in place once the test sees the count.
    decoded_here = std::this_thread::get_id() == gui;
    QImage picture = DecodePng(body);
    ++decoded;
    return picture;
  });
  const std::string a = server_.Url("/a.png");
  requests->Start("k", a, &keeper_);
  requests->Start("gone", server_.Url("/missing.png"), &keeper_);
  // A key stays running through its decode, so null means that "k" is finished, not merely
  // answered.
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return requests->RunningUrl("k") == nullptr; }, 10s));
  ASSERT_TRUE(SettleDecodes(decoded, 1));
  // This would also be false if no decode had run, but the wait above has already counted one.
  EXPECT_FALSE(decoded_here);
  EXPECT_EQ(handed.picture_thread, gui);
  // A failed answer is answered and never decoded; a picture comes after its own answer.
  EXPECT_EQ(std::count(handed.events.begin(), handed.events.end(), "answer gone 404"), 1);
  const auto answer = std::find(handed.events.begin(), handed.events.end(), "answer k 200");
  const auto picture =
      std::find(handed.events.begin(), handed.events.end(), "picture k " + a + " 7");
  ASSERT_NE(answer, handed.events.end());
  ASSERT_NE(picture, handed.events.end());
  // Events are appended as they arrive, so a lower position means an earlier delivery.
  EXPECT_LT(answer, picture);
  // Two answers and one picture; a picture for the failed fetch would make four.
  EXPECT_EQ(handed.events.size(), 3u);
}

int Answers(const Handed& handed) {
  return static_cast<int>(
      std::count_if(handed.events.begin(), handed.events.end(),
                    [](const std::string& e) { return e.starts_with("answer "); }));
}

// While a picture is decoded its key still counts as running; a fetch cancelled or replaced
// meanwhile, or a registry gone meanwhile, gets nothing of it.
TEST_F(PictureRequestsTest, APictureDecodedForACancelledReplacedOrGoneFetchReachesNobody) {
  const std::string a = server_.Url("/a.png");
  const std::string b = server_.Url("/b.png");
  // The gates stop workers inside the decode, which gives the test a fixed moment to cancel,
  // replace or destroy. They are declared before the registries and so outlive them.
  base_test::Gate gate_a;
  base_test::Gate gate_b;
  std::atomic<int> done_a{0};
  std::atomic<int> done_b{0};
  // Pictures of /a.png wait at one gate, those of /b.png at the other.
  const PictureRequests::Decode decode = [&](const std::string& url, const std::string& body) {
    const bool is_a = url.ends_with("/a.png");
    (is_a ? gate_a : gate_b).Wait();
    QImage picture = DecodePng(body);
    // Counts decodes whose picture is later dropped as well, which is how the test knows that the
    // stale ones are through.
    ++(is_a ? done_a : done_b);
    return picture;
  };
  Handed handed;
  auto requests = NewRequests(handed, decode);
  Handed gone_handed;
  auto gone = NewRequests(gone_handed, decode);
  requests->Start("replaced", a, &keeper_);
  requests->Start("cancelled", a, &keeper_);
  gone->Start("k", a, &keeper_);
  // All three fetches have answered and gate_a is still shut, so each has a picture outstanding
  // when the next calls replace, cancel or destroy it.
  ASSERT_TRUE(WaitUntilProcessingEvents(
      [&] { return Answers(handed) == 2 && Answers(gone_handed) == 1; }, 10s));
  ASSERT_NE(requests->RunningUrl("replaced"), nullptr);
  EXPECT_EQ(*requests->RunningUrl("replaced"), a);
  requests->Start("replaced", b, &keeper_);
  requests->Cancel("cancelled");
  gone.reset();
  // The third answer belongs to the new fetch of /b.png, whose picture then waits at gate_b.
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return Answers(handed) == 3; }, 10s));

  // The old pictures come back while the new fetch of the key is still being decoded.
  gate_a.Open();
  // Three decodes of /a.png: the replaced fetch, the cancelled one and that of the destroyed
  // registry.
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return done_a == 3; }, 10s));
  bool marker = false;
  PostToApplication([&marker] { marker = true; });  // after the old pictures' posts
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return marker; }, 10s));
  // The old picture of "replaced" has the same key as the fetch now running. Matching by key alone
  // would hand it over here with width 7.
  EXPECT_TRUE(Pictures(handed).empty());
  ASSERT_NE(requests->RunningUrl("replaced"), nullptr);
  EXPECT_EQ(*requests->RunningUrl("replaced"), b);
  gate_b.Open();
  ASSERT_TRUE(SettleDecodes(done_b, 1));
  EXPECT_EQ(Pictures(handed), std::vector<std::string>{"picture replaced " + b + " 9"});
  EXPECT_EQ(requests->RunningUrl("replaced"), nullptr);
  // The one answer came before the reset; the picture decoded afterwards added nothing.
  EXPECT_EQ(gone_handed.events, std::vector<std::string>{"answer k 200"});
}

}  // namespace
}  // namespace jwbase
