#include "base/async_list_processor.h"

#include "qt_app.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace jwbase {
namespace {

using namespace std::chrono_literals;
using testing_support::WaitUntil;
using testing_support::WaitUntilProcessingEvents;
using Keys = std::vector<std::string>;

// A processor whose step can be held at its door, so that a test decides what happens while an
// item is in progress. Each value is the key with "!" appended; each run's thread numbers itself.
class Harness {
 public:
  Harness() {
    processor.set_interval(1ms);
    processor.WhenProcess = [this](const std::string& key, std::string& value) {
      Enter(key);
      value = key + "!";
    };
    processor.WhenDone = [this](const std::string& key, const std::string& value) {
      EXPECT_EQ(value, key + "!");
      delivered.push_back(key);
    };
  }
  // A step still held must not outlive the door it waits at.
  ~Harness() {
    processor.Stop();
    Release(1000);
    EXPECT_TRUE(WaitForDetachedJobs(10s));
  }

  // From now on each step waits for a permit.
  void Hold() {
    std::lock_guard guard(lock_);
    held_ = true;
  }
  void Release(int permits) {
    std::lock_guard guard(lock_);
    permits_ += permits;
    changed_.notify_all();
  }
  // Waits (events not pumped) until `count` steps have begun.
  bool Entered(std::size_t count) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, 10s, [&] { return entered_.size() >= count; });
  }
  Keys entered() {
    std::lock_guard guard(lock_);
    return entered_;
  }
  // The runs whose threads served the items, in the order of the items.
  std::vector<int> runs() {
    std::lock_guard guard(lock_);
    return runs_;
  }
  // Pumps events until `count` items were delivered, then a while longer for strays.
  void Settle(std::size_t count) {
    EXPECT_TRUE(WaitUntilProcessingEvents([&] { return delivered.size() >= count; }, 10s));
    EXPECT_TRUE(WaitUntil([&] { return !processor.running(); }, 10s));
    WaitUntilProcessingEvents([] { return false; }, 30ms);
  }

  AsyncListProcessor<std::string, std::string> processor;
  Keys delivered;

 private:
  void Enter(const std::string& key) {
    thread_local int run = 0;  // a fresh thread starts at 0, whatever id it is given
    std::unique_lock guard(lock_);
    if (run == 0) {
      run = ++threads_;
    }
    entered_.push_back(key);
    runs_.push_back(run);
    changed_.notify_all();
    if (held_) {
      changed_.wait_for(guard, 10s, [&] { return permits_ > 0; });
      --permits_;
    }
  }

  std::mutex lock_;
  std::condition_variable changed_;
  bool held_ = false;      // guarded by lock_
  int permits_ = 0;        // guarded by lock_
  int threads_ = 0;        // guarded by lock_
  Keys entered_;           // guarded by lock_
  std::vector<int> runs_;  // guarded by lock_
};

struct ProcessorCase {
  const char* name;
  std::function<void(Harness&)> script;
  Keys delivered;
};

const ProcessorCase kCases[] = {
    {"one call on an idle processor is served in its order",
     [](Harness& h) {
       h.processor.Process({"a", "b", "c"});
       h.Settle(3);
     },
     {"a", "b", "c"}},
    {"a later list goes before the pending keys and takes a repeated one along",
     [](Harness& h) {
       h.Hold();
       h.processor.Process({"a", "b"});
       ASSERT_TRUE(h.Entered(1));
       h.processor.Process({"c", "b"});
       h.Release(3);
       h.Settle(3);
     },
     {"a", "c", "b"}},
    {"the key in progress is not queued again",
     [](Harness& h) {
       h.Hold();
       h.processor.Process({"a"});
       ASSERT_TRUE(h.Entered(1));
       h.processor.Process({"a", "d"});
       h.Release(2);
       h.Settle(2);
       EXPECT_EQ(h.entered(), (Keys{"a", "d"}));
     },
     {"a", "d"}},
    {"an empty list leaves the pending keys in place",
     [](Harness& h) {
       h.Hold();
       h.processor.Process({"a", "b", "c"});
       ASSERT_TRUE(h.Entered(1));
       h.processor.Process({});
       h.Release(3);
       h.Settle(3);
       h.processor.Process({});  // idle, nothing pending: no run
       EXPECT_FALSE(h.processor.running());
     },
     {"a", "b", "c"}},
    {"Remove drops one pending occurrence and ignores a key that is not pending",
     [](Harness& h) {
       h.Hold();
       h.processor.Process({"a"});
       ASSERT_TRUE(h.Entered(1));
       h.processor.Process({"x", "b", "x"});
       h.processor.Remove("x");
       h.processor.Remove("a");  // in progress, not pending
       h.processor.Remove("zz");
       h.Release(3);
       h.Settle(3);
     },
     {"a", "x", "b"}},
    {"Stop in the middle of an item delivers nothing, that item included",
     [](Harness& h) {
       h.Hold();
       h.processor.Process({"a", "b"});
       ASSERT_TRUE(h.Entered(1));
       h.processor.Stop();
       EXPECT_FALSE(h.processor.running());
       h.Release(2);
       WaitUntilProcessingEvents([] { return false; }, 50ms);
       EXPECT_EQ(h.entered(), (Keys{"a"}));
     },
     {}},
    {"the thread ends when the queue runs empty and a later call starts another",
     [](Harness& h) {
       h.processor.Process({"a", "b"});
       h.Settle(2);
       h.processor.Process({"c"});
       h.Settle(3);
       EXPECT_EQ(h.runs(), (std::vector<int>{1, 1, 2}));
     },
     {"a", "b", "c"}},
    {"a result of the previous run still on its way when a new run starts is dropped",
     [](Harness& h) {
       h.processor.Process({"a"});
       // No events pumped: a's result waits in the mailbox while its run ends.
       ASSERT_TRUE(
           WaitUntil([&] { return h.entered().size() == 1 && !h.processor.running(); }, 10s));
       h.processor.Process({"b"});
       h.Settle(1);
     },
     {"b"}},
};

TEST(AsyncListProcessor, ServesItsQueueAsTheTableSays) {
  base_test::EnsureQtApp();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Harness harness;
    c.script(harness);
    EXPECT_EQ(harness.delivered, c.delivered);
  }
}

TEST(AsyncListProcessor, DestroyedDuringAStepDeliversNothingAndTheStepEndsAlone) {
  base_test::EnsureQtApp();
  std::mutex lock;
  std::condition_variable changed;
  bool entered = false;
  bool leave = false;
  int delivered = 0;
  {
    AsyncListProcessor<std::string, std::string> processor;
    processor.WhenProcess = [&](const std::string&, std::string& value) {
      std::unique_lock guard(lock);
      entered = true;
      changed.notify_all();
      changed.wait_for(guard, 10s, [&] { return leave; });
      value = "late";
    };
    processor.WhenDone = [&](const std::string&, const std::string&) { ++delivered; };
    processor.Process({"a"});
    std::unique_lock guard(lock);
    ASSERT_TRUE(changed.wait_for(guard, 10s, [&] { return entered; }));
  }
  {
    std::lock_guard guard(lock);
    leave = true;
    changed.notify_all();
  }
  ASSERT_TRUE(WaitForDetachedJobs(10s));
  WaitUntilProcessingEvents([] { return false; }, 30ms);
  EXPECT_EQ(delivered, 0);
}

}  // namespace
}  // namespace jwbase
