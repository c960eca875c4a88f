/*
 * Builds a feed session on the contacts model and the client double, puts a main panel on it, and
 * writes stories straight into the feed table. A test stores its rows with StoreRow(), opens a
 * panel with MakePanel(), and calls Settle() when posted work has to finish. The fixture is itself
 * the session's host, so the session has to go before the fixture's members do.
 */
#include "feed_panel_env.h"

#include "ctrls/prompt.h"
#include "storage/data_manager.h"
#include "support/wait_until.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QWidget>

namespace mainwnd_test {

namespace {

using namespace std::chrono_literals;

// Prompts with a "Don't ask me again" box store their answer only for a window that owns them.
class PromptingWindow final : public QWidget, public ctrls::PromptOwner {};

}  // namespace

FeedPanelTest::FeedPanelTest() {
  client.contacts = &contacts;
  (void)client.config.SetUser("1000");
  // Made in the body, when the members that the host methods hand out, pump_ included, already
  // exist.
  session = std::make_unique<jwtalk::FeedSession>(this);
  client.feed_session = session.get();
}

FeedPanelTest::~FeedPanelTest() {
  // The window goes first because its panel works on the session; the client's pointer is then
  // cleared so that it never refers to a destroyed session.
  window.reset();
  client.feed_session = nullptr;
  session.reset();
}

jwtalk::MainPanel& FeedPanelTest::MakePanel(int skip, int feed_category) {
  window = std::make_unique<PromptingWindow>();
  panel = new jwtalk::MainPanel(client, window.get(), skip, feed_category);
  window->resize(363, 650);
  // The panel is given the window's size by hand, as no layout does it here. A later call replaces
  // the window, so references to the earlier panel must not be kept.
  panel->resize(363, 650);
  window->show();
  return *panel;
}

jwtalk::Feed FeedPanelTest::Story(int64_t id, int64_t actor, int32_t time, int type, int stype,
                                  const std::string& text) {
  jwtalk::Feed feed;
  feed.id = id;
  feed.actor = actor;
  feed.time = time;
  feed.type = type;
  feed.stype = stype;
  // Story 5 of actor 7 with stype 502 gets "7_5_502", so two stories differ here as soon as one of
  // the three numbers does.
  feed.biz = std::to_string(actor) + "_" + std::to_string(id) + "_" + std::to_string(stype);
  // Names and texts are joined into the XML unescaped, so a text passed in must not hold a bare &
  // or <.
  const std::string from = "<from><name>Friend " + std::to_string(actor) + "</name></from>";
  // Each kind carries its words where the service puts them: a photo's caption, a shared
  // link's title, a status's text.
  if (type == 7) {
    feed.content = "<feed>" + from + "<album><title>Album</title><photo><digest>" + text +
                   "</digest></photo></album></feed>";
  } else if (type == 1) {
    feed.content = "<feed>" + from + "<share><shared_link><title>" + text +
                   "</title></shared_link></share></feed>";
  } else {
    feed.content = "<feed>" + from + "<status><raw>" + text + "</raw></status></feed>";
  }
  return feed;
}

jwtalk::Feed FeedPanelTest::Status(int64_t id, int64_t actor, int32_t time,
                                   const std::string& text) {
  return Story(id, actor, time, 5, 502, text);
}

void FeedPanelTest::StoreRow(const jwtalk::Feed& feed, bool unread) {
  const auto db = contacts.model->OpenFeedDb();
  // A failed assertion leaves only this method; the calling test runs on without the row.
  ASSERT_TRUE(db);
  SQLite::Statement insert(*db,
                           "INSERT INTO feed(id, actor, [time], type, stype, content, biz, unread, "
                           "replycount, likescount, sharecount) VALUES(?,?,?,?,?,?,?,?,?,?,?)");
  // Parameters count from 1 and follow the column list of the statement, so a new column needs its
  // place in both.
  insert.bind(1, static_cast<int64_t>(feed.id));
  insert.bind(2, static_cast<int64_t>(feed.actor));
  insert.bind(3, feed.time);
  insert.bind(4, feed.type);
  insert.bind(5, feed.stype);
  insert.bind(6, feed.content);
  insert.bind(7, feed.biz);
  insert.bind(8, unread ? 1 : 0);
  insert.bind(9, feed.replycount);
  insert.bind(10, feed.likescount);
  insert.bind(11, feed.sharecount);
  insert.exec();
}

void FeedPanelTest::Settle() {
  // The condition is never true, so the wait lasts its full 50 ms and handles events all along;
  // its result says nothing.
  testing_support::WaitUntilProcessingEvents([] { return false; }, 50ms);
}

}  // namespace mainwnd_test
