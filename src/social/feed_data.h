#pragma once

// The feed request of a session: FeedData runs the feed task and the two read-mark listeners
// on the talk thread, and every answer comes back to the UI thread as its own small post-back
// that holds the shared FeedStream, so no post-back can outlive what it delivers.

#include "net/sigslot.h"
#include "social/feed.h"
#include "talk/pump_data.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace net {
class MessageHandler;
class Thread;
class XmppClient;
}  // namespace net

namespace jwtalk {

// What the feed service answered, handed out one event per post-back on the UI thread: the
// newest feed id, then the newest reply id, then one queued item per call.
class FeedStream {
 public:
  explicit FeedStream(int64_t since) : since_(since) {}
  ~FeedStream();
  FeedStream(const FeedStream&) = delete;
  FeedStream& operator=(const FeedStream&) = delete;

  // Talk thread.
  void SetNewestFeed(int64_t id);
  void SetNewestReply(int64_t id);
  void Push(const std::string& sender, Feed* item, std::vector<FeedReply>* replies);

  // UI thread: delivers the next event, if any.
  void DeliverNext();

  sigslot::signal1<int64_t> SignalNewestFeedId;
  sigslot::signal1<int64_t> SignalNewestReplyId;
  // Sender JID text, the item and its comments (the receiver owns both).
  sigslot::signal3<const std::string&, Feed*, std::vector<FeedReply>*> SignalFeedItem;
  // The local store's newest id and the service's: the items in between have arrived.
  sigslot::signal2<int64_t, int64_t> SignalFeedRangeReady;

 private:
  struct Entry {
    std::string sender;
    std::unique_ptr<Feed> item;
    std::unique_ptr<std::vector<FeedReply>> replies;
  };

  std::mutex lock_;
  const int64_t since_;
  int64_t newest_feed_ = 0;
  int64_t newest_reply_ = 0;
  bool range_pending_ = true;
  bool started_ = false;
  bool reply_announced_ = false;
  std::deque<Entry> queue_;
};

// Talk thread, from Run on: owns itself until the feed task ends with the session.
class FeedData final : public PumpData, public sigslot::has_slots<> {
 public:
  // `reply_thread` and `pump` are where the post-backs and the read marks (39, 40) go: the
  // UI thread's queue and the talk pump.
  FeedData(std::shared_ptr<FeedStream> stream, int64_t since, int64_t replysince,
           net::Thread* reply_thread, net::MessageHandler* pump);

  bool Run(net::XmppClient* client) override;

  // Slots of the feed task and the read listeners.
  void OnFeedItem(const std::string& sender, Feed* item, std::vector<FeedReply>* replies);
  void OnNewestFeedId(int64_t id);
  void OnNewestReplyId(int64_t id);
  void OnRepliesRead(int64_t notice_id);
  void OnResourceRead(int32_t stype, const std::string& resource);

 private:
  void PostBackOne();
  void OnFeedTaskDone();

  std::shared_ptr<FeedStream> stream_;
  int64_t since_;
  int64_t replysince_;
  net::Thread* reply_thread_;
  net::MessageHandler* pump_;
};

}  // namespace jwtalk
