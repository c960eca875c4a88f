/*
 * Checks the forwarding rules in three stages: what is read from a feed, which text and comments a
 * forward turns into, and what the window manager does when the publish call fails. The first two
 * are tables of plain values that need no window or client. The last one runs the real manager
 * with a one-thread pool, so its results arrive only while the test handles events. The manager is
 * a single shared object and has to be detached from each client before that client is destroyed.
 */
#include "mainwnd/forward_status.h"

#include "base/application_mailbox.h"
#include "base/jwapi/rest_client.h"
#include "fake_main_wnd_client.h"
#include "mainwnd/forward_text.h"
#include "mainwnd/status_wnd_mgr.h"
#include "status_feeds.h"
#include "support/qt_widget_app.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using testing_feeds::MakeStatusFeed;
using testing_feeds::StatusStory;

// No root is given here, which is what marks a status as the author's own and not a forward.
const StatusStory kOwnStatus{.status_id = 51, .author_id = 1001, .author = "Ann", .raw = "hi"};
const StatusStory kForwardOfAnother{.status_id = 52,
                                    .author_id = 1001,
                                    .author = "Ann",
                                    .raw = "Transfer fromBob:root",
                                    .root_id = 40,
                                    .root_author_id = 1002,
                                    .root_author = "Bob",
                                    .root_raw = "root"};
// The same author stands on both levels, 1001 and 1001, so a comment to the root author would
// reach the same person twice.
const StatusStory kForwardOfHerOwn{.status_id = 53,
                                   .author_id = 1001,
                                   .author = "Ann",
                                   .raw = "Transfer fromAnn:old",
                                   .root_id = 41,
                                   .root_author_id = 1001,
                                   .root_author = "Ann",
                                   .root_raw = "old"};

// A story of the web stream names its author by the stored, negated id, the feed service by the
// service's own.
StatusStory FromTheWebStream(StatusStory story) {
  // 1001 becomes -1001, while the root author's id keeps its sign. For kForwardOfHerOwn a plain
  // comparison of -1001 with 1001 would see two authors and wrongly offer the root option.
  story.author_id = -story.author_id;
  return story;
}

// Each story goes through a feed and back. The author id must come out as 1001 for both signs, and
// the option must depend on whether the root has another author, not on there being a root.
TEST(ForwardStatus, TheRootOptionIsOfferedOnlyForAForwardOfAnotherAuthor) {
  const struct {
    const char* what;
    StatusStory story;
    bool offered;
  } cases[] = {
      {"the friend's own status", kOwnStatus, false},
      {"a forward of another friend's status", kForwardOfAnother, true},
      {"a forward of the friend's own status", kForwardOfHerOwn, false},
      {"the web stream's forward of another friend's status", FromTheWebStream(kForwardOfAnother),
       true},
      {"the web stream's forward of the friend's own status", FromTheWebStream(kForwardOfHerOwn),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ForwardedStatus status = ForwardedStatus::FromFeed(MakeStatusFeed(c.story));
    EXPECT_EQ(status.status_id, c.story.status_id);
    EXPECT_EQ(status.author_id, 1001) << "status.set and the pages name the service's id";
    EXPECT_EQ(status.author_name, c.story.author);
    EXPECT_EQ(status.root_status_id, c.story.root_id);
    EXPECT_EQ(status.root_author_id, c.story.root_author_id);
    EXPECT_EQ(status.root_author_name, c.story.root_author);
    EXPECT_EQ(status.OffersRootComment(), c.offered);
  }
}

TEST(ForwardStatus, TheCommentIsWhatPrecedesThePrefillAndTheMarkerIsAddedOnce) {
  const ForwardedStatus forward = ForwardedStatus::FromFeed(MakeStatusFeed(kForwardOfAnother));
  const ForwardedStatus own = ForwardedStatus::FromFeed(MakeStatusFeed(kForwardOfHerOwn));
  // The status id is left out here; the words in front are still split off as a comment, but there
  // is nothing to attach them to.
  const ForwardedStatus no_id{.author_id = 1001, .author_name = "Ann"};
  // The marker for Ann comes first, then what she wrote without the root's text: "Transfer
  // fromBob:root" leaves "Transfer fromBob".
  const std::string prefill = "Transfer fromAnn:Transfer fromBob";
  using Comment = ForwardPost::Comment;
  struct Case {
    const char* what;
    const ForwardedStatus& status;
    std::string typed;
    bool friend_ticked, root_ticked;
    std::string text, comment;
    std::vector<Comment> comments;
  };
  // Blanks at the start of the typed text are dropped but those at its end stay: "  Great! "
  // before the prefill gives the comment "Great! ". The comment exists only while the whole
  // prefill is still found; once it is gone, "all mine" gets Ann's marker straight after it and no
  // comment is sent, whatever is ticked. The 15000 ms delay applies only when the friend's comment
  // goes first, so a root comment alone has delay 0.
  const Case cases[] = {
      {"a word in front, the friend ticked",
       forward,
       "  Great! " + prefill,
       true,
       false,
       "Great! " + prefill,
       "Great! ",
       {{1001, 52, 0}}},
      {"both ticked: the root's comment 15 s later",
       forward,
       "Great! " + prefill,
       true,
       true,
       "Great! " + prefill,
       "Great! ",
       {{1001, 52, 0}, {1002, 40, 15000}}},
      {"only the root ticked: at once",
       forward,
       "Great! " + prefill,
       false,
       true,
       "Great! " + prefill,
       "Great! ",
       {{1002, 40, 0}}},
      {"the prefill deleted: no comment, the marker appended",
       forward,
       "all mine",
       true,
       true,
       "all mineTransfer fromAnn",
       "",
       {}},
      {"nothing typed in front", forward, prefill + " ", true, true, prefill + " ", "", {}},
      {"the root option not offered",
       own,
       "Yes " + prefill,
       true,
       true,
       "Yes " + prefill,
       "Yes ",
       {{1001, 53, 0}}},
      {"a status without an id: no comment on it",
       no_id,
       "Yes " + prefill,
       true,
       true,
       "Yes " + prefill,
       "Yes ",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ForwardPost post =
        MakeForwardPost(c.status, c.typed, prefill, c.friend_ticked, c.root_ticked);
    EXPECT_EQ(post.text, c.text);
    EXPECT_EQ(post.comment, c.comment);
    // Stops the case on a different count, since the loop below indexes both lists by the expected
    // size.
    ASSERT_EQ(post.comments.size(), c.comments.size());
    for (size_t i = 0; i < c.comments.size(); ++i) {
      EXPECT_EQ(post.comments[i].owner_id, c.comments[i].owner_id) << i;
      EXPECT_EQ(post.comments[i].status_id, c.comments[i].status_id) << i;
      EXPECT_EQ(post.comments[i].delay_ms, c.comments[i].delay_ms) << i;
    }
  }
}

TEST(ForwardStatus, AForwardThatDoesNotGoOutIsToldAndKeptForTheNextWindow) {
  testing_support::EnsureWidgetApp();
  mainwnd_test::FakeMainWndClient client;
  // A REST client without addresses sends nothing: the call fails.
  client.rest = std::make_shared<jwapi::RestClient>();
  StatusWndMgr& manager = StatusWndMgr::Instance();
  manager.SetClient(&client);
  manager.PublishForward("Great! Transfer fromAnn", 52, 1001);
  // The failure is reported from the worker through the event loop, so the test has to handle
  // events while it waits.
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return !client.balloons.empty(); }, 30s));
  EXPECT_EQ(client.balloons[0].title, "Publish status");
  EXPECT_EQ(client.balloons[0].text, "Fail");
  EXPECT_TRUE(client.status_texts.empty()) << "the own status stays";
  // The text is kept under the id of the forwarded status: asking for 51 finds nothing and leaves
  // the text of 52 in place.
  EXPECT_EQ(manager.TakeUnsentForward(51), "");
  EXPECT_EQ(manager.TakeUnsentForward(52), "Great! Transfer fromAnn");
  EXPECT_EQ(manager.TakeUnsentForward(52), "") << "taken once";

  // A result that arrives after the account logged out changes nothing, not even for the next.
  manager.PublishForward("late", 52, 1001);
  manager.Detach(&client);
  mainwnd_test::FakeMainWndClient next;
  manager.SetClient(&next);
  // The one worker runs in order, and its results come back in order: once this one is back,
  // so is the late result.
  bool marker = false;
  // Posted to the first client's pool, behind the late publish; the inner post then queues behind
  // that publish's result.
  ASSERT_TRUE(client.GetThreadPool().Post(
      [&marker] { jwbase::PostToApplication([&marker] { marker = true; }); }));
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return marker; }, 30s));
  // Still the one balloon from the first publish, so the late failure was shown to neither client,
  // and no text was kept for status 52.
  EXPECT_EQ(client.balloons.size(), 1U);
  EXPECT_TRUE(next.balloons.empty());
  EXPECT_EQ(manager.TakeUnsentForward(52), "");
  // The manager outlives this test, so it must let go of the local client before that is
  // destroyed.
  manager.Detach(&next);
}

}  // namespace
}  // namespace jwtalk
