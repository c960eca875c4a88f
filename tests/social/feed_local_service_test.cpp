// The feed tasks through a real talk pump against the local service's chat half: the feed
// request is answered with its range ends and followed by the newer demo stories from the feed
// domain; a comment (36) and a count request (38) reach the service's feed module as the exact
// stanzas, and the counts come back on the UI thread.

#include "base/service_settings.h"
#include "net/ssl_adapter.h"
#include "net/task.h"
#include "net/thread.h"
#include "net/xmpp_client.h"
#include "social/feed_talk_extension.h"
#include "social/feed_tasks.h"
#include "support/local_service.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "talk/talk_extension.h"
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
#include <mutex>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using testing_support::LocalService;

constexpr int64_t kItemStart = 48;     // the demo set numbers its 50 stories from 1
constexpr int64_t kNoticeStart = -35;  // notice ids are below 0

// Stands in for the feed data of the layer above: at engine open it sends the feed request and
// keeps what the feed task hands over (on the talk thread; read on the UI thread).
class FeedRequester final : public TalkExtension, public sigslot::has_slots<> {
 public:
  void StartListeners(EngineOpenSlot slot, TalkSession& session) override {
    if (slot != EngineOpenSlot::kNotices) {
      return;
    }
    auto task = std::make_unique<FeedTask>(session.client(), kItemStart, kNoticeStart);
    task->SignalItems.connect(this, &FeedRequester::OnItems);
    task->SignalItemRangeEnd.connect(this, &FeedRequester::OnItemEnd);
    task->SignalNoticeRangeEnd.connect(this, &FeedRequester::OnNoticeEnd);
    task->Send();
    net::StartTask(std::move(task));
  }

  struct Seen {
    std::vector<std::string> senders;
    std::map<int64_t, Feed> items;
    std::vector<int64_t> item_ends;
    std::vector<int64_t> notice_ends;
  };
  Seen seen() const {
    const std::lock_guard guard(lock_);
    return seen_;
  }

 private:
  void OnItems(const std::string& from, Feed* feed, std::vector<FeedReply>* replies) {
    const std::unique_ptr<Feed> owned_feed(feed);
    const std::unique_ptr<std::vector<FeedReply>> owned_replies(replies);
    const std::lock_guard guard(lock_);
    seen_.senders.push_back(from);
    seen_.items[feed->id] = *feed;
  }
  void OnItemEnd(int64_t end) {
    const std::lock_guard guard(lock_);
    seen_.item_ends.push_back(end);
  }
  void OnNoticeEnd(int64_t end) {
    const std::lock_guard guard(lock_);
    seen_.notice_ends.push_back(end);
  }

  mutable std::mutex lock_;
  Seen seen_;
};

class FeedOnLocalService : public ::testing::Test, public sigslot::has_slots<> {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing_support::TempDir();
    service_ = new LocalService(dir_->path() / "service",
                                {.half = LocalService::Half::kChatOnly, .peers = false});
    started_ = service_->Start();
  }
  static void TearDownTestSuite() {
    delete service_;
    delete dir_;
  }

  void SetUp() override {
    ASSERT_TRUE(started_) << "the local service did not start:\n" << service_->ReadOutput();
    talk_test::EnsureQtApp();
    saved_settings_ = jwbase::GetServiceSettings();
    jwbase::ServiceSettings settings = saved_settings_;
    settings.chat_domain = service_->Setting("chat_domain");
    settings.namespace_prefix = service_->Setting("namespace_prefix");
    settings.group_chat_domain = service_->Setting("group_chat_domain");
    settings.feed_domain = service_->Setting("feed_domain");
    jwbase::SetServiceSettings(settings);
    saved_names_ = XmppServiceSettings{ServiceNamespacePrefix(), GroupChatDomain()};
    SetXmppServiceSettings(XmppServiceSettings());
    net::SSLAdapter::SetExtraCaFile(service_->ca_cert().string());
    FeedReplyTask::ResetSequenceForTesting();
    std::filesystem::remove(RequestLog());

    pump_ = std::make_unique<TalkPump>([](const std::string& host) {
      return host == "127.0.0.1" ? std::vector<std::string>{host} : std::vector<std::string>{};
    });
    auto requester = std::make_unique<FeedRequester>();
    requester_ = requester.get();
    pump_->AddExtension(std::make_unique<FeedTalkExtension>());
    pump_->AddExtension(std::move(requester));
    pump_->SignalReplyCounts.connect(this, &FeedOnLocalService::OnCounts);

    net::XmppClientSettings login;
    login.set_user(std::to_string(LocalService::kDemoUid));
    login.set_pass(net::CryptString(LocalService::kDemoPassword));
    login.set_host(service_->Setting("chat_domain"));
    login.set_resource("pc");
    login.set_server(net::SocketAddress("127.0.0.1", service_->xmpp_plain_port()));
    pump_->Login(login);
    ASSERT_TRUE(WaitFor([&] { return pump_->GetState() == PUMP_ONLINE; }));
  }
  void TearDown() override {
    pump_.reset();
    net::SSLAdapter::SetExtraCaFile({});
    jwbase::SetServiceSettings(saved_settings_);
    SetXmppServiceSettings(saved_names_);
  }

  static bool WaitFor(const std::function<bool()>& done) {
    return testing_support::WaitUntilProcessingEvents(done, 20s);
  }
  static std::filesystem::path RequestLog() {
    return service_->state() / "prosody" / "feed-requests.log";
  }
  // The lines of the feed module's request log that start with `start`.
  static std::vector<std::string> Logged(const std::string& start) {
    std::vector<std::string> lines;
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
    counts_.push_back(counts);
  }

  static testing_support::TempDir* dir_;
  static LocalService* service_;
  static bool started_;
  jwbase::ServiceSettings saved_settings_;
  XmppServiceSettings saved_names_;
  std::unique_ptr<TalkPump> pump_;
  FeedRequester* requester_ = nullptr;  // owned by the pump
  net::Thread* ui_thread_ = net::Thread::Current();
  std::vector<std::vector<std::pair<int64_t, int32_t>>> counts_;
};

testing_support::TempDir* FeedOnLocalService::dir_ = nullptr;
LocalService* FeedOnLocalService::service_ = nullptr;
bool FeedOnLocalService::started_ = false;

TEST_F(FeedOnLocalService, TheFeedRequestIsAnsweredAndTheNewerStoriesArePushed) {
  ASSERT_TRUE(WaitFor([&] { return requester_->seen().items.size() == 2; }));
  const FeedRequester::Seen seen = requester_->seen();
  EXPECT_EQ(seen.item_ends, std::vector<int64_t>{50});
  EXPECT_EQ(seen.notice_ends, std::vector<int64_t>{35}) << "no notices: the begin comes back";
  EXPECT_EQ(Logged("iq get"),
            std::vector<std::string>{"iq get <query xmlns='" + Ns("/xfeed") +
                                     "'><xfeed begin='48'/><reply begin='35'/></query>"});
  for (const std::string& from : seen.senders) {
    EXPECT_EQ(net::Jid(from).domain(), service_->Setting("feed_domain"));
  }
  for (const int64_t id : {49, 50}) {
    ASSERT_TRUE(seen.items.contains(id)) << id;
    const Feed& feed = seen.items.at(id);
    EXPECT_NE(feed.actor, 0);
    EXPECT_FALSE(feed.resource.empty());
    EXPECT_FALSE(feed.content.empty());
  }
}

TEST_F(FeedOnLocalService, ACommentAndACountRequestReachTheModuleAndTheCountsComeBack) {
  ASSERT_TRUE(WaitFor([&] { return requester_->seen().items.size() == 2; }));
  const FeedRequester::Seen seen = requester_->seen();

  FeedReplyRequest comment;
  comment.feed.type = 5;
  comment.feed.stype = 502;
  comment.feed.objid = 7;
  comment.feed.actor = 100001;
  comment.lead_text = "Re: ";
  comment.text = "Nice one & <more>";
  pump_->PostFeedReplyReq(MSG_FEED_REPLY, comment);
  pump_->PostToTalkThread(MSG_REPLY_COUNTS,
                          std::make_unique<net::TypedMessageData<std::vector<int64_t>>>(
                              std::vector<int64_t>{50, 49, 999999}));
  ASSERT_TRUE(WaitFor([&] { return !counts_.empty(); }));

  const std::vector<std::pair<int64_t, int32_t>> expected = {
      {50, seen.items.at(50).replycount}, {49, seen.items.at(49).replycount}, {999999, 0}};
  EXPECT_EQ(counts_[0], expected) << "in the order asked; an unknown item counts 0";
  EXPECT_GT(seen.items.at(49).replycount + seen.items.at(50).replycount, 0)
      << "the demo stories carry comments";

  // The comment went out first on the same connection, so it is logged by now.
  EXPECT_EQ(Logged("message"),
            std::vector<std::string>{
                "message common <xfeed id='1' type='reply_status' xmlns='" + Ns("/xfeed") +
                "'><resid>7</resid><ownerid>100001</ownerid><replyid>0</replyid>"
                "<content>Nice one &amp; &lt;more&gt;</content></xfeed>"});
  EXPECT_EQ(Logged("iq get <query xmlns='" + Ns("/xfeed/replycount")),
            std::vector<std::string>{"iq get <query xmlns='" + Ns("/xfeed/replycount") +
                                     "'><feedreply><feedid>50,49,999999</feedid></feedreply>"
                                     "</query>"});
}

}  // namespace
}  // namespace jwtalk
