/*
 * Keeps posted messages in two lists, those ready to go and delayed ones sorted by due time.
 * Posting adds to one of them under the queue's lock and then, outside it, wakes a waiting Get()
 * and calls WakeUp(). Get() moves what has fallen due to the ready list and takes its front, which
 * Dispatch() passes to the handler. A process-wide registry of live queues lets a dying handler
 * pull its waiting messages out of them.
 */
#include "net/message_queue.h"

#include <algorithm>
#include <set>

namespace net {
namespace {

// Every queue of the process, so that a dying handler can clear its messages from all of
// them. The lock is always taken before any queue's own lock.
struct QueueRegistry {
  std::mutex mutex;
  std::set<MessageQueue*> queues;  // guarded by mutex
};

QueueRegistry& Registry() {
  static QueueRegistry* registry = new QueueRegistry;  // never freed: queues outlive statics
  return *registry;
}

bool Matches(const Message& msg, MessageHandler* handler, uint32_t id) {
  return (handler == nullptr || msg.phandler == handler) &&
         (id == MQID_ANY || msg.message_id == id);
}

}  // namespace

MessageHandler::~MessageHandler() {
  MessageList removed;  // freed after the registry lock: a payload's destructor may post
  auto& registry = Registry();
  std::lock_guard lock(registry.mutex);
  // Holding the registry lock also keeps the queues alive during the walk, because a queue's
  // destructor needs it to unregister before its lists go.
  for (auto* queue : registry.queues) {
    queue->Clear(this, MQID_ANY, &removed);
  }
}

MessageQueue::MessageQueue() {
  auto& registry = Registry();
  std::lock_guard lock(registry.mutex);
  registry.queues.insert(this);
}

MessageQueue::~MessageQueue() {
  {
    auto& registry = Registry();
    std::lock_guard lock(registry.mutex);
    registry.queues.erase(this);
  }
  // The payloads go with the queue; freeing them outside the lock lets their destructors post.
  MessageList ready;
  std::list<Delayed> delayed;
  {
    std::lock_guard lock(mutex_);
    ready.swap(ready_);
    delayed.swap(delayed_);
  }
}

void MessageQueue::Post(MessageHandler* handler, uint32_t id, std::unique_ptr<MessageData> data) {
  {
    std::lock_guard lock(mutex_);
    ready_.push_back(Message{handler, id, std::move(data)});
  }
  posted_.notify_one();
  WakeUp();
}

void MessageQueue::PostDelayed(int delay_ms, MessageHandler* handler, uint32_t id,
                               std::unique_ptr<MessageData> data) {
  // A negative delay counts as 0. Such a message still goes through the delayed list, so it lands
  // behind those already ready.
  const auto due = Clock::now() + std::chrono::milliseconds(std::max(delay_ms, 0));
  {
    std::lock_guard lock(mutex_);
    Delayed entry{due, next_order_++, Message{handler, id, std::move(data)}};
    // Finds the first entry due strictly later, which keeps posting order among equals: with
    // entries due at 10, 20 and 30, a new one for 20 goes between the old 20 and the 30.
    auto at = std::find_if(delayed_.begin(), delayed_.end(),
                           [&](const Delayed& d) { return d.due > due; });
    delayed_.insert(at, std::move(entry));
  }
  // The new entry may be due sooner than the time Get() sleeps until; waking it makes it work out
  // its wait again.
  posted_.notify_one();
  WakeUp();
}

void MessageQueue::Clear(MessageHandler* handler, uint32_t id, MessageList* removed) {
  MessageList taken;
  {
    std::lock_guard lock(mutex_);
    for (auto it = ready_.begin(); it != ready_.end();) {
      // Taken before the splice, which moves the node into the other list; stepping on from it
      // afterwards would walk `taken`.
      auto next = std::next(it);
      if (Matches(*it, handler, id)) {
        taken.splice(taken.end(), ready_, it);
      }
      it = next;
    }
    for (auto it = delayed_.begin(); it != delayed_.end();) {
      if (Matches(it->msg, handler, id)) {
        // The delayed list has another node type, so the message is moved out and its entry erased
        // instead of spliced.
        taken.push_back(std::move(it->msg));
        it = delayed_.erase(it);
      } else {
        ++it;
      }
    }
  }
  if (removed != nullptr) {
    removed->splice(removed->end(), taken);
  }
  // Otherwise `taken` frees the payloads here, outside the lock.
}

void MessageQueue::MoveDueLocked(Clock::time_point now) {
  // The list is sorted by due time, so the first entry that is not due ends the search.
  while (!delayed_.empty() && delayed_.front().due <= now) {
    ready_.push_back(std::move(delayed_.front().msg));
    delayed_.pop_front();
  }
}

bool MessageQueue::Get(Message* msg, int wait_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(wait_ms, 0));
  std::unique_lock lock(mutex_);
  for (;;) {
    // Quitting wins over waiting messages: they stay queued and can be fetched after Restart().
    if (quitting_) {
      return false;
    }
    const auto now = Clock::now();
    MoveDueLocked(now);
    if (!ready_.empty()) {
      *msg = std::move(ready_.front());
      ready_.pop_front();
      return true;
    }
    // Checked after the ready list, so a wait of 0 still returns a message that is already due.
    if (wait_ms != kForever && now >= deadline) {
      return false;
    }
    auto until = wait_ms == kForever ? Clock::time_point::max() : deadline;
    if (!delayed_.empty()) {
      until = std::min(until, delayed_.front().due);
    }
    // With no deadline and nothing delayed a plain wait does; passing max() to wait_until() could
    // overflow when the time is converted.
    if (until == Clock::time_point::max()) {
      posted_.wait(lock);
    } else {
      posted_.wait_until(lock, until);
    }
  }
}

void MessageQueue::Dispatch(Message* msg) {
  if (msg->phandler != nullptr) {
    // Runs without the queue's lock, so the handler may post to or clear this same queue.
    msg->phandler->OnMessage(msg);
  }
}

bool MessageQueue::ProcessOne(int wait_ms) {
  Message msg;
  if (!Get(&msg, wait_ms)) {
    return false;
  }
  Dispatch(&msg);
  return true;
}

std::size_t MessageQueue::size() const {
  std::lock_guard lock(mutex_);
  return ready_.size() + delayed_.size();
}

void MessageQueue::Quit() {
  {
    std::lock_guard lock(mutex_);
    quitting_ = true;
  }
  posted_.notify_all();
}

bool MessageQueue::IsQuitting() const {
  std::lock_guard lock(mutex_);
  return quitting_;
}

void MessageQueue::Restart() {
  std::lock_guard lock(mutex_);
  quitting_ = false;
}

// A ready message gives time_point::min(), which lies before the present, so a loop comparing it
// with the clock has no reason to sleep. When the answer is false, *due is left as it was.
bool MessageQueue::NextDue(Clock::time_point* due) const {
  std::lock_guard lock(mutex_);
  if (!ready_.empty()) {
    *due = Clock::time_point::min();
    return true;
  }
  if (delayed_.empty()) {
    return false;
  }
  *due = delayed_.front().due;
  return true;
}

}  // namespace net
