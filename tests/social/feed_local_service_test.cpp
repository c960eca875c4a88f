// The feed tasks through a real talk pump against the local service's chat half, with the feed
// data of a session: the feed request is answered with its range ends and followed by the newer
// demo stories and notices from the feed domain, all handed out on the UI thread; a comment
// (36), a comment list (37), a count request (38) and the read marks (39, 40) reach the
// service's feed module as the exact stanzas; the counts, the listed comments and the read marks
// another session of the account sends come back on the UI thread.

#include "base/service_settings.h"
#include "local_service_stories.h"
#include "net/ssl_adapter.h"
#include "net/thread.h"
#include "net/xmpp_client.h"
#include "social/feed_data.h"
#include "social/feed_talk_extension.h"
#include "social/feed_tasks.h"
#include "support/local_service.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "talk/pump_payloads.h"
#include "talk/talk_message_id.h"
#include "talk/talk_pump.h"
#include "talk/xmpp_names.h"
#include "talk_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using testing_support::LocalService;

// With these starts the newer stories are 49 and 50 and the newer notices -6, -7 and -8, because
// notices count downwards. That makes the five items SetUp waits for; changing either start
// changes that number and the id lists in the tests.
constexpr int64_t kItemStart = 48;    // the demo set numbers its 50 stories from 1
constexpr int64_t kNoticeStart = -5;  // and the demo account's 8 notices from -1 down

// What the feed stream hands out, as the feed session would take it: on the UI thread only.
class FeedSeen : public sigslot::has_slots<> {
 public:
  // Connects straight away, so the recorder has to be made before the feed request is posted. The
  // thread is borrowed and serves only for comparison.
  FeedSeen(FeedStream& stream, net::Thread* ui_thread) : ui_thread_(ui_thread) {
    stream.SignalNewestFeedId.connect(this, &FeedSeen::OnNewestFeed);
    stream.SignalNewestReplyId.connect(this, &FeedSeen::OnNewestReply);
    stream.SignalFeedItem.connect(this, &FeedSeen::OnItem);
  }

  // Holds copies, so a test can still read an item after the handler has freed the objects that
  // came with the signal.
  struct Item {
    std::string sender;
    Feed feed;
    std::vector<FeedReply> replies;
  };
  std::vector<int64_t> newest_feed;
  std::vector<int64_t> newest_reply;
  // A new arrival may reallocate this vector, so a pointer or reference into it holds only until
  // the next one comes.
  std::vector<Item> arrivals;  // in arrival order; an item can come twice
  std::map<int64_t, Item> items;  // the first arrival of each id

 private:
  void OnNewestFeed(int64_t id) {
    CheckThread();
    newest_feed.push_back(id);
  }
  void OnNewestReply(int64_t id) {
    CheckThread();
    newest_reply.push_back(id);
  }
  void OnItem(const std::string& sender, Feed* feed, std::vector<FeedReply>* replies) {
    // The slot takes over both raw pointers before anything else, so they are freed on every way
    // out. Both are dereferenced below and so must not be null.
    const std::unique_ptr<Feed> owned_feed(feed);
    const std::unique_ptr<std::vector<FeedReply>> owned_replies(replies);
    CheckThread();
    arrivals.push_back(Item{sender, *feed, *replies});
    // try_emplace leaves an existing id alone. A later comment list for story 49 therefore goes
    // into arrivals but does not replace the story as the feed first gave it, and references into
    // this map stay valid.
    items.try_emplace(feed->id, arrivals.back());
  }
  void CheckThread() const {
    EXPECT_TRUE(ui_thread_->IsCurrent()) << "the feed must arrive on the UI thread";
  }

  net::Thread* ui_thread_;
};

// The service runs once for the suite, while settings, pump and recorders are made anew for each
// test. The has_slots base lets the fixture's own methods be connected to the pump's signals.
class FeedOnLocalService : public ::testing::Test, public sigslot::has_slots<> {
 protected:
  static void SetUpTestSuite() {
    // The service keeps its files below this directory, so the directory is made first and deleted
    // last.
    dir_ = new testing_support::TempDir();
    service_ = new LocalService(dir_->path() / "service",
                                {.half = LocalService::Half::kChatOnly, .peers = false});
    // The result is kept instead of asserted here, so that each test's SetUp can fail with the
    // service's output in its message.
    started_ = service_->Start();
  }
  static void TearDownTestSuite() {
    delete service_;
    delete dir_;
  }

  void SetUp() override {
    ASSERT_TRUE(started_) << "the local service did not start:\n" << service_->ReadOutput();
    talk_test::EnsureQtApp();
    // Kept for TearDown, and also the base of the changed copy below, so settings this test does
    // not name keep their values.
    saved_settings_ = jwbase::GetServiceSettings();
    // Taken before the service settings change: the first read makes the names from them.
    saved_names_ = XmppServiceSettings{ServiceNamespacePrefix(), GroupChatDomain()};
    jwbase::ServiceSettings settings = saved_settings_;
    settings.chat_domain = service_->Setting("chat_domain");
    settings.namespace_prefix = service_->Setting("namespace_prefix");
    settings.group_chat_domain = service_->Setting("group_chat_domain");
    settings.feed_domain = service_->Setting("feed_domain");
    jwbase::SetServiceSettings(settings);
    SetXmppServiceSettings(XmppServiceSettings());
    // Must be in place before the login below connects to the service; TearDown clears it again
    // with an empty path.
    net::SSLAdapter::SetExtraCaFile(service_->ca_cert().string());
    // The comment test expects its stanza to carry id='1', which holds only if numbering restarts,
    // whatever tests ran before in this process.
    FeedReplyTask::ResetSequenceForTesting();
    // The service outlives a single test, so its log would still hold the stanzas of earlier ones.
    // Removing it before the login lets tests compare whole lists of lines; a file that does not
    // exist yet is no error.
    std::filesystem::remove(RequestLog());

    // The resource differs from the "phone" one of the read mark test, so two sessions of the same
    // account can be online together.
    pump_ = LoggedInPump("pc");
    ASSERT_NE(pump_, nullptr);
    pump_->SignalReplyCounts.connect(this, &FeedOnLocalService::OnCounts);
    pump_->SignalFeedRead.connect(this, &FeedOnLocalService::OnFeedRead);
    pump_->SignalResourceRead.connect(this, &FeedOnLocalService::OnResourceRead);
    // The recorder and the pump's slots are connected before the request goes out, so no answer
    // can come while nobody listens.
    seen_ = std::make_unique<FeedSeen>(*stream_, ui_thread_);
    // The wait that follows counts distinct ids, so an item that arrives twice cannot end it
    // early: two stories and three notices make five. Every test therefore starts with a filled
    // items map and one feed request in the log.
    pump_->PostPumpData(
        std::make_unique<FeedData>(stream_, kItemStart, kNoticeStart, ui_thread_, pump_.get()));
    // The answer comes first, then the two newer stories and the three newer notices.
    ASSERT_TRUE(WaitFor([&] { return seen_->items.size() == 5; }));
  }
  void TearDown() override {
    // The pump goes first, while the stream, the recorder and the service settings it was started
    // with are still there.
    pump_.reset();
    net::SSLAdapter::SetExtraCaFile({});
    jwbase::SetServiceSettings(saved_settings_);
    SetXmppServiceSettings(saved_names_);
  }

  // A pump of the demo account on `resource`, online, with the feed requests of the session.
  static std::unique_ptr<TalkPump> LoggedInPump(const std::string& resource) {
    // The resolver knows the loopback address alone and returns an empty list for other hosts, so
    // a lookup of any other name yields no address to connect to.
    auto pump = std::make_unique<TalkPump>([](const std::string& host) {
      return host == "127.0.0.1" ? std::vector<std::string>{host} : std::vector<std::string>{};
    });
    pump->AddExtension(std::make_unique<FeedTalkExtension>());
    net::XmppClientSettings login;
    login.set_user(LocalService::kDemoNode);
    login.set_pass(net::CryptString(LocalService::kDemoPassword));
    // The host is the account's chat domain, while the server set below is the address to connect
    // to. The domain itself therefore needs no name lookup.
    login.set_host(service_->Setting("chat_domain"));
    login.set_resource(resource);
    login.set_server(net::SocketAddress("127.0.0.1", service_->xmpp_plain_port()));
    pump->Login(login);
    if (!WaitFor([&] { return pump->GetState() == PUMP_ONLINE; })) {
      // Reached when the pump is not online within the 20 seconds of WaitFor; callers assert on
      // the null pointer.
      return nullptr;
    }
    return pump;
  }

  static bool WaitFor(const std::function<bool()>& done) {
    // Events are processed while waiting, so slots run on the test's own thread inside this call
    // and the recorded vectors need no lock. A timeout gives false, not a failure, so callers have
    // to check the result.
    return testing_support::WaitUntilProcessingEvents(done, 20s);
  }
  static std::filesystem::path RequestLog() {
    return service_->state() / "prosody" / "feed-requests.log";
  }
  // The lines of the feed module's request log that start with `start`.
  static std::vector<std::string> Logged(const std::string& start) {
    std::vector<std::string> lines;
    // If the log does not exist yet, the stream fails to open, the loop body never runs and the
    // result is empty.
    std::ifstream in(RequestLog());
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with(start)) {
        lines.push_back(line);
      }
    }
    return lines;
  }
  std::string Ns(const std::string& path) const {
    return service_->Setting("namespace_prefix") + path;
  }

  void OnCounts(const std::vector<std::pair<int64_t, int32_t>>& counts) {
    EXPECT_TRUE(ui_thread_->IsCurrent()) << "counts must arrive on the UI thread";
    // One element per signal, so a test can tell one answer with three counts from three answers
    // with one.
    counts_.push_back(counts);
  }
  void OnFeedRead(int64_t notice_id) {
    EXPECT_TRUE(ui_thread_->IsCurrent()) << "read marks must arrive on the UI thread";
    notices_read_.push_back(notice_id);
  }
  void OnResourceRead(int32_t stype, const std::string& resource) {
    EXPECT_TRUE(ui_thread_->IsCurrent()) << "read marks must arrive on the UI thread";
    sources_read_.push_back(FeedResource{stype, resource});
  }

  static testing_support::TempDir* dir_;
  static LocalService* service_;
  static bool started_;
  jwbase::ServiceSettings saved_settings_;
  XmppServiceSettings saved_names_;
  // Taken when the fixture is constructed, on the thread that runs the test; the slots compare
  // against it.
  net::Thread* ui_thread_ = net::Thread::Current();
  // Starts at the same id as the posted request. It is shared because SetUp also passes it to the
  // FeedData, and it is declared before seen_, so the recorder is destroyed first.
  std::shared_ptr<FeedStream> stream_ = std::make_shared<FeedStream>(kItemStart);
  std::unique_ptr<FeedSeen> seen_;
  std::unique_ptr<TalkPump> pump_;
  std::vector<std::vector<std::pair<int64_t, int32_t>>> counts_;
  std::vector<int64_t> notices_read_;
  std::vector<FeedResource> sources_read_;
};

testing_support::TempDir* FeedOnLocalService::dir_ = nullptr;
LocalService* FeedOnLocalService::service_ = nullptr;
bool FeedOnLocalService::started_ = false;

TEST_F(FeedOnLocalService, TheFeedRequestIsAnsweredAndTheNewerStoriesAndNoticesArePushed) {
  // Comparing the whole vector also checks that the range end was signalled exactly once by now.
  EXPECT_EQ(seen_->newest_feed, std::vector<int64_t>{50});
  EXPECT_EQ(seen_->newest_reply, std::vector<int64_t>{8}) << "the last notice is -8";
  // The notice start of -5 goes out as begin='5': notice ids are negative in the client but
  // positive in the request, and the newest one is likewise reported as 8 for -8.
  EXPECT_EQ(Logged("iq get"),
            std::vector<std::string>{"iq get <query xmlns='" + Ns("/xfeed") +
                                     "'><xfeed begin='48'/><reply begin='5'/></query>"});
  for (const auto& [id, item] : seen_->items) {
    EXPECT_EQ(net::Jid(item.sender).domain(), service_->Setting("feed_domain")) << id;
    EXPECT_NE(item.feed.actor, 0) << id;
    EXPECT_FALSE(item.feed.resource.empty()) << id;
    EXPECT_FALSE(item.feed.content.empty()) << id;
  }
  for (const int64_t id : {49, 50, -6, -7, -8}) {
    ASSERT_TRUE(seen_->items.contains(id)) << id;
    EXPECT_LT(seen_->items.at(id).feed.actor, 0) << "people are named by their chat node: " << id;
  }
  // A story's key: its post, its sub-kind and its actor, as a stream post of the web side gets.
  for (const int64_t id : {49, 50}) {
    // For example, resource "100001_7", stype 502 and actor -100001 give the key
    // "100001_7_502_-100001"; the minus sign of the actor is part of it.
    const Feed& story = seen_->items.at(id).feed;
    EXPECT_EQ(story.biz, story.resource + "_" + std::to_string(story.stype) + "_" +
                             std::to_string(story.actor));
  }
  EXPECT_NE(seen_->items.at(49).feed.biz, seen_->items.at(50).feed.biz);
  for (const int64_t id : {-6, -7, -8}) {
    const Feed& notice = seen_->items.at(id).feed;
    EXPECT_LT(notice.id, 0) << id;
    EXPECT_EQ(notice.type, 0) << id;
    EXPECT_FALSE(notice.link.empty()) << "a notice names its story: " << id;
    EXPECT_FALSE(notice.fromname.empty()) << id;
  }
}

TEST_F(FeedOnLocalService, TheNewestDemoStatusForwardsAnotherFriendsStatusWithItsRoot) {
  const Feed& forward = seen_->items.at(50).feed;
  kerv::ExpectTheDemoForward(forward, seen_->items.at(49).feed);
  // A copy, because parsing fills in fields of the object and the recorded story is const here.
  Feed author = forward;
  ASSERT_TRUE(author.ParseContent());
  EXPECT_EQ(author.fromid, -author.actor) << "from/id: the author's web id";
}

TEST_F(FeedOnLocalService, ACommentAndACountRequestReachTheModuleAndTheCountsComeBack) {
  FeedReplyRequest comment;
  comment.feed.type = 5;
  comment.feed.stype = 502;
  comment.feed.objid = 7;
  comment.feed.actor = -100001;
  // The lead text is set but must not show up in the stanza: the expected content below starts
  // with "Nice one".
  comment.lead_text = "Re: ";
  // The ampersand and angle brackets check the escaping; they must reach the module as &amp;, &lt;
  // and &gt;.
  comment.text = "Nice one & <more>";
  pump_->PostFeedReplyReq(MSG_FEED_REPLY, comment);
  // Posted after the comment on purpose: once the counts are back, the comment has been handled
  // too, and the log can be read without another wait. The id 999999 lies far beyond the 50 demo
  // stories.
  pump_->PostToTalkThread(MSG_REPLY_COUNTS,
                          std::make_unique<net::TypedMessageData<std::vector<int64_t>>>(
                              std::vector<int64_t>{50, 49, 999999}));
  ASSERT_TRUE(WaitFor([&] { return !counts_.empty(); }));

  const std::vector<std::pair<int64_t, int32_t>> expected = {
      {50, seen_->items.at(50).feed.replycount},
      {49, seen_->items.at(49).feed.replycount},
      {999999, 0}};
  EXPECT_EQ(counts_[0], expected) << "in the order asked; an unknown item counts 0";
  EXPECT_GT(seen_->items.at(49).feed.replycount + seen_->items.at(50).feed.replycount, 0)
      << "the demo stories carry comments";

  // The comment went out first on the same connection, so it is logged by now.
  EXPECT_EQ(Logged("message"),
            std::vector<std::string>{
                "message common <xfeed id='1' type='reply_status' xmlns='" + Ns("/xfeed") +
                "'><resid>7</resid><ownerid>-100001</ownerid><replyid>0</replyid>"
                "<content>Nice one &amp; &lt;more&gt;</content></xfeed>"});
  // The longer prefix leaves out the feed request from SetUp, which is an "iq get" as well.
  EXPECT_EQ(Logged("iq get <query xmlns='" + Ns("/xfeed/replycount")),
            std::vector<std::string>{"iq get <query xmlns='" + Ns("/xfeed/replycount") +
                                     "'><feedreply><feedid>50,49,999999</feedid></feedreply>"
                                     "</query>"});
}

TEST_F(FeedOnLocalService, ACommentListComesBackAsAFeedMessageOfItsStory) {
  // Points into the items map, whose entries are neither replaced nor erased, so it stays valid
  // while comment lists arrive. If both stories have comments, the loop ends with 50.
  const Feed* story = nullptr;
  for (const int64_t id : {49, 50}) {
    // The feed carries a story's comment count only; its comments come when they are asked for.
    EXPECT_TRUE(seen_->items.at(id).replies.empty()) << id;
    if (seen_->items.at(id).feed.replycount > 0) {
      story = &seen_->items.at(id).feed;
    }
  }
  ASSERT_NE(story, nullptr) << "the demo stories carry comments";
  // Asks for comments and waits for one more arrival than before. An empty id list asks for all
  // comments, and null means nothing came in time. The returned pointer holds only until the next
  // arrival.
  const auto ask = [&](std::vector<int64_t> ids) -> const FeedSeen::Item* {
    const size_t before = seen_->arrivals.size();
    FeedReplyListRequest request;
    request.feed = *story;
    request.reply_ids = std::move(ids);
    pump_->PostToTalkThread(MSG_FEED_REPLY_LIST,
                            std::make_unique<net::TypedMessageData<FeedReplyListRequest>>(request));
    if (!WaitFor([&] { return seen_->arrivals.size() > before; })) {
      return nullptr;
    }
    return &seen_->arrivals.back();
  };

  const FeedSeen::Item* all = ask({});
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->feed.id, story->id);
  EXPECT_EQ(all->feed.biz, story->biz);
  ASSERT_EQ(static_cast<int>(all->replies.size()), story->replycount) << "no list: all of them";
  EXPECT_FALSE(all->feed.IsStory()) << "a comment update of the story, not the story again";
  // Copied before the second request, whose arrival may reallocate the vector and leave `all`
  // dangling.
  const FeedReply last = all->replies.back();

  const FeedSeen::Item* one = ask({last.rid});
  ASSERT_NE(one, nullptr);
  ASSERT_EQ(one->replies.size(), 1U) << "only the comment asked for";
  EXPECT_EQ(one->replies[0].rid, last.rid);
  EXPECT_EQ(one->replies[0].content, last.content);
  // The tag is left open because the two requests end differently: "/>" when no ids are given, and
  // ">", the id and a closing tag when one is.
  const std::string item = "<feedreply actor='" + std::to_string(story->actor) + "' resource='" +
                           story->resource + "' stype='" + std::to_string(story->stype) + "'";
  // The closing quote after "reply" matters: without it the prefix would also match the
  // "/xfeed/replycount" namespace.
  EXPECT_EQ(Logged("iq get <query xmlns='" + Ns("/xfeed/reply'")),
            (std::vector<std::string>{
                "iq get <query xmlns='" + Ns("/xfeed/reply") + "'>" + item + "/></query>",
                "iq get <query xmlns='" + Ns("/xfeed/reply") + "'>" + item + ">" +
                    std::to_string(last.rid) + "</feedreply></query>"}));
}

TEST_F(FeedOnLocalService, ReadMarksOfAnotherSessionReachTheModuleAndComeBackOnTheUiThread) {
  // This second session sends the marks, while the slots are connected to the fixture's pump
  // alone. What they record has therefore travelled through the service.
  const std::unique_ptr<TalkPump> phone = LoggedInPump("phone");
  ASSERT_NE(phone, nullptr);
  // Only the sub-kind and the resource are filled in, since these two name the source in the
  // expected stanza.
  Feed source;
  source.stype = 502;
  source.resource = "100001_7";
  phone->PostToTalkThread(MSG_FEED_READ, std::make_unique<net::TypedMessageData<int64_t>>(-7));
  phone->PostToTalkThread(MSG_RESOURCE_READ,
                          std::make_unique<net::TypedMessageData<Feed>>(source));
  ASSERT_TRUE(WaitFor([&] { return !notices_read_.empty() && !sources_read_.empty(); }));

  EXPECT_EQ(notices_read_, std::vector<int64_t>{-7});
  EXPECT_EQ(sources_read_, (std::vector<FeedResource>{{502, "100001_7"}}));
  const std::string ns = Ns("/removenotify");
  // The fixture's pump has marked nothing as read, so the two sets in the log are the phone's, in
  // the order they were posted.
  EXPECT_EQ(Logged("iq set"),
            (std::vector<std::string>{
                "iq set <query type='removebyid' xmlns='" + ns + "'><notifyid>-7</notifyid></query>",
                "iq set <query type='removebysource' xmlns='" + ns +
                    "'><stype>502</stype><resource>100001_7</resource></query>"}));
  // Each mark passed on was acknowledged to the feed domain.
  ASSERT_TRUE(WaitFor([&] { return Logged("iq result").size() == 2; }));
}

}  // namespace
}  // namespace jwtalk
