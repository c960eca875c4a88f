/*
 * Drives FeedData through its slots and checks what comes out once the UI queue is drained. The
 * slots post messages to the ui thread object, and ReplyHandler runs the results, which fire the
 * signals of the shared FeedStream. FeedLog listens to those signals and writes into the same
 * vector as the handler, so a single list shows the order of both kinds of event.
 */
#include "social/feed_data.h"

#include "net/thread.h"
#include "talk/pump_payloads.h"
#include "talk/talk_message_id.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

// Stands in for the talk pump: runs the post-backs as the pump does and records the rest.
class ReplyHandler final : public net::MessageHandler {
 public:
  void OnMessage(net::Message* msg) override {
    if (msg->message_id == MSG_PUMP_RESULT) {
      // Ownership is taken out of the message because PumpData ends its life through Release.
      // OnResult has to come first, as Release may destroy the object.
      auto* data = dynamic_cast<PumpData*>(msg->pdata.release());
      data->OnResult(nullptr);
      data->Release();
    } else if (msg->message_id == MSG_FEED_READ) {
      // Here the payload stays with the message and is only borrowed, so nothing is freed by hand.
      log.push_back("read " + std::to_string(
                                  dynamic_cast<net::TypedMessageData<int64_t>*>(msg->pdata.get())
                                      ->data()));
    } else if (msg->message_id == MSG_RESOURCE_READ) {
      const FeedResource& read =
          dynamic_cast<net::TypedMessageData<FeedResource>*>(msg->pdata.get())->data();
      log.push_back("source " + std::to_string(read.stype) + " " + read.resource);
    }
  }
  std::vector<std::string> log;
};

class FeedLog : public sigslot::has_slots<> {
 public:
  // Keeps a reference to the caller's vector, which must outlive this object. The tests pass the
  // handler's own log so that signals and pump messages interleave.
  explicit FeedLog(FeedStream& stream, std::vector<std::string>& log) : log_(log) {
    stream.SignalNewestFeedId.connect(this, &FeedLog::Newest);
    stream.SignalNewestReplyId.connect(this, &FeedLog::Reply);
    stream.SignalFeedItem.connect(this, &FeedLog::Item);
    stream.SignalFeedRangeReady.connect(this, &FeedLog::Range);
  }

 private:
  void Newest(int64_t id) { log_.push_back("newest " + std::to_string(id)); }
  void Reply(int64_t id) { log_.push_back("reply " + std::to_string(id)); }
  void Item(const std::string& sender, Feed* item, std::vector<FeedReply>* replies) {
    log_.push_back("item " + std::to_string(item->id) + " " + sender + " " +
                   std::to_string(replies->size()));
    delete item;  // the receiver owns both
    delete replies;
  }
  void Range(int64_t since, int64_t newest) {
    log_.push_back("range " + std::to_string(since) + " " + std::to_string(newest));
  }
  std::vector<std::string>& log_;
};

// The raw pointer is handed to OnFeedItem, and on delivery the receiving slot deletes it.
Feed* Item(int64_t id) {
  auto* feed = new Feed;
  feed->id = id;
  return feed;
}

struct Case {
  const char* name;
  // The id the client has already reached. It goes to both the stream and the FeedData, and the
  // range runs from it to the newest id.
  int64_t since;
  // Slot calls on the talk thread, then one drain of the UI queue.
  std::function<void(FeedData&)> calls;
  std::vector<std::string> expected;
};

TEST(FeedData, EachPostBackDeliversOneEventInOrder) {
  // The range event is sent once, when the client has caught up. With since 10 and newest 30, item
  // 20 brings none, item 30 brings "range 10 30" right after itself, and item 31 brings none
  // again. If newest equals since, or is 0, the range follows the newest id at once.
  const Case cases[] = {
      {"up to date: the range comes with the newest id", 50,
       [](FeedData& d) {
         d.OnNewestFeedId(50);
         d.OnNewestReplyId(7);
         d.OnFeedItem("feed.chat", Item(48), new std::vector<FeedReply>(2));
       },
       {"newest 50", "range 50 50", "reply 7", "item 48 feed.chat 2"}},
      {"service newest 0: range at once and never again", 0,
       [](FeedData& d) {
         d.OnNewestFeedId(0);
         d.OnNewestReplyId(0);
         d.OnFeedItem("f", Item(3), new std::vector<FeedReply>);
       },
       {"newest 0", "range 0 0", "reply 0", "item 3 f 0"}},
      {"behind: the range after the newest item; a burst keeps its order", 10,
       [](FeedData& d) {
         d.OnNewestFeedId(30);
         d.OnNewestReplyId(4);
         d.OnFeedItem("f", Item(20), new std::vector<FeedReply>);
         d.OnFeedItem("f", Item(30), new std::vector<FeedReply>);
         d.OnFeedItem("f", Item(31), new std::vector<FeedReply>);
       },
       {"newest 30", "reply 4", "item 20 f 0", "item 30 f 0", "range 10 30", "item 31 f 0"}},
      {"read marks go to the pump as 39 and 40", 0,
       [](FeedData& d) {
         d.OnRepliesRead(-77);
         d.OnResourceRead(701, "res-1");
       },
       {"read -77", "source 701 res-1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The thread is not started, so its queue runs only inside ProcessMessages, on the test's own
    // thread.
    net::Thread ui;
    ReplyHandler pump;
    auto stream = std::make_shared<FeedStream>(c.since);
    FeedLog log(*stream, pump.log);
    // Declared after the stream and so destroyed first, which cuts its signal connections while
    // the stream still exists.
    FeedData data(stream, c.since, 0, &ui, &pump);
    c.calls(data);
    ui.ProcessMessages(0);
    EXPECT_EQ(pump.log, c.expected);
  }
}

TEST(FeedData, PostBacksOutliveTheRecordAndTheClientsHandle) {
  net::Thread ui;
  ReplyHandler pump;
  std::vector<std::string> seen;
  {
    // Inside this block the test holds the stream and the record. After it only the queued
    // messages remain, so they have to keep alive whatever they use.
    auto stream = std::make_shared<FeedStream>(0);
    auto data = std::make_unique<FeedData>(stream, 0, 0, &ui, &pump);
    data->OnNewestFeedId(9);
    data->OnFeedItem("f", Item(9), new std::vector<FeedReply>(1));  // never taken: freed
    data->OnFeedItem("f", Item(8), new std::vector<FeedReply>);
  }  // the session and the Client let go before the UI thread drains
  ui.ProcessMessages(0);
  // No listener was connected, so nothing is logged. The point of the drain is that the messages
  // run after their makers are gone.
  EXPECT_TRUE(pump.log.empty());
}

}  // namespace
}  // namespace jwtalk
