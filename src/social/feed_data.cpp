/*
 * Carries feed answers from the talk thread to the UI thread. FeedData's slots store each answer
 * in the shared FeedStream under its lock and then post one FeedPostBack, which makes a single
 * DeliverNext call when it runs on the UI thread. The read marks skip the stream and go to the
 * pump as plain messages. Storing has to come before posting, or a post-back could run before its
 * answer is there.
 */
#include "social/feed_data.h"

#include "net/task.h"
#include "net/thread.h"
#include "net/xmpp_client.h"
#include "social/feed_tasks.h"
#include "talk/pump_payloads.h"
#include "talk/talk_message_id.h"

#include <utility>

namespace jwtalk {
namespace {

// One answer of the feed service on its way to the UI thread.
class FeedPostBack final : public PumpData {
 public:
  explicit FeedPostBack(std::shared_ptr<FeedStream> stream) : stream_(std::move(stream)) {}
  void OnResult(TalkPump* /*pump*/) override { stream_->DeliverNext(); }

 private:
  std::shared_ptr<FeedStream> stream_;
};

}  // namespace

FeedStream::~FeedStream() = default;  // queued items and their comments go with the entries

void FeedStream::SetNewestFeed(int64_t id) {
  std::lock_guard guard(lock_);
  newest_feed_ = id;
}

void FeedStream::SetNewestReply(int64_t id) {
  std::lock_guard guard(lock_);
  newest_reply_ = id;
}

// Takes ownership of both raw pointers; until delivery they belong to the queue entry.
void FeedStream::Push(const std::string& sender, Feed* item, std::vector<FeedReply>* replies) {
  std::lock_guard guard(lock_);
  queue_.push_back(Entry{sender, std::unique_ptr<Feed>(item),
                         std::unique_ptr<std::vector<FeedReply>>(replies)});
}

// A post-back doesn't say which answer it stands for. The first call announces the newest feed id,
// the second the newest reply id, and later calls take one item each from the front of the queue.
void FeedStream::DeliverNext() {
  std::unique_lock guard(lock_);
  if (!started_) {
    started_ = true;
    const int64_t newest = newest_feed_;
    // With nothing newer on the service the range is complete at once: since_ 50 and newest 50
    // signal (50, 50) here. With newest 60 it waits for an item whose id is 60 or more.
    const bool range = range_pending_ && since_ >= newest;
    if (range) {
      range_pending_ = false;
    }
    guard.unlock();
    SignalNewestFeedId(newest);
    if (range) {
      SignalFeedRangeReady(since_, newest);
    }
    return;
  }
  if (!reply_announced_) {
    reply_announced_ = true;
    const int64_t newest = newest_reply_;
    guard.unlock();
    SignalNewestReplyId(newest);
    return;
  }
  if (queue_.empty()) {
    return;
  }
  Entry entry = std::move(queue_.front());
  queue_.pop_front();
  const int64_t newest = newest_feed_;
  const bool range = range_pending_ && newest > 0 && entry.item->id >= newest;
  if (range) {
    range_pending_ = false;
  }
  guard.unlock();  // receivers may post again; the emits run outside the lock
  // Checked before release() gives up ownership, because without a receiver nobody would delete
  // the raw pointers.
  if (SignalFeedItem.is_empty()) {
    return;  // nobody takes the item: it goes with the entry
  }
  SignalFeedItem(entry.sender, entry.item.release(), entry.replies.release());
  if (range) {
    SignalFeedRangeReady(since_, newest);
  }
}

FeedData::FeedData(std::shared_ptr<FeedStream> stream, int64_t since, int64_t replysince,
                   net::Thread* reply_thread, net::MessageHandler* pump)
    : stream_(std::move(stream)),
      since_(since),
      replysince_(replysince),
      reply_thread_(reply_thread),
      pump_(pump) {}

// A null client starts nothing. After true the object has to stay alive until OnFeedTaskDone,
// because the tasks call its slots.
bool FeedData::Run(net::XmppClient* client) {
  if (client == nullptr) {
    return false;
  }
  auto feed = std::make_unique<FeedTask>(client, since_, replysince_);
  auto replies_read = std::make_unique<FeedReplyReadTask>(client);
  auto resource_read = std::make_unique<FeedResourceReadTask>(client);
  // The slots are connected before Send and StartTask, so that no answer can arrive while one is
  // still missing.
  replies_read->SignalNoticeRead.connect(this, &FeedData::OnRepliesRead);
  resource_read->SignalResourceRead.connect(this, &FeedData::OnResourceRead);
  feed->SignalItems.connect(this, &FeedData::OnFeedItem);
  feed->SignalItemRangeEnd.connect(this, &FeedData::OnNewestFeedId);
  feed->SignalNoticeRangeEnd.connect(this, &FeedData::OnNewestReplyId);
  feed->SignalDone.connect(this, &FeedData::OnFeedTaskDone);
  feed->Send();
  net::StartTask(std::move(feed));
  net::StartTask(std::move(replies_read));  // started without Send: they only listen
  net::StartTask(std::move(resource_read));
  return true;
}

void FeedData::OnFeedItem(const std::string& sender, Feed* item,
                          std::vector<FeedReply>* replies) {
  stream_->Push(sender, item, replies);
  PostBackOne();
}

void FeedData::OnNewestFeedId(int64_t id) {
  stream_->SetNewestFeed(id);
  PostBackOne();
}

void FeedData::OnNewestReplyId(int64_t id) {
  stream_->SetNewestReply(id);
  PostBackOne();
}

void FeedData::OnRepliesRead(int64_t notice_id) {
  reply_thread_->Post(pump_, MSG_FEED_READ,
                      std::make_unique<net::TypedMessageData<int64_t>>(notice_id));
}

void FeedData::OnResourceRead(int32_t stype, const std::string& resource) {
  reply_thread_->Post(pump_, MSG_RESOURCE_READ,
                      std::make_unique<net::TypedMessageData<FeedResource>>(
                          FeedResource{stype, resource}));
}

void FeedData::PostBackOne() {
  auto back = std::make_unique<FeedPostBack>(stream_);
  back->SetReply(reply_thread_, pump_);
  PostBack(std::move(back));
}

void FeedData::OnFeedTaskDone() {
  delete this;  // the session's task tree ends: the listeners go with it, nothing calls back
}

}  // namespace jwtalk
