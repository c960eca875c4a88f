#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <utility>

namespace net {

class MessageHandler;

// The payload of a posted message. Whoever holds the message owns it: the queue until the
// message is dispatched, then the handler (which may keep it by moving it out).
class MessageData {
 public:
  MessageData() = default;
  MessageData(const MessageData&) = delete;
  MessageData& operator=(const MessageData&) = delete;
  virtual ~MessageData() = default;
};

// A payload holding one value.
template <class T>
class TypedMessageData : public MessageData {
 public:
  explicit TypedMessageData(T data) : data_(std::move(data)) {}
  [[nodiscard]] T& data() { return data_; }
  [[nodiscard]] const T& data() const { return data_; }

 private:
  T data_;
};

// Message ids are the handler's own numbering; MQID_ANY matches every id in Clear().
inline constexpr uint32_t MQID_ANY = UINT32_MAX;

struct Message {
  MessageHandler* phandler = nullptr;
  uint32_t message_id = 0;
  std::unique_ptr<MessageData> pdata;
};

using MessageList = std::list<Message>;

// Receives dispatched messages on the thread that drains the queue they were posted to. On
// destruction it removes its messages from every queue, so that none is dispatched to it
// later; a handler that lives on one thread and is posted to from another must still make
// sure that no dispatch of it is running while it is destroyed.
class MessageHandler {
 public:
  MessageHandler() = default;
  MessageHandler(const MessageHandler&) = delete;
  MessageHandler& operator=(const MessageHandler&) = delete;
  virtual ~MessageHandler();
  virtual void OnMessage(Message* msg) = 0;
};

// A locked queue of numbered messages, some of them due later. Any thread may post to it or
// clear it; one thread drains it, either with Get()/Dispatch() (the user-interface side drains
// it from a timer) or through the loop of a net::Thread.
class MessageQueue {
 public:
  static constexpr int kForever = -1;

  MessageQueue();
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;
  virtual ~MessageQueue();

  // Any thread. The queue owns `data` until the message is dispatched or cleared.
  void Post(MessageHandler* handler, uint32_t id = 0, std::unique_ptr<MessageData> data = nullptr);
  void PostDelayed(int delay_ms, MessageHandler* handler, uint32_t id = 0,
                   std::unique_ptr<MessageData> data = nullptr);
  // Any thread. Removes the waiting messages of `handler` (null: of every handler) with `id`
  // (MQID_ANY: every id). They are handed to `removed` when given, else freed.
  void Clear(MessageHandler* handler, uint32_t id = MQID_ANY, MessageList* removed = nullptr);

  // The draining thread. Takes the first due message, waiting up to `wait_ms` for one
  // (0: only look; kForever: until one is due or the queue quits). False when none came.
  [[nodiscard]] bool Get(Message* msg, int wait_ms);
  // Calls the message's handler.
  void Dispatch(Message* msg);
  // Get(wait_ms) and, when a message came, Dispatch; answers whether one was dispatched.
  bool ProcessOne(int wait_ms);

  // Messages waiting, due or not.
  [[nodiscard]] std::size_t size() const;
  [[nodiscard]] bool empty() const { return size() == 0; }

  // Makes Get() return false at once from now on, until Restart().
  virtual void Quit();
  [[nodiscard]] bool IsQuitting() const;
  void Restart();

 protected:
  using Clock = std::chrono::steady_clock;

  // Called (without the lock) after a message was posted: a loop that waits elsewhere than
  // in Get() wakes up here.
  virtual void WakeUp() {}
  // The time the earliest delayed message falls due, if there is one.
  [[nodiscard]] bool NextDue(Clock::time_point* due) const;

 private:
  struct Delayed {
    Clock::time_point due;
    uint64_t order;  // posting order among messages due at the same time
    Message msg;
  };
  void MoveDueLocked(Clock::time_point now);

  mutable std::mutex mutex_;
  std::condition_variable posted_;
  MessageList ready_;           // guarded by mutex_
  std::list<Delayed> delayed_;  // guarded by mutex_; sorted by (due, order)
  uint64_t next_order_ = 0;     // guarded by mutex_
  bool quitting_ = false;       // guarded by mutex_
};

}  // namespace net
