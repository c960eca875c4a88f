#include "base/async_worker.h"

#include "gate.h"
#include "qt_app.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

namespace jwbase {
namespace {

using base_test::Gate;
using namespace std::chrono_literals;
using testing_support::WaitUntil;
using testing_support::WaitUntilProcessingEvents;

struct Target {
  int result = 0;  // written by the job under the lock, read in WhenDone
};

// A worker whose jobs report when their thread is done with them.
class AsyncWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override { base_test::EnsureQtApp(); }

  void Watch(AsyncWorker& worker) {
    worker.Launch = [this](std::function<void()> body) {
      std::thread([this, body = std::move(body)]() mutable {
        body();
        body = nullptr;  // the actor is freed here
        ++actors_ended_;
      }).detach();
    };
    worker.WhenDone = [this] { ++done_calls_; };
  }

  // Waits for `actors` actors to end, then gives a stray completion time to arrive.
  void SettleAfter(int actors) {
    ASSERT_TRUE(WaitUntil([&] { return actors_ended_ == actors; }, 5s));
    WaitUntilProcessingEvents([] { return false; }, 50ms);
  }

  std::atomic<int> actors_ended_{0};
  int done_calls_ = 0;
};

// A job that blocks at `gate`, then delivers 42 unless it was cancelled.
AsyncWorker::Job<Target> BlockingJob(Gate& gate, std::atomic<bool>& saw_cancel) {
  return [&gate, &saw_cancel](std::atomic<Target*>& target, const MutexProxy& lock) {
    gate.Wait();
    ScopedMutexLock guard(lock);
    if (Target* t = target.load()) {
      t->result = 42;
    } else {
      saw_cancel = true;
    }
  };
}

TEST_F(AsyncWorkerTest, DeliversTheJobsResultThroughWhenDoneOnTheGuiThread) {
  AsyncWorker worker;
  Watch(worker);
  Target target;
  const auto gui = std::this_thread::get_id();
  std::thread::id done_on;
  worker.WhenDone = [&] {
    ++done_calls_;
    done_on = std::this_thread::get_id();
  };
  Gate open;
  open.Open();
  std::atomic<bool> saw_cancel{false};
  worker.Run(BlockingJob(open, saw_cancel), &target);
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return done_calls_ == 1; }, 5s));
  EXPECT_EQ(target.result, 42);
  EXPECT_EQ(done_on, gui);
  SettleAfter(1);
  EXPECT_EQ(done_calls_, 1);
}

TEST_F(AsyncWorkerTest, ACancelledJobSeesNoTargetAndNothingIsDelivered) {
  AsyncWorker worker;
  Watch(worker);
  Target target;
  Gate gate;
  std::atomic<bool> saw_cancel{false};
  worker.Run(BlockingJob(gate, saw_cancel), &target);
  worker.Cancel();
  gate.Open();
  SettleAfter(1);
  EXPECT_TRUE(saw_cancel);
  EXPECT_EQ(target.result, 0);
  EXPECT_EQ(done_calls_, 0);
}

TEST_F(AsyncWorkerTest, CancelDropsACompletionThatIsAlreadyOnItsWay) {
  AsyncWorker worker;
  Watch(worker);
  Target target;
  Gate open;
  open.Open();
  std::atomic<bool> saw_cancel{false};
  worker.Run(BlockingJob(open, saw_cancel), &target);
  ASSERT_TRUE(WaitUntil([&] { return actors_ended_ == 1; }, 5s));  // posted, not yet run
  worker.Cancel();
  SettleAfter(1);
  EXPECT_EQ(done_calls_, 0);
}

TEST_F(AsyncWorkerTest, OnlyTheSecondOfTwoRunsInARowCompletes) {
  AsyncWorker worker;
  Watch(worker);
  Target first;
  Target second;
  Gate gate;
  std::atomic<bool> first_cancelled{false};
  std::atomic<bool> second_cancelled{false};
  worker.Run(BlockingJob(gate, first_cancelled), &first);
  worker.Run(BlockingJob(gate, second_cancelled), &second);
  gate.Open();
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return done_calls_ == 1; }, 5s));
  SettleAfter(2);
  EXPECT_TRUE(first_cancelled);
  EXPECT_EQ(first.result, 0);
  EXPECT_EQ(second.result, 42);
  EXPECT_EQ(done_calls_, 1);
}

TEST_F(AsyncWorkerTest, DestroyingTheWorkerWhileItsJobRunsLeavesTheActorAlone) {
  auto worker = std::make_unique<AsyncWorker>();
  Watch(*worker);
  Target target;
  Gate gate;
  std::atomic<bool> saw_cancel{false};
  worker->Run(BlockingJob(gate, saw_cancel), &target);
  worker.reset();
  gate.Open();
  SettleAfter(1);
  EXPECT_TRUE(saw_cancel);
  EXPECT_EQ(done_calls_, 0);
}

// The program's exit waits this way for the job threads that nobody joins.
TEST_F(AsyncWorkerTest, TheWaitForDetachedJobsEndsOnceTheirThreadsHaveEnded) {
  auto worker = std::make_unique<AsyncWorker>();  // its own Launch: a detached thread
  Target target;
  Gate gate;
  std::atomic<bool> saw_cancel{false};
  worker->Run(BlockingJob(gate, saw_cancel), &target);
  worker.reset();  // cancelled, its thread still runs
  EXPECT_FALSE(WaitForDetachedJobs(50ms));
  gate.Open();
  EXPECT_TRUE(WaitForDetachedJobs(5s));
  EXPECT_TRUE(saw_cancel);
}

TEST_F(AsyncWorkerTest, AJobThatThrowsStillCompletes) {
  AsyncWorker worker;
  Watch(worker);
  Target target;
  worker.Run<Target>(
      [](std::atomic<Target*>&, const MutexProxy&) { throw std::runtime_error("x"); }, &target);
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return done_calls_ == 1; }, 5s));
  SettleAfter(1);
}

TEST_F(AsyncWorkerTest, RacingCancelsRunsAndDestructionStayClean) {
  // Many short jobs cancelled, replaced and abandoned at random moments: the sanitizers
  // watch the hand-overs between the GUI thread and the jobs.
  std::atomic<bool> saw_cancel{false};
  Gate open;
  open.Open();
  int launched = 0;
  for (int round = 0; round < 50; ++round) {
    auto worker = std::make_unique<AsyncWorker>();
    Watch(*worker);
    Target target;
    worker->Run(BlockingJob(open, saw_cancel), &target);
    ++launched;
    if (round % 3 == 0) {
      worker->Cancel();
    }
    if (round % 2 == 0) {
      worker->Run(BlockingJob(open, saw_cancel), &target);
      ++launched;
    }
    WaitUntilProcessingEvents([&] { return done_calls_ > 0 && round % 5 == 0; }, 1ms);
    worker.reset();  // may come before, during or after the job
    // `target` dies with this round: every job of the round must be over first.
    ASSERT_TRUE(WaitUntil([&] { return actors_ended_ == launched; }, 5s));
  }
}

}  // namespace
}  // namespace jwbase
