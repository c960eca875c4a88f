/*
 * Checks the stanzas that the feed tasks build and the ones they accept, with a fake client in
 * place of the connection. The building tests call Send and compare the prepared stanza with
 * expected XML in canonical form. The receiving tests hand a task to the runner, run the client
 * and pass stanzas in through Deliver, whose result tells whether one was taken, while sigslot
 * sinks record what the task emits. The fixture replaces the global graph settings during each
 * test, since the tasks take pushed messages by the feed domain set there.
 */
#include "social/feed_tasks.h"

#include "fake_task_client.h"
#include "social/feed_talk_extension.h"
#include "social/graph_settings.h"

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

using talk_test::Canonical;
using talk_test::FakeTaskClient;

// Used by the request for new items and by the xfeed element in messages. Reply lists, counts and
// read marks each have a namespace of their own, spelled out in their tests.
constexpr char kFeedNs[] = "http://chat.zarn.im/xfeed";

// The kind varies by test, while the other values are fixed and distinct, so each can be
// recognised where it lands in a stanza: 9001 as resid, -42 as owner or actor, res-1 as resource.
Feed Story(int type, int stype) {
  Feed feed;
  feed.type = type;
  feed.stype = stype;
  feed.objid = 9001;
  feed.actor = -42;
  feed.resource = "res-1";
  return feed;
}

// The settings are global to the process, so a changed feed domain would leak into later tests if
// the destructor did not put the saved copy back.
class FeedTasksTest : public ::testing::Test {
 protected:
  FeedTasksTest() : saved_(kerv::GetGraphSettings()) {
    // Starts from a copy of the current settings, so everything but the feed domain keeps its
    // value.
    kerv::GraphSettings settings = saved_;
    settings.feed_domain = "feed.chat.example";
    kerv::SetGraphSettings(settings);
  }
  ~FeedTasksTest() override { kerv::SetGraphSettings(saved_); }

  kerv::GraphSettings saved_;
  // A fixture member outlives the tasks that a test body holds as locals, and those tasks are
  // given a pointer to it.
  FakeTaskClient client_;
};

// Notice ids are negative inside the program, but the request carries them without the sign: -35
// goes out as 35.
TEST_F(FeedTasksTest, TheFeedIqCarriesBothStartIdsAsPositiveNumbers) {
  FeedTask task(&client_, 120, -35);
  task.Send();
  // The task makes up its own id, so the expected text takes it from the task.
  EXPECT_EQ(task.prepared()->Str(), Canonical("<iq xmlns='jabber:client' type='get' id='" +
                                              task.task_id() + "'><query xmlns='" + kFeedNs +
                                              "'><xfeed begin='120'/><reply begin='35'/>"
                                              "</query></iq>"));
}

TEST_F(FeedTasksTest, CommentsCarryTheirKindAndASequenceFromOne) {
  // The sequence is shared by all reply tasks of the process. Without the reset, comments sent by
  // an earlier test would shift the ids expected here.
  FeedReplyTask::ResetSequenceForTesting();
  struct Case {
    Feed feed;
    std::string xfeed_open;
    std::string resid;
  };
  // Type and stype together pick the kind. The pair 2 and 299 has none: the type attribute is left
  // out and resid is empty, yet the comment still uses up number 3.
  const Case cases[] = {
      {Story(5, 701), "<xfeed xmlns='" + std::string(kFeedNs) + "' type='reply_status' id='1'>",
       "9001"},
      {Story(2, 206), "<xfeed xmlns='" + std::string(kFeedNs) + "' type='reply_friend' id='2'>",
       "9001"},
      {Story(2, 299), "<xfeed xmlns='" + std::string(kFeedNs) + "' id='3'>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xfeed_open);
    // Each case gets a new task and the numbers still run 1, 2, 3, so the sequence does not belong
    // to the single task.
    FeedReplyTask task(&client_);
    // The angle brackets in the text must come out escaped. The values -7 and lead leave no trace
    // in the expected stanza, and the owner keeps its minus sign.
    task.Send(FeedReplyRequest{c.feed, "-7", 55, "lead", "the <text>"});
    EXPECT_EQ(task.prepared()->Str(),
              Canonical("<message xmlns='jabber:client' type='common'>" + c.xfeed_open + "<resid>" +
                        c.resid +
                        "</resid><ownerid>-42</ownerid>"
                        "<replyid>55</replyid><content>the &lt;text&gt;</content></xfeed>"
                        "</message>"));
  }
}

TEST_F(FeedTasksTest, ListCountAndReadMarkRequests) {
  ReqFeedReplyTask list(&client_);
  // Without ids the feedreply element is empty and names the item by stype, actor and resource.
  list.Send(FeedReplyListRequest{Story(2, 206), {}});
  EXPECT_EQ(list.prepared()->Str(),
            Canonical("<iq xmlns='jabber:client' type='get' id='" + list.task_id() +
                      "'><query xmlns='http://chat.zarn.im/xfeed/reply'><feedreply stype='206' "
                      "actor='-42' resource='res-1'/></query></iq>"));
  ReqFeedReplyTask two(&client_);
  two.Send(FeedReplyListRequest{Story(2, 206), {3, 4}});
  // With ids the same element gets them as text, joined by commas. Only that fragment is checked,
  // as the rest is covered above.
  EXPECT_NE(two.prepared()->Str().find(">3,4</feedreply>"), std::string::npos);

  ReqFeedReplyCountTask count(&client_);
  // Here the ids sit in a feedid child element, not directly in feedreply as in the list request.
  count.Send({11, 12});
  EXPECT_EQ(count.prepared()->Str(),
            Canonical("<iq xmlns='jabber:client' type='get' id='" + count.task_id() +
                      "'><query xmlns='http://chat.zarn.im/xfeed/replycount'><feedreply>"
                      "<feedid>11,12</feedid></feedreply></query></iq>"));

  FeedReplyReadTask by_id(&client_);
  // The sign is kept in this request, in contrast to the start ids of the feed request.
  by_id.Send(-77);
  EXPECT_EQ(by_id.prepared()->Str(),
            Canonical("<iq xmlns='jabber:client' type='set' id='" + by_id.task_id() +
                      "'><query xmlns='http://chat.zarn.im/removenotify' type='removebyid'>"
                      "<notifyid>-77</notifyid></query></iq>"));
  FeedResourceReadTask by_source(&client_);
  // Marks by stype and resource, so the item's objid does not appear.
  by_source.Send(Story(2, 206));
  EXPECT_EQ(by_source.prepared()->Str(),
            Canonical("<iq xmlns='jabber:client' type='set' id='" + by_source.task_id() +
                      "'><query xmlns='http://chat.zarn.im/removenotify' type='removebysource'>"
                      "<stype>206</stype><resource>res-1</resource></query></iq>"));
}

TEST_F(FeedTasksTest, CountsLeaveOutOnlyTheUnreadablePairs) {
  // A raw pointer, because the runner takes ownership further down while the test first has to
  // connect the signal, send the request and read the id.
  auto* task = new ReqFeedReplyCountTask(&client_);
  std::vector<std::vector<std::pair<int64_t, int32_t>>> emitted;
  // A local struct cannot reach the variables of the test body, so it is given a pointer to the
  // vector it fills.
  struct Sink : sigslot::has_slots<> {
    void On(const std::vector<std::pair<int64_t, int32_t>>& c) { got->push_back(c); }
    std::vector<std::vector<std::pair<int64_t, int32_t>>>* got;
  } sink;
  sink.got = &emitted;
  task->SignalCounts.connect(&sink, &Sink::On);
  task->Send({1, 2, 3});
  // Copied before the task is handed over, so building the answers below does not depend on the
  // task still being alive.
  const std::string id = task->task_id();
  net::StartTask(std::unique_ptr<ReqFeedReplyCountTask>(task));
  client_.Run();
  const std::string ns = "http://chat.zarn.im/xfeed/replycount";
  // Another id, and a first feedreply without a count: not taken.
  EXPECT_FALSE(client_.Deliver("<iq xmlns='jabber:client' type='result' id='x" + id +
                               "'><query xmlns='" + ns +
                               "'><feedreply id='1' count='2'/>"
                               "</query></iq>"));
  // The id fits this time, but a first feedreply without a count means that the stanza is not
  // taken at all.
  EXPECT_FALSE(client_.Deliver("<iq xmlns='jabber:client' type='result' id='" + id +
                               "'><query xmlns='" + ns + "'><feedreply id='1'/></query></iq>"));
  EXPECT_TRUE(client_.Deliver(
      "<iq xmlns='jabber:client' type='result' id='" + id + "'><query xmlns='" + ns +
      "'><feedreply id='1' count='4'/><feedreply id='2' count='-1'/>"
      "<feedreply id='x' count='3'/><feedreply id='3' count='0'/></query></iq>"));
  // One emission in total, so the two refused stanzas emitted nothing. Of the four pairs, the
  // negative count and the id that is no number are left out; a count of 0 is valid and stays.
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_EQ(emitted[0], (std::vector<std::pair<int64_t, int32_t>>{{1, 4}, {3, 0}}));
}

TEST_F(FeedTasksTest, TheFeedTaskTakesOnlyItsAnswerAndTheFeedDomainsMessages) {
  // Handed to the runner below, after its three signals have been connected and its request
  // prepared.
  auto* task = new FeedTask(&client_, 1, -1);
  struct Sink : sigslot::has_slots<> {
    // Both pointers arrive with ownership, so the slot wraps them at once; otherwise each
    // delivered item would leak.
    void Items(const std::string& from, Feed* feed, std::vector<FeedReply>* replies) {
      senders.push_back(from);
      const std::unique_ptr<Feed> owned_feed(feed);  // the receiver owns both
      const std::unique_ptr<std::vector<FeedReply>> owned_replies(replies);
    }
    void ItemEnd(int64_t end) { item_ends.push_back(end); }
    void NoticeEnd(int64_t end) { notice_ends.push_back(end); }
    std::vector<std::string> senders;
    std::vector<int64_t> item_ends;
    std::vector<int64_t> notice_ends;
  } sink;
  task->SignalItems.connect(&sink, &Sink::Items);
  task->SignalItemRangeEnd.connect(&sink, &Sink::ItemEnd);
  task->SignalNoticeRangeEnd.connect(&sink, &Sink::NoticeEnd);
  task->Send();
  const std::string id = task->task_id();
  net::StartTask(std::unique_ptr<FeedTask>(task));
  client_.Run();
  const std::string q = std::string("<query xmlns='") + kFeedNs + "'>";

  // A spoofed result (another sender) and one for another id are not taken.
  EXPECT_FALSE(
      client_.Deliver("<iq xmlns='jabber:client' type='result' from='evil@x.example' "
                      "id='" +
                      id + "'>" + q +
                      "<xfeed end='5'/><reply end='6'/>"
                      "</query></iq>"));
  EXPECT_FALSE(client_.Deliver("<iq xmlns='jabber:client' type='result' id='other'>" + q +
                               "<xfeed end='5'/><reply end='6'/></query></iq>"));
  // Checked before the real answer, since a range end recorded for a refused result would be
  // hidden by the one that follows.
  EXPECT_TRUE(sink.item_ends.empty());
  // The answer that is taken has the right id and no sender at all.
  EXPECT_TRUE(client_.Deliver("<iq xmlns='jabber:client' type='result' id='" + id + "'>" + q +
                              "<xfeed end='5'/><reply end='6'/></query></iq>"));
  EXPECT_EQ(sink.item_ends, std::vector<int64_t>{5});
  // The end of the notice range is passed on as it arrived, positive, without being turned into a
  // negative notice id.
  EXPECT_EQ(sink.notice_ends, std::vector<int64_t>{6});

  // A message from another domain is not taken; one from the feed domain without a usable item
  // is taken and dropped.
  const std::string empty_item = std::string("<xfeed xmlns='") + kFeedNs + "'/>";
  EXPECT_FALSE(
      client_.Deliver("<message xmlns='jabber:client' type='common' "
                      "from='feed.other.example'>" +
                      empty_item + "</message>"));
  EXPECT_TRUE(
      client_.Deliver("<message xmlns='jabber:client' type='common' "
                      "from='feed.chat.example'>" +
                      empty_item + "</message>"));
  // The right domain is not enough: a plain chat message without an xfeed element is left for
  // others.
  EXPECT_FALSE(
      client_.Deliver("<message xmlns='jabber:client' type='common' "
                      "from='feed.chat.example'><body>hi</body></message>"));
  // The empty item was taken above, but nothing was emitted for it.
  EXPECT_TRUE(sink.senders.empty());
}

// Both tasks wait for the same kind of push and share a namespace; the type attribute, by id or by
// source, decides which one takes it. A push that is taken has to be answered with a result.
TEST_F(FeedTasksTest, ReadMarkPushesOnlyFromTheServiceAndEachAnswered) {
  auto* by_id = new FeedReplyReadTask(&client_);
  auto* by_source = new FeedResourceReadTask(&client_);
  struct Sink : sigslot::has_slots<> {
    // Each slot records what it was called with, so the test can tell that a push reached one task
    // and not the other.
    void Id(int64_t id) { ids.push_back(id); }
    void Source(int32_t stype, const std::string& resource) {
      sources.emplace_back(stype, resource);
    }
    std::vector<int64_t> ids;
    std::vector<std::pair<int32_t, std::string>> sources;
  } sink;
  by_id->SignalNoticeRead.connect(&sink, &Sink::Id);
  by_source->SignalResourceRead.connect(&sink, &Sink::Source);
  // Listeners: never sent, only started so that they take pushes.
  net::StartTask(std::unique_ptr<FeedReplyReadTask>(by_id));
  net::StartTask(std::unique_ptr<FeedResourceReadTask>(by_source));
  // Anything sent while the tasks start is thrown away by the line below, so the answers collected
  // at the end belong to the pushes alone.
  client_.Run();
  (void)client_.TakeSent();
  const std::string ns = "http://chat.zarn.im/removenotify";
  EXPECT_FALSE(
      client_.Deliver("<iq xmlns='jabber:client' type='set' id='p1' "
                      "from='mallory@evil.example/x'><query xmlns='" +
                      ns + "' type='removebyid'><notifyid>8</notifyid></query></iq>"));
  EXPECT_TRUE(
      client_.Deliver("<iq xmlns='jabber:client' type='set' id='p2' "
                      "from='feed.chat.example'><query xmlns='" +
                      ns + "' type='removebyid'><notifyid>8</notifyid></query></iq>"));
  // A push without a sender is accepted, just as one from the feed domain is.
  EXPECT_TRUE(client_.Deliver("<iq xmlns='jabber:client' type='set' id='p3'><query xmlns='" + ns +
                              "' type='removebysource'><stype>206</stype>"
                              "<resource>r9</resource></query></iq>"));
  // The sender is acceptable here, but an stype that is not a number makes the push unusable, so
  // it is neither taken nor answered.
  EXPECT_FALSE(client_.Deliver("<iq xmlns='jabber:client' type='set' id='p4'><query xmlns='" + ns +
                               "' type='removebysource'><stype>x</stype>"
                               "<resource>r9</resource></query></iq>"));
  // The first push carried the same id 8 from a sender outside the feed domain. A single entry
  // shows that only the second one was reported.
  EXPECT_EQ(sink.ids, std::vector<int64_t>{8});
  ASSERT_EQ(sink.sources.size(), 1u);
  EXPECT_EQ(sink.sources[0], std::make_pair(206, std::string("r9")));
  const std::vector<std::string> answers = client_.TakeSent();
  ASSERT_EQ(answers.size(), 2u);  // each taken push is answered
  EXPECT_NE(answers[0].find("type=\"result\""), std::string::npos) << answers[0];
  // The answer repeats the id of the push it belongs to, and the answers come in the order of the
  // pushes.
  EXPECT_NE(answers[0].find("p2"), std::string::npos);
  EXPECT_NE(answers[1].find("p3"), std::string::npos);
}

TEST(FeedTalkExtension, ServesTheFeedRequests) {
  const FeedTalkExtension extension;
  // Comparing whole vectors fixes the order of the ids as well as the set, so adding a request
  // means changing this list.
  EXPECT_EQ(extension.RequestIds(), (std::vector<uint32_t>{36, 37, 38, 39, 40}));
}

}  // namespace
}  // namespace jwtalk
