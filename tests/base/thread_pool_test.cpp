#include "base/thread_pool.h"

#include "gate.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace jwbase {
namespace {

using base_test::Gate;
using namespace std::chrono_literals;
using testing_support::WaitUntil;

thread_local int current_worker = -1;  // set by RecordingPool::Execute around each task

// Records which worker ran which labelled task, in the order they ran.
class RecordingPool final : public ThreadPool {
 public:
  ~RecordingPool() override { Stop(); }

  struct Run {
    std::string label;
    int worker;
    std::thread::id thread;
  };

  // Posts a task that records `label` when it runs.
  bool PostLabel(const std::string& label, bool front = false, const void* owner = nullptr) {
    return Post([this, label] { Record(label); }, front, owner);
  }

  // Records `label` as run by the calling task's worker.
  void Record(const std::string& label) {
    std::lock_guard guard(lock_);
    runs_.push_back({label, current_worker, std::this_thread::get_id()});
  }

  [[nodiscard]] std::vector<Run> runs() const {
    std::lock_guard guard(lock_);
    return runs_;
  }
  [[nodiscard]] std::vector<std::string> order() const {
    std::vector<std::string> labels;
    for (const auto& run : runs()) {
      labels.push_back(run.label);
    }
    return labels;
  }
  [[nodiscard]] std::vector<std::string> RunBy(int worker) const {
    std::vector<std::string> labels;
    for (const auto& run : runs()) {
      if (run.worker == worker) {
        labels.push_back(run.label);
      }
    }
    return labels;
  }

 protected:
  void Execute(const Callback& callback, TheThread& worker) override {
    current_worker = worker.index;
    callback();
    current_worker = -1;
  }

 private:
  mutable std::mutex lock_;
  std::vector<Run> runs_;  // guarded by lock_
};

// The threads of this process, as the system counts them.
std::ptrdiff_t ThreadsOfProcess() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                       std::filesystem::directory_iterator());
}

// Posts a task that records `label`, says it started and blocks at `gate`.
void PostBlocker(RecordingPool& pool, const std::string& label, Gate& gate,
                 std::atomic<int>& started) {
  pool.Post([&pool, label, &gate, &started] {
    ++started;
    gate.Wait();
    pool.Record(label + "-done");
  });
}

TEST(ThreadPool, RefusesTasksWithoutWorkers) {
  struct Case {
    const char* name;
    std::vector<int> starts;  // Start calls before the post; -1 stands for Stop
  };
  const Case cases[] = {{"never started", {}},
                        {"started with 0", {0}},
                        {"negative count ignored", {-5}},
                        {"stopped", {2, -1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> ran{false};
    {
      ThreadPool pool;
      for (int n : c.starts) {
        if (n == -1) {
          pool.Stop();
        } else {
          pool.Start(n == -5 ? -5 : n);
        }
      }
      EXPECT_FALSE(pool.Post([&ran] { ran = true; }));
    }
    EXPECT_FALSE(ran);
  }
}

TEST(ThreadPool, RunsATaskPostedAtTheFrontBeforeThoseAlreadyQueued) {
  RecordingPool pool;
  Gate second;
  std::atomic<int> blocked{0};
  pool.Start(1);
  PostBlocker(pool, "blocker", second, blocked);
  ASSERT_TRUE(WaitUntil([&] { return blocked == 1; }, 5s));
  pool.PostLabel("a");
  pool.PostLabel("b");
  pool.PostLabel("c", /*front=*/true);
  second.Open();
  ASSERT_TRUE(WaitUntil([&] { return pool.order().size() == 4; }, 5s));
  EXPECT_EQ(pool.order(), (std::vector<std::string>{"blocker-done", "c", "a", "b"}));
}

TEST(ThreadPool, SpreadsTasksOverIdleWorkersSoThatTheyRunSideBySide) {
  RecordingPool pool;
  pool.Start(3);
  Gate gate;
  for (const char* label : {"a", "b", "c"}) {
    // Each task records itself and then blocks, so its worker stays loaded.
    ASSERT_TRUE(pool.Post([&pool, &gate, label] {
      pool.Record(label);
      gate.Wait();
    }));
  }
  // All three run at once, each on a worker of its own (idle workers may also steal from a
  // queue that has not started yet, so which worker takes which task is not fixed).
  EXPECT_TRUE(WaitUntil([&] { return pool.order().size() == 3; }, 5s));
  gate.Open();
  std::set<int> workers;
  for (const auto& run : pool.runs()) {
    workers.insert(run.worker);
  }
  EXPECT_EQ(workers, (std::set<int>{0, 1, 2}));
}

TEST(ThreadPool, AnIdleWorkerStealsEveryOtherTaskOfTheBusiestQueue) {
  RecordingPool pool;
  pool.Start(1);
  Gate gate;
  std::atomic<int> started{0};
  PostBlocker(pool, "blocker", gate, started);
  ASSERT_TRUE(WaitUntil([&] { return started == 1; }, 5s));
  for (const char* label : {"1", "2", "3", "4", "5"}) {
    pool.PostLabel(label);
  }
  pool.Start(2);  // worker 1 starts with an empty queue while worker 0 holds five tasks
  ASSERT_TRUE(WaitUntil([&] { return pool.RunBy(1).size() >= 3; }, 5s));
  const auto stolen = pool.RunBy(1);
  EXPECT_EQ(std::vector<std::string>(stolen.begin(), stolen.begin() + 3),
            (std::vector<std::string>{"1", "3", "5"}));
  gate.Open();
  ASSERT_TRUE(WaitUntil([&] { return pool.order().size() == 6; }, 5s));
  auto all = pool.order();
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::string>{"1", "2", "3", "4", "5", "blocker-done"}));
}

TEST(ThreadPool, ShrinkingRetiresUpperWorkersAndRegrowingKeepsThoseNotYetGone) {
  RecordingPool pool;
  pool.Start(4);
  Gate gate;
  std::atomic<int> started{0};
  for (int i = 0; i < 4; ++i) {
    PostBlocker(pool, "first" + std::to_string(i), gate, started);
  }
  ASSERT_TRUE(WaitUntil([&] { return started == 4; }, 5s));
  pool.Start(2);
  pool.Start(4);  // workers 2 and 3 are still running their tasks: they are kept
  gate.Open();
  ASSERT_TRUE(WaitUntil([&] { return pool.order().size() == 4; }, 5s));
  std::map<int, std::thread::id> first_threads;
  for (const auto& run : pool.runs()) {
    first_threads[run.worker] = run.thread;
  }
  ASSERT_EQ(first_threads.size(), 4u);

  Gate again;
  std::atomic<int> restarted{0};
  for (int i = 0; i < 4; ++i) {
    PostBlocker(pool, "second" + std::to_string(i), again, restarted);
  }
  ASSERT_TRUE(WaitUntil([&] { return restarted == 4; }, 5s));
  again.Open();
  ASSERT_TRUE(WaitUntil([&] { return pool.order().size() == 8; }, 5s));
  for (const auto& run : pool.runs()) {
    EXPECT_EQ(run.thread, first_threads[run.worker]) << "worker " << run.worker;
  }

  // Shrunk for good: new tasks only reach workers 0 and 1.
  pool.Start(2);
  for (int i = 0; i < 20; ++i) {
    pool.PostLabel("late");
  }
  ASSERT_TRUE(WaitUntil([&] { return pool.order().size() == 28; }, 5s));
  const auto runs = pool.runs();
  for (std::size_t i = 8; i < runs.size(); ++i) {
    EXPECT_LT(runs[i].worker, 2);
  }
}

TEST(ThreadPool, StopDropsQueuedTasksWaitsForRunningOnesAndCanStartAgain) {
  RecordingPool pool;
  pool.Start(1);
  Gate gate;
  std::atomic<int> started{0};
  PostBlocker(pool, "running", gate, started);
  ASSERT_TRUE(WaitUntil([&] { return started == 1; }, 5s));
  pool.PostLabel("queued1");
  pool.PostLabel("queued2");
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    pool.Stop();
    stopped = true;
  });
  EXPECT_FALSE(WaitUntil([&] { return stopped.load(); }, 100ms)) << "Stop returned too early";
  gate.Open();
  stopper.join();
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(pool.PostLabel("refused"));

  pool.Start(2);
  EXPECT_TRUE(pool.PostLabel("after restart"));
  ASSERT_TRUE(WaitUntil([&] { return pool.order().size() == 2; }, 5s));
  EXPECT_EQ(pool.order(), (std::vector<std::string>{"running-done", "after restart"}));
}

TEST(ThreadPool, RemoveTasksDropsOnlyThatOwnersQueuedTasks) {
  RecordingPool pool;
  pool.Start(1);
  Gate gate;
  std::atomic<int> started{0};
  const int mine = 0;
  const int other = 0;
  // The running task belongs to `mine` as well: it completes.
  pool.Post(
      [&] {
        ++started;
        gate.Wait();
        pool.Record("running-done");
      },
      false, &mine);
  ASSERT_TRUE(WaitUntil([&] { return started == 1; }, 5s));
  pool.PostLabel("a", false, &mine);
  pool.PostLabel("b", false, &other);
  pool.PostLabel("c", false, &mine);
  pool.PostLabel("d", false, &other);
  pool.RemoveTasks(&mine);
  pool.RemoveTasks(nullptr);  // does nothing
  gate.Open();
  ASSERT_TRUE(WaitUntil([&] { return pool.order().size() == 3; }, 5s));
  EXPECT_EQ(pool.order(), (std::vector<std::string>{"running-done", "b", "d"}));
}

TEST(ThreadPool, AWorkerHasAThreadOnlyWhileItHasWorkAndGetsOneAgainForTheNext) {
  // ThreadSanitizer starts a thread of its own with the process's first thread: let it start
  // before counting.
  std::thread([] {}).join();
  // Threads of earlier tests' pools may still be on their way out.
  const auto before = ThreadsOfProcess();
  ASSERT_TRUE(WaitUntil([&] { return ThreadsOfProcess() <= before; }, 5s));
  const auto base = ThreadsOfProcess();
  ThreadPool pool(200ms);
  pool.Start(10);
  EXPECT_EQ(ThreadsOfProcess(), base) << "an idle pool holds threads";

  for (const char* round : {"first task", "after the idle end"}) {
    SCOPED_TRACE(round);
    Gate gate;
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    ASSERT_TRUE(pool.Post([&] {
      started = true;
      gate.Wait();
      finished = true;
    }));
    ASSERT_TRUE(WaitUntil([&] { return started.load(); }, 5s));
    EXPECT_EQ(ThreadsOfProcess(), base + 1);
    gate.Open();
    // The task is past the gate before the next round makes another in its place.
    ASSERT_TRUE(WaitUntil([&] { return finished.load(); }, 5s));
    EXPECT_TRUE(WaitUntil([&] { return ThreadsOfProcess() == base; }, 5s))
        << "the idle thread did not end";
  }
}

}  // namespace
}  // namespace jwbase
