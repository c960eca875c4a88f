// The status window manager over the main window's client double, a real contact model and a
// real feed session.
#include "mainwnd/status_wnd_mgr.h"

#include "feed_panel_env.h"
#include "mainwnd/forward_text.h"
#include "ui/ui_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace mainwnd_test {
namespace {

using jwtalk::StatusWndMgr;

// Keeps the id and name of every forward signal in order of arrival. The has_slots base drops the
// connection when the recorder is destroyed, so the session cannot call a dead one.
class ForwardRecorder : public sigslot::has_slots<> {
 public:
  void OnForward(int64_t id, const std::string& name) { forwards.emplace_back(id, name); }
  std::vector<std::pair<int64_t, std::string>> forwards;
};

class StatusWndMgrTest : public FeedPanelTest {
 protected:
  StatusWndMgrTest() {
    contacts.Add(7, "Anna Smith", {"Friends"});
    contacts.Add(8, "张三", {"同学"});
    session->SignalForwardToBuddy.connect(&recorder, &ForwardRecorder::OnForward);
    // The manager is one shared instance that outlives each test, so it gets this test's client
    // here and must lose it in the destructor.
    StatusWndMgr::Instance().SetClient(&client);
  }
  ~StatusWndMgrTest() override { StatusWndMgr::Instance().Detach(&client); }

  ForwardRecorder recorder;
};

TEST_F(StatusWndMgrTest, AContactsProfileLinkShowsTheirFeedsAndAnyOtherLinkOpensInTheBrowser) {
  StatusWndMgr& manager = StatusWndMgr::Instance();
  const std::string other_site = "https://example.org/profile.php?id=7";
  struct Case {
    const char* what;
    std::string link;
    int64_t user_id;
    std::string name;
    bool shows_feeds;
  };
  // Feeds are shown only when the link is the profile address, the id belongs to a contact in
  // either sign, and the name is not empty. The rows that expect the browser each break one of
  // these.
  const Case cases[] = {
      {"a friend's profile", jwtalk::ProfilePageAddress(7), 7, "Anna Smith", true},
      {"a friend by the chat's id", jwtalk::ProfilePageAddress(-8), -8, "张三", true},
      {"someone who is no contact", jwtalk::ProfilePageAddress(99), 99, "Nobody", false},
      {"a profile link without a name", jwtalk::ProfilePageAddress(7), 7, "", false},
      {"a friend's id on another site", other_site, 7, "Anna Smith", false},
      {"a page in the status text", "http://news.example.net/sleep", 7, "Anna Smith", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recorder.forwards.clear();
    client.web_pages.clear();
    // The counter is not reset between rows, unlike the two lists, so the check is for a
    // difference of one or none.
    const int shown = client.main_windows_shown;
    manager.OnStatusLink(c.link, c.user_id, c.name);
    if (c.shows_feeds) {
      EXPECT_EQ(client.main_windows_shown, shown + 1);
      ASSERT_EQ(recorder.forwards.size(), 1U);
      // The signal carries the negative form of the id: 7 goes out as -7, and -8 stays -8.
      EXPECT_EQ(recorder.forwards[0].first, c.user_id < 0 ? c.user_id : -c.user_id);
      EXPECT_EQ(recorder.forwards[0].second, c.name);
      EXPECT_TRUE(client.web_pages.empty());
    } else {
      EXPECT_EQ(client.main_windows_shown, shown);
      EXPECT_TRUE(recorder.forwards.empty());
      EXPECT_EQ(client.web_pages, std::vector<std::string>{c.link});
    }
  }
  // The last row left one page in web_pages, so a size that is still 1 below means the link was
  // not opened.
  manager.Detach(&client);
  manager.OnStatusLink(jwtalk::ProfilePageAddress(7), 7, "Anna Smith");
  EXPECT_TRUE(recorder.forwards.empty()) << "without a client nothing happens";
  EXPECT_EQ(client.web_pages.size(), 1U);
}

TEST_F(StatusWndMgrTest, ADelayedCommentGoesOutOnTimeAndLogOutDropsTheOnesStillWaiting) {
  ui::ManualClock clock;
  StatusWndMgr& manager = StatusWndMgr::Instance();
  manager.SendComment(1001, 51, "first", 0);
  manager.SendComment(-1002, 52, "second", 15000);
  ASSERT_EQ(client.feed_replies.size(), 1U) << "no delay: at once";
  const jwtalk::FeedReplyRequest& first = client.feed_replies[0];
  EXPECT_EQ(first.feed.type, 5);
  EXPECT_EQ(first.feed.actor, -1001) << "the author as the chat names them";
  EXPECT_EQ(first.feed.objid, 51);
  EXPECT_EQ(first.reply_to, 0);
  EXPECT_EQ(first.text, "first");
  EXPECT_TRUE(first.replier_id.empty());

  // One millisecond short of the 15000 the comment still waits; the next one sends it.
  clock.Advance(14999);
  EXPECT_EQ(client.feed_replies.size(), 1U);
  EXPECT_EQ(manager.pending_comments(), 1);
  clock.Advance(1);
  ASSERT_EQ(client.feed_replies.size(), 2U);
  EXPECT_EQ(client.feed_replies[1].feed.actor, -1002);
  EXPECT_EQ(client.feed_replies[1].feed.objid, 52);
  EXPECT_EQ(client.feed_replies[1].text, "second");
  EXPECT_EQ(manager.pending_comments(), 0);

  // A comment still waiting at log-out is the old account's: the next one never sends it.
  manager.SendComment(1001, 53, "late", 15000);
  manager.Detach(&client);
  EXPECT_EQ(manager.pending_comments(), 0);
  FakeMainWndClient next;
  manager.SetClient(&next);
  // 20000 is past the full delay, so a comment that had survived Detach would have reached the new
  // client by now.
  clock.Advance(20000);
  EXPECT_TRUE(next.feed_replies.empty());
  EXPECT_EQ(client.feed_replies.size(), 2U);
  manager.SendComment(1001, 54, "without a client", 0);
  // The next client is a local object, so the manager must let go of it before the test ends. The
  // comment after that is dropped, which keeps its count at 1.
  manager.Detach(&next);
  manager.SendComment(1001, 54, "without a client", 0);
  EXPECT_EQ(next.feed_replies.size(), 1U);
  EXPECT_EQ(client.feed_replies.size(), 2U);
}

}  // namespace
}  // namespace mainwnd_test
