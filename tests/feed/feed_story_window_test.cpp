// Story windows on a real feed session: one window per story, its place, size and title, the
// closing keys and prompt, comments arriving for it, and the comment box's focus.
#include "feed/feed_story_window.h"

#include "base/application_mailbox.h"
#include "config/config_impl.h"
#include "feed/feed_ctrl.h"
#include "feed/feed_ctrl_for_window.h"
#include "feed/feed_reply_edit_panel.h"
#include "feed/feed_reply_list.h"
#include "feed/feed_story_window_manager.h"
#include "feed/work_area.h"
#include "feed_items_env.h"
#include "notify/face_select_with_reply_sig.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace feed_items_test {
namespace {

using namespace std::chrono_literals;
using jwtalk::Feed;

constexpr char kTemplate[] = "<table><tr><td><font>{{title}}</font></td></tr></table>";
constexpr int64_t kActor = -100007;

Feed Status(int64_t id, const std::string& biz, const std::string& text = "Dinner at eight") {
  Feed feed = feed_test::Story(id, biz, kActor);
  feed.actorname = "Ann Lee";
  feed.statusraw = text;
  feed.canlike = true;
  feed.SetHtmlTemplate(kTemplate);
  return feed;
}

// Deferred deletes (closed windows, dropped pickers) run.
void Settle() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

class StoryWindowTest : public FeedItemsTest {
 protected:
  StoryWindowTest() { jwbase::PrepareApplicationMailbox(); }
  ~StoryWindowTest() override { Settle(); }
};

// The comment box opens its emoticon picker on the first focus and drops it when the focus
// goes; focusing the box of a shown item and moving the focus away again must be sound.
TEST_F(StoryWindowTest, FocusingTheCommentBoxOfAShownItemAndLeavingItIsSound) {
  jwbase::AppConfig().SetValue("main.faceselect-manual", 0);
  const Feed story = Status(11, "s_11_502_7");
  StoreRow(story);
  jwtalk::FeedCtrl item(story, session.get());
  item.resize(400, 10);
  item.ShowReplyList(true);
  item.show();
  QApplication::setActiveWindow(&item);
  item.FocusReplyEdit();
  jwtalk::FeedReplyEdit& edit = item.reply_list()->reply_edit();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return edit.face_select() != nullptr && edit.face_select()->isVisible(); }, 10s));

  QWidget elsewhere;
  elsewhere.show();
  QApplication::setActiveWindow(&elsewhere);
  elsewhere.setFocus();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return edit.face_select() == nullptr; }, 10s));
  Settle();
  QApplication::setActiveWindow(&item);
  item.FocusReplyEdit();
  Settle();
  EXPECT_TRUE(edit.hasFocus());
  EXPECT_EQ(edit.face_select(), nullptr) << "the picker opens by itself only once";
}

}  // namespace
}  // namespace feed_items_test
