/*
 * Checks the message queue by itself and then the thread that runs one: order, delays, clearing,
 * blocking calls and the release of payloads. A recording handler keeps the ids, integer payloads
 * and thread ids it is given, and a counting payload shows when it is freed. Tests with a running
 * thread poll the handler through its locked copy or stop the thread before they read its fields
 * directly.
 */
#include "net/thread.h"

#include "support/wait_until.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Records the ids it receives and the thread that received them.
class Recorder : public net::MessageHandler {
 public:
  void OnMessage(net::Message* msg) override {
    std::lock_guard lock(mutex);
    ids.push_back(msg->message_id);
    threads.push_back(std::this_thread::get_id());
    // The cast gives null for a message without a payload or with one of another type, so `values`
    // can be shorter than `ids`.
    if (auto* data = dynamic_cast<net::TypedMessageData<int>*>(msg->pdata.get())) {
      values.push_back(data->data());
    }
  }
  // Returns a copy under the lock, so a test can poll while the worker is still appending.
  std::vector<uint32_t> Ids() {
    std::lock_guard lock(mutex);
    return ids;
  }
  std::mutex mutex;
  std::vector<uint32_t> ids;
  std::vector<int> values;
  std::vector<std::thread::id> threads;
};

// A payload that counts its own destruction, to prove that every path frees it.
class Counted : public net::MessageData {
 public:
  explicit Counted(std::atomic<int>* freed) : freed_(freed) {}
  ~Counted() override { ++*freed_; }

 private:
  std::atomic<int>* freed_;
};

TEST(MessageQueue, DrainsInPostingOrderWithDelayedMessagesWhenDue) {
  net::MessageQueue queue;
  Recorder handler;
  queue.PostDelayed(40, &handler, 3);
  queue.Post(&handler, 1, std::make_unique<net::TypedMessageData<int>>(7));
  queue.Post(&handler, 2);
  net::Message msg;
  // A wait of 0 handles only what is due already. The message with id 3 was posted first but has
  // 40 ms to go, so ids 1 and 2 come before it.
  EXPECT_TRUE(queue.ProcessOne(0));
  EXPECT_TRUE(queue.ProcessOne(0));
  EXPECT_FALSE(queue.Get(&msg, 0)) << "the delayed message is not due yet";
  EXPECT_TRUE(queue.ProcessOne(2000)) << "waiting gives the delayed message when it falls due";
  EXPECT_EQ(handler.ids, (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(handler.values, (std::vector<int>{7}));
}

TEST(MessageQueue, ClearsByHandlerAndIdAndFreesOrHandsOverThePayloads) {
  net::MessageQueue queue;
  Recorder a, b;
  std::atomic<int> freed = 0;
  queue.Post(&a, 13, std::make_unique<Counted>(&freed));
  queue.Post(&a, 15);
  queue.PostDelayed(1000, &a, 13, std::make_unique<Counted>(&freed));
  queue.Post(&b, 13);
  queue.Clear(&a, 13);
  // Both payloads posted to `a` with id 13 are gone, the immediate one and the delayed one. What
  // remains is id 15 for `a` and id 13 for `b`, hence a size of 2.
  EXPECT_EQ(freed, 2);
  EXPECT_EQ(queue.size(), 2u);

  net::MessageList removed;
  // A null handler with MQID_ANY matches everything, and the list receives the removed messages in
  // their order.
  queue.Clear(nullptr, net::MQID_ANY, &removed);
  ASSERT_EQ(removed.size(), 2u);
  EXPECT_EQ(removed.front().phandler, &a);
  EXPECT_EQ(removed.back().phandler, &b);
  EXPECT_TRUE(queue.empty());
}

TEST(MessageQueue, ForgetsTheMessagesOfAHandlerThatIsDestroyed) {
  net::MessageQueue queue;
  std::atomic<int> freed = 0;
  Recorder survivor;
  {
    Recorder doomed;
    queue.Post(&doomed, 1, std::make_unique<Counted>(&freed));
    queue.Post(&survivor, 2);
  }
  // The end of the scope destroyed the handler, which took its message and payload out of the
  // queue; the survivor's message stays.
  EXPECT_EQ(freed, 1);
  while (queue.ProcessOne(0)) {
  }
  EXPECT_EQ(survivor.ids, (std::vector<uint32_t>{2}));
}

TEST(Thread, RunsPostedAndDelayedMessagesOnItsOwnThreadInOrder) {
  Recorder handler;
  net::Thread thread;
  thread.Post(&handler, 1);  // before Start: kept and run once the loop starts
  ASSERT_TRUE(thread.Start());
  thread.PostDelayed(30, &handler, 4);
  // Posted after id 4 but due earlier, so the order of delayed messages follows the due time and
  // not the order of the calls.
  thread.PostDelayed(10, &handler, 3);
  thread.Post(&handler, 2);
  ASSERT_TRUE(testing_support::WaitUntil([&] { return handler.Ids().size() == 4; }, 5s));
  EXPECT_EQ(handler.Ids(), (std::vector<uint32_t>{1, 2, 3, 4}));
  // Once the thread has stopped, nothing appends any more and handler.threads can be read without
  // the lock.
  thread.Stop();
  for (auto id : handler.threads) {
    EXPECT_NE(id, std::this_thread::get_id());
  }
}

TEST(Thread, SendAndInvokeReturnOnlyAfterTheWorkRanThere) {
  net::Thread thread;
  ASSERT_TRUE(thread.Start());
  Recorder handler;
  thread.Send(&handler, 9, std::make_unique<net::TypedMessageData<int>>(5));
  EXPECT_EQ(handler.Ids(), (std::vector<uint32_t>{9}));
  EXPECT_EQ(handler.values, (std::vector<int>{5}));
  EXPECT_TRUE(
      thread.Invoke([&] { return thread.IsCurrent() && net::Thread::Current() == &thread; }));
  thread.Stop();
  // A stopped thread runs nothing; the call comes back instead of waiting forever.
  EXPECT_EQ(thread.Invoke([] { return 42; }), 0);
}

TEST(Thread, RunsWithAnAlternateSignalStack) {
  net::Thread thread;
  ASSERT_TRUE(thread.Start());
  // The alternate stack is set per thread, so the query must run on the thread itself. A null
  // first argument to sigaltstack() reads the setting without changing it.
  const bool has_stack = thread.Invoke([] {
    stack_t current{};
    return sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0 &&
           current.ss_size > 0;
  });
  thread.Stop();
  EXPECT_TRUE(has_stack);
}

TEST(Thread, StopFreesWhatIsStillQueued) {
  std::atomic<int> freed = 0;
  Recorder handler;
  net::Thread thread;
  ASSERT_TRUE(thread.Start());
  // A minute's delay keeps the message from falling due before Stop().
  thread.PostDelayed(60000, &handler, 1, std::make_unique<Counted>(&freed));
  thread.Stop();
  EXPECT_EQ(freed, 1);
  EXPECT_TRUE(handler.Ids().empty());
}

TEST(Thread, WrapsTheCallingThreadWhoseOwnerDrainsIt) {
  net::Thread* current = net::Thread::Current();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(net::Thread::Current(), current);
  EXPECT_TRUE(current->IsCurrent());

  net::Thread worker;
  ASSERT_TRUE(worker.Start());
  Recorder handler;
  worker.Invoke([&] { current->Post(&handler, 6); });  // a reply posted from another thread
  // Invoke() returned after the post was made, so the reply is already queued and no wait is
  // needed.
  EXPECT_TRUE(current->ProcessOne(0));
  EXPECT_EQ(handler.Ids(), (std::vector<uint32_t>{6}));

  current->PostDelayed(10, &handler, 7);
  // Nobody else drains this thread's queue, so the wait itself must pump it between checks or
  // message 7 would never be handled.
  ASSERT_TRUE(testing_support::WaitUntil([&] { return handler.Ids().size() == 2; }, 5s,
                                         [&] { current->ProcessMessages(5); }));
  worker.Stop();
}

}  // namespace
