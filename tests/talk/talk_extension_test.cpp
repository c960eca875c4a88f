// A layer above the chat connection plugged in through the pump's extension seam, end to end
// against Prosody: its listener starts at engine open and claims a pushed stanza, its request
// ids are served on the talk thread, its file-share client takes the transfer controls, and
// each typed result arrives as the pump's signal on this (the UI) thread.

#include "talk/talk_extension.h"

#include "fake_task_client.h"
#include "net/xmpp_client.h"
#include "pump_session.h"
#include "storage/chat_domains.h"
#include "talk/client_task.h"
#include "talk/message_push_task.h"
#include "talk/xmpp_names.h"
#include "talk_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace jwtalk {

namespace {

using talk_test::Collector;
using talk_test::PumpUser;

// What the feed layer would post with requests 36 and 40.
struct TestReplyRequest {
  net::Jid to;
  std::string text;
};
struct TestFeed {
  int32_t stype = 0;
  std::string resource;
};

// Claims the service's application notices: a "common" message holding "app".
class NoticeListener final : public ListenerTask {
 public:
  using ListenerTask::ListenerTask;
  // Returning true claims the stanza, which keeps it away from the pump's own message handling.
  // The null test on app comes before any read of its children, so a "common" message without the
  // element is simply left to others.
  bool HandleStanza(const net::XmlElement* stanza) override {
    const net::XmlElement* app = stanza->FirstNamed(Service().app_notice);
    if (stanza->Name() != net::kQnMessage || stanza->Attr(net::kQnType) != kStrCommon ||
        app == nullptr) {
      return false;
    }
    // AppNotify is filled by position, so the order id, name, icon, msg has to match the order of
    // its fields.
    SignalAppNotify(AppNotify{
        app->TextNamed(Service().app_notice_id), app->TextNamed(Service().app_notice_name),
        app->TextNamed(Service().app_notice_icon), app->TextNamed(Service().app_notice_msg)});
    return true;
  }
  sigslot::signal1<const AppNotify&> SignalAppNotify;
};

// Stands in for a feed layer. The pump calls it with its open slots and with the request ids it
// lists, and it answers through the session's PostResult, whose results come out as pump signals
// on the UI thread.
class TestExtension final : public TalkExtension, public sigslot::has_slots<> {
 public:
  // Listing an id isn't a promise to serve every payload under it: MSG_FEED_READ with a string
  // makes RunRequest return false, and the request is then logged as dropped.
  std::vector<uint32_t> RequestIds() const override {
    return {MSG_FEED_REPLY, MSG_REPLY_COUNTS, MSG_FEED_READ, MSG_RESOURCE_READ};
  }

  // Called once for each slot as the engine opens. The listener is started in one slot only, or a
  // notice would find two listeners waiting for it. The slot list is filled under the mutex
  // because the test reads it from the UI thread.
  void StartListeners(EngineOpenSlot slot, TalkSession& session) override {
    {
      std::lock_guard lock(mutex);
      slots.push_back(slot);
    }
    if (slot == EngineOpenSlot::kNotices) {
      // Set before the listener starts, because OnNotice uses it without a null check.
      session_ = &session;
      auto listener = std::make_unique<NoticeListener>(session.client());
      listener->SignalAppNotify.connect(this, &TestExtension::OnNotice);
      net::StartTask(std::move(listener));
    }
  }

  // Picks the payload apart with dynamic_cast, which gives null both for a missing payload and for
  // one of another type. Either way the result is false, meaning not served; true means the
  // request was handled here.
  bool RunRequest(uint32_t id, net::MessageData* payload, TalkSession& session) override {
    // Each request overwrites the flag, so a test learns only where the latest one ran.
    served_on_talk_thread = std::this_thread::get_id() != ui_thread;
    switch (id) {
      case MSG_FEED_REPLY:
        if (auto* request = dynamic_cast<net::TypedMessageData<TestReplyRequest>*>(payload)) {
          net::XmlElement message(net::kQnMessage);
          message.SetAttr(net::kQnTo, request->data().to.Str());
          message.SetAttr(net::kQnType, std::string(kStrChat));
          message.AddElement(std::make_unique<net::XmlElement>(kQnBody))
              ->SetBodyText(request->data().text);
          session.client()->SendStanza(&message);
          return true;
        }
        return false;
      case MSG_REPLY_COUNTS:
        if (auto* ids = dynamic_cast<net::TypedMessageData<std::vector<int64_t>>*>(payload)) {
          std::vector<std::pair<int64_t, int32_t>> counts;
          for (const int64_t story : ids->data()) {
            // The count is the story's last digit, so the test can tell whether each count stayed
            // with its story: 71 gives 1 and 9 gives 9.
            counts.emplace_back(story, static_cast<int32_t>(story % 10));
          }
          session.PostResult(MSG_REPLY_COUNTS, counts);
          return true;
        }
        return false;
      case MSG_FEED_READ:
        if (auto* story = dynamic_cast<net::TypedMessageData<int64_t>*>(payload)) {
          session.PostResult(MSG_FEED_READ, story->data());
          return true;
        }
        return false;
      case MSG_RESOURCE_READ:
        if (auto* feed = dynamic_cast<net::TypedMessageData<TestFeed>*>(payload)) {
          session.PostResult(MSG_RESOURCE_READ,
                             FeedResource{feed->data().stype, feed->data().resource});
          return true;
        }
        return false;
      default:
        return false;
    }
  }

  std::mutex mutex;
  std::vector<EngineOpenSlot> slots;  // guarded by mutex
  std::atomic<bool> served_on_talk_thread{false};
  // Taken when the object is constructed, so the extension has to be created on the UI thread, as
  // BeforeSignOn does.
  const std::thread::id ui_thread = std::this_thread::get_id();

 private:
  // Runs when the listener signals a notice, and turns it into two results. The notice goes first
  // and the reminder second, so a test that has seen the reminder can expect the notice to be
  // there. The reminder is a raw pointer that whoever receives the signal must delete.
  void OnNotice(const AppNotify& notice) {
    session_->PostResult(MSG_APP_NOTIFY, notice);
    auto* reminder = new Reminder;
    reminder->text = "greeting from " + notice.name;
    session_->PostResult(MSG_REMINDER, reminder);
  }
  TalkSession* session_ = nullptr;
};

class TalkExtensionSession : public talk_test::PumpSessionTest, public sigslot::has_slots<> {
 protected:
  // The extension has to be added before sign-on, since its listeners are started while the engine
  // opens. The raw pointer is taken before the move and stays valid only as long as the pump keeps
  // the extension.
  void BeforeSignOn(PumpUser& ann) override {
    auto extension = std::make_unique<TestExtension>();
    extension_ = extension.get();
    ann.pump.AddExtension(std::move(extension));
    ann.pump.SignalAppNotify.connect(&notices_, &Collector<const AppNotify&>::On);
    ann.pump.SignalReminder.connect(&reminders_, &Collector<Reminder*>::On);
    ann.pump.SignalReplyCounts.connect(&counts_, &Counts::On);
    ann.pump.SignalFeedRead.connect(&reads_, &Collector<int64_t>::On);
    // This signal has two arguments and the collector takes one, so a slot of the fixture joins
    // them into a pair.
    ann.pump.SignalResourceRead.connect(this, &TalkExtensionSession::OnResourceRead);
  }
  // Frees the reminders after the base class has torn down, so that any collected up to then are
  // included.
  void TearDown() override {
    PumpSessionTest::TearDown();
    for (Reminder* reminder : reminders_.values) {
      delete reminder;  // the receiver owns it
    }
  }
  void OnResourceRead(int32_t stype, const std::string& resource) {
    resource_reads_.emplace_back(stype, resource);
  }
  using Counts = Collector<const std::vector<std::pair<int64_t, int32_t>>&>;
  TestExtension* extension_ = nullptr;  // owned by Ann's pump
  Collector<const AppNotify&> notices_;
  Collector<Reminder*> reminders_;
  Counts counts_;
  Collector<int64_t> reads_;
  std::vector<std::pair<int32_t, std::string>> resource_reads_;
};

// Also pins the order of the slots: notices first, then peer sessions.
TEST_F(TalkExtensionSession, AListenerStartedAtOpenClaimsAPushedNotice) {
  {
    std::lock_guard lock(extension_->mutex);
    EXPECT_EQ(extension_->slots, (std::vector<EngineOpenSlot>{EngineOpenSlot::kNotices,
                                                              EngineOpenSlot::kPeerSessions}));
  }
  ASSERT_TRUE(BothAvailable());
  const std::string ns = Service().ns_app_notice;
  // The markup in msg is escaped on the wire and must reach the signal decoded, as "<b>Meeting</b>
  // at ten".
  bob_.SendXml("<message xmlns='jabber:client' type='common' to='" + Bare("ann").Str() +
               "'><app xmlns='" + ns +
               "'><id>42</id><name>Calendar</name><icon>cal.png</icon>"
               "<msg>&lt;b&gt;Meeting&lt;/b&gt; at ten</msg></app></message>");
  ASSERT_TRUE(PumpUser::WaitFor([&] { return !reminders_.values.empty(); }));
  ASSERT_EQ(notices_.values.size(), 1u);
  EXPECT_EQ(notices_.values[0], (AppNotify{"42", "Calendar", "cal.png", "<b>Meeting</b> at ten"}));
  EXPECT_EQ(reminders_.values[0]->text, "greeting from Calendar");
  EXPECT_TRUE(ann_->messages.empty()) << "the notice was the extension's, not a chat message";
}

// Posts one request of each kind with a payload that fits, then checks the three results and the
// chat message that Bob receives.
TEST_F(TalkExtensionSession, RequestsOfTheExtensionAreServedOnTheTalkThread) {
  ASSERT_TRUE(BothAvailable());
  ann_->pump.PostToTalkThread(
      MSG_REPLY_COUNTS,
      std::make_unique<net::TypedMessageData<std::vector<int64_t>>>(std::vector<int64_t>{71, 9}));
  // The value needs more than 32 bits, so it would come back changed if it were narrowed on the
  // way through either thread.
  ann_->pump.PostInt64(MSG_FEED_READ, 1234567890123);
  ann_->pump.PostFeed(MSG_RESOURCE_READ, TestFeed{7, "album-3"});
  Collector<const Message&> bob_messages;
  // Bob's listener is started before Ann posts the reply request, so that the message finds it
  // waiting.
  bob_.Run([&](net::XmppClient* client) {
    auto listener = std::make_unique<MessagePushTask>(client);
    listener->SignalMessage.connect(&bob_messages, &Collector<const Message&>::On);
    net::StartTask(std::move(listener));
  });
  ann_->pump.PostFeedReplyReq(MSG_FEED_REPLY, TestReplyRequest{Bare("bob"), "nice photo"});

  // The resource read is posted after the counts and the feed read, so its arrival is taken as the
  // sign that those two are in as well.
  ASSERT_TRUE(PumpUser::WaitFor([&] { return !resource_reads_.empty(); }));
  ASSERT_EQ(counts_.values.size(), 1u);
  EXPECT_EQ(counts_.values[0], (std::vector<std::pair<int64_t, int32_t>>{{71, 1}, {9, 9}}));
  EXPECT_EQ(reads_.values, std::vector<int64_t>{1234567890123});
  EXPECT_EQ(resource_reads_[0], (std::pair<int32_t, std::string>(7, "album-3")));
  ASSERT_TRUE(bob_.WaitFor([&] { return !bob_messages.values.empty(); }, std::chrono::seconds(20)));
  EXPECT_EQ(bob_messages.values[0].body, "nice photo");
  EXPECT_TRUE(extension_->served_on_talk_thread);
}

// Covers the ways a request can go unserved: a payload of a type that doesn't fit the id, and an
// id that comes with no payload. Each must leave a warning with the id and payload type and raise
// no signal.
TEST_F(TalkExtensionSession, UnknownIdsAndWrongPayloadsAreLoggedAndDropped) {
  talk_test::LogCapture log(net::LogSeverity::kWarning);
  struct Case {
    uint32_t id;
    std::unique_ptr<net::MessageData> payload;
    std::string logged;
  };
  // Filled one by one because a Case owns its payload through a unique_ptr and can't be copied out
  // of an initializer list.
  std::vector<Case> cases;
  cases.push_back({MSG_MESSAGE, std::make_unique<net::TypedMessageData<std::string>>("hi"),
                   "talk thread: dropped message id:27 payload:net::TypedMessageData<std::"});
  cases.push_back({45, nullptr, "talk thread: dropped message id:45 payload:none"});
  cases.push_back({MSG_FEED_READ, std::make_unique<net::TypedMessageData<std::string>>("7"),
                   "talk thread: dropped message id:39 payload:net::TypedMessageData<std::"});
  // The expected text names the payload type as long, so it holds where int64_t is long. The
  // string payloads are matched only up to "std::", since the rest of that type name depends on
  // the standard library.
  cases.push_back({MSG_ROOM_ROSTER, std::make_unique<net::TypedMessageData<int64_t>>(5),
                   "talk thread: dropped message id:17 payload:net::TypedMessageData<long>"});
  for (Case& c : cases) {
    // Only the payload is moved out; id and logged stay usable for the second loop, which waits
    // for the warnings.
    ann_->pump.PostToTalkThread(c.id, std::move(c.payload));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_TRUE(PumpUser::WaitFor([&] { return log.Contains(c.logged); })) << log.all();
  }
  EXPECT_TRUE(ann_->messages.empty());
  EXPECT_TRUE(reads_.values.empty());
}

// Without extensions, the pump's own requests still run, and the feed's ids are dropped.
using TalkPumpWithoutExtensions = talk_test::PumpSessionTest;

// ShareFiles returns true even though the bare address can't be offered anything, so its result
// says that the request was accepted, not that a transfer began. The refusal shows up later, in
// the log. Id 40, which the extension above would serve, has no taker here.
TEST_F(TalkPumpWithoutExtensions, TransfersRunWithoutExtensionsAndFeedIdsAreDropped) {
  talk_test::LogCapture log(net::LogSeverity::kWarning);
  FileShareManifest manifest;
  manifest.items.push_back(FileShareItem{FileShareItem::kFile, "a.txt", 1, 0, 0, {}});
  // A bare address names no client to offer to.
  EXPECT_TRUE(ann_->pump.ShareFiles("k", Bare("bob"), "/tmp", manifest));
  EXPECT_TRUE(PumpUser::WaitFor([&] { return log.Contains("file share not started to"); }))
      << log.all();
  ann_->pump.PostFeed(MSG_RESOURCE_READ, TestFeed{1, "r"});
  EXPECT_TRUE(PumpUser::WaitFor([&] {
    return log.Contains("talk thread: dropped message id:40 payload:net::TypedMessageData<");
  })) << log.all();
}

}  // namespace
}  // namespace jwtalk
