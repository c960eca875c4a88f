#pragma once

#include "net/sigslot.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace net {

class Task;
class TaskRunner;

// A node of the task tree: the runner at the root, tasks below. A parent keeps the set of its
// children that have not stopped yet. One thread (the runner's).
class TaskParent {
 public:
  explicit TaskParent(TaskParent* parent);  // null only for the runner itself
  TaskParent(const TaskParent&) = delete;
  TaskParent& operator=(const TaskParent&) = delete;
  virtual ~TaskParent();

  [[nodiscard]] TaskParent* GetParent() { return parent_; }
  [[nodiscard]] TaskRunner* GetRunner() { return runner_; }
  // True when no child is still running (none was added, or all have stopped).
  [[nodiscard]] bool AllChildrenDone() const { return children_.empty(); }
  [[nodiscard]] bool AnyChildError() const { return child_error_; }

 protected:
  void AbortAllChildren();

 private:
  friend class Task;
  friend class TaskRunner;
  void AddChild(Task* child) { children_.insert(child); }
  void OnChildStopped(Task* child, bool error);

  TaskParent* parent_;
  TaskRunner* runner_;
  std::set<Task*> children_;
  bool child_error_ = false;
};

// One exchange or activity that the runner steps from its loop. Process() maps the state to a
// ProcessStart()/ProcessResponse() call whose answer is the next state; STATE_BLOCKED keeps the
// state and waits for Wake(). A task that reaches STATE_DONE or STATE_ERROR stops: its children
// are aborted. Tasks set no time limit. The runner's thread only.
class Task : public TaskParent {
 public:
  enum {
    STATE_BLOCKED = -1,
    STATE_INIT = 0,
    STATE_START = 1,
    STATE_DONE = 2,
    STATE_ERROR = 3,
    STATE_RESPONSE = 4,
    STATE_NEXT = 5,  // the first state of a subclass's own
  };

  explicit Task(TaskParent* parent);
  ~Task() override;

  [[nodiscard]] int32_t unique_id() const { return unique_id_; }
  [[nodiscard]] int GetState() const { return state_; }
  [[nodiscard]] bool IsDone() const { return done_; }
  [[nodiscard]] bool HasError() const { return state_ == STATE_ERROR; }
  [[nodiscard]] bool Blocked() const { return blocked_; }

  // Schedules the first step. For a task handed over with StartTask() the runner deletes it
  // once it is done; a task owned elsewhere is only stepped.
  void Start();
  // Runs one step now (the runner calls it).
  void Step();
  // Ends the task with an error at once; it runs no further step.
  void Abort();
  // Unblocks the task and asks the runner for a turn.
  void Wake();

  sigslot::signal0<> SignalDone;  // raised once, when the task stops

 protected:
  virtual int Process(int state);
  virtual int ProcessStart() = 0;
  virtual int ProcessResponse() { return STATE_DONE; }
  // Runs once when the task stops (done, error or aborted): aborts the children. Overrides
  // release what the task holds elsewhere, then call this.
  virtual void Stop();

 private:
  void Finish();

  int32_t unique_id_;
  int state_ = STATE_INIT;
  bool blocked_ = false;
  bool done_ = false;
  bool started_ = false;
  bool stepping_ = false;
  bool woken_while_stepping_ = false;
};

// The root of a task tree; it steps tasks whenever WakeTasks() has arranged for RunTasks() to
// be called, and deletes the finished tasks it owns. WakeTasks() must not call RunTasks()
// directly: tasks wake the runner from inside their own steps and signals.
class TaskRunner : public TaskParent, public sigslot::has_slots<> {
 public:
  TaskRunner();
  ~TaskRunner() override;

  // Steps every unblocked task until none is left to step, then deletes the finished ones.
  void RunTasks();
  // Must make RunTasks() run soon on this runner's thread (a posted message, say).
  virtual void WakeTasks() = 0;
  // Milliseconds of a monotonic clock.
  [[nodiscard]] virtual int64_t CurrentTime() = 0;

  // Takes ownership of a task of this runner (see StartTask()).
  void Adopt(std::unique_ptr<Task> task);

 protected:
  // Aborts every task and deletes the owned ones, newest first. A subclass calls it in its
  // destructor when its tasks use the subclass's members; the base destructor calls it too.
  void DeleteTasks();

 private:
  friend class Task;
  void StartTask(Task* task);
  void ForgetTask(Task* task);
  void Wake();  // WakeTasks(), except while the tasks are being deleted

  std::vector<Task*> tasks_;                  // started and not yet swept, in start order
  std::vector<std::unique_ptr<Task>> owned_;  // the tasks this runner deletes
  bool running_ = false;
  bool wake_again_ = false;
  bool deleting_ = false;
};

// Starts `task` and hands it to its runner, which deletes it once it is done; answers the task
// for the caller to keep as a plain pointer while it runs.
template <class T>
T* StartTask(std::unique_ptr<T> task) {
  T* raw = task.get();
  raw->GetRunner()->Adopt(std::move(task));
  raw->Start();
  return raw;
}

}  // namespace net
