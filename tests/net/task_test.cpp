/*
 * Drives the task runner by hand to pin down when tasks are stepped, woken, aborted and deleted.
 * The runner's wake call only counts, so nothing moves until a test calls RunTasks(). Each waiter
 * pushes its id to a shared vector when it is destroyed, and that vector is how the tests see both
 * deletion and its order.
 */
#include "net/task.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A runner that the test drives by hand.
class ManualRunner final : public net::TaskRunner {
 public:
  // Deletes the tasks while the overrides below still exist; by the time the base destructor runs,
  // they are gone.
  ~ManualRunner() override { DeleteTasks(); }
  void WakeTasks() override { ++wakes; }
  int64_t CurrentTime() override { return 0; }
  int wakes = 0;
};

// Waits (blocked) until released, then finishes; records its destruction.
class Waiter final : public net::Task {
 public:
  Waiter(net::TaskParent* parent, std::vector<int>* deleted, int id)
      : Task(parent), deleted_(deleted), id_(id) {}
  ~Waiter() override { deleted_->push_back(id_); }
  bool released = false;
  int starts = 0;

 protected:
  int ProcessStart() override {
    ++starts;
    return STATE_RESPONSE;
  }
  // Setting `released` is not enough to finish: a blocked task is stepped again only after Wake().
  int ProcessResponse() override { return released ? STATE_DONE : STATE_BLOCKED; }

 private:
  std::vector<int>* deleted_;
  int id_;
};

TEST(TaskRunner, StepsTasksUntilBlockedAndDeletesTheFinishedOnesItOwns) {
  std::vector<int> deleted;
  ManualRunner runner;
  auto* task = net::StartTask(std::make_unique<Waiter>(&runner, &deleted, 1));
  EXPECT_GT(runner.wakes, 0);
  runner.RunTasks();
  EXPECT_EQ(task->starts, 1);
  EXPECT_TRUE(task->Blocked());
  EXPECT_FALSE(runner.AllChildrenDone());

  runner.RunTasks();  // still blocked: not stepped again
  EXPECT_EQ(task->starts, 1);
  task->released = true;
  task->Wake();
  runner.RunTasks();
  // The task is deleted by now, so `task` must not be used from here on.
  EXPECT_EQ(deleted, std::vector<int>{1});
  EXPECT_TRUE(runner.AllChildrenDone());
}

TEST(TaskRunner, AbortingAParentStopsItsChildrenAndDeletesChildrenFirst) {
  std::vector<int> deleted;
  ManualRunner runner;
  auto* parent = net::StartTask(std::make_unique<Waiter>(&runner, &deleted, 1));
  auto* child = net::StartTask(std::make_unique<Waiter>(parent, &deleted, 2));
  runner.RunTasks();
  ASSERT_FALSE(child->IsDone());
  parent->Abort();
  // Abort() marks the child at once but frees nothing until the next RunTasks(), so both pointers
  // can still be read here.
  EXPECT_TRUE(child->IsDone());
  EXPECT_TRUE(child->HasError());
  runner.RunTasks();
  EXPECT_EQ(deleted, (std::vector<int>{2, 1}));
}

TEST(TaskRunner, DeletesRunningTasksWhenItGoes) {
  std::vector<int> deleted;
  {
    ManualRunner runner;
    auto* parent = net::StartTask(std::make_unique<Waiter>(&runner, &deleted, 1));
    net::StartTask(std::make_unique<Waiter>(parent, &deleted, 2));
    runner.RunTasks();
  }
  EXPECT_EQ(deleted, (std::vector<int>{2, 1}));
}

}  // namespace
