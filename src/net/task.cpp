#include "net/task.h"

#include <algorithm>
#include <atomic>

namespace net {
namespace {

std::atomic<int32_t> next_task_id{1};

}  // namespace

TaskParent::TaskParent(TaskParent* parent)
    : parent_(parent), runner_(parent != nullptr ? parent->GetRunner() : nullptr) {}

TaskParent::~TaskParent() = default;

void TaskParent::AbortAllChildren() {
  // Aborting a child removes it from the set: walk a copy.
  const std::vector<Task*> children(children_.begin(), children_.end());
  for (Task* child : children) {
    child->Abort();
  }
}

void TaskParent::OnChildStopped(Task* child, bool error) {
  children_.erase(child);
  child_error_ = child_error_ || error;
}

Task::Task(TaskParent* parent) : TaskParent(parent), unique_id_(next_task_id++) {
  parent->AddChild(this);
}

Task::~Task() {
  // A task destroyed while it runs leaves its parent's set and the runner's list.
  if (!done_) {
    done_ = true;
    AbortAllChildren();
    GetParent()->OnChildStopped(this, /*error=*/true);
  }
  GetRunner()->ForgetTask(this);
}

void Task::Start() {
  if (started_ || done_) {
    return;
  }
  started_ = true;
  state_ = STATE_START;
  GetRunner()->StartTask(this);
}

int Task::Process(int state) {
  switch (state) {
    case STATE_START:
      return ProcessStart();
    case STATE_RESPONSE:
      return ProcessResponse();
    case STATE_DONE:
    case STATE_ERROR:
      return state;
    default:
      return STATE_ERROR;
  }
}

void Task::Step() {
  if (done_ || !started_) {
    return;
  }
  blocked_ = false;
  stepping_ = true;
  woken_while_stepping_ = false;
  const int next = Process(state_);
  stepping_ = false;
  if (done_) {
    return;  // aborted from inside its own step
  }
  if (next == STATE_BLOCKED) {
    blocked_ = !woken_while_stepping_;
    return;
  }
  state_ = next;
  if (state_ == STATE_DONE || state_ == STATE_ERROR) {
    Finish();
  }
}

void Task::Abort() {
  if (done_) {
    return;
  }
  state_ = STATE_ERROR;
  Finish();
  GetRunner()->Wake();  // so that the runner sweeps it
}

void Task::Finish() {
  done_ = true;
  blocked_ = false;
  Stop();
  GetParent()->OnChildStopped(this, state_ == STATE_ERROR);
  SignalDone();
}

void Task::Stop() { AbortAllChildren(); }

void Task::Wake() {
  if (done_) {
    return;
  }
  if (stepping_) {
    woken_while_stepping_ = true;
  }
  blocked_ = false;
  GetRunner()->Wake();
}

TaskRunner::TaskRunner() : TaskParent(nullptr) { runner_ = this; }

TaskRunner::~TaskRunner() { DeleteTasks(); }

void TaskRunner::Wake() {
  if (!deleting_) {
    WakeTasks();
  }
}

void TaskRunner::DeleteTasks() {
  deleting_ = true;  // aborting tasks must not call WakeTasks() of a half-destroyed runner
  AbortAllChildren();
  // Children were created after their parents: delete the newest first, so that no task
  // outlives a parent it still points at.
  while (!owned_.empty()) {
    auto task = std::move(owned_.back());
    owned_.pop_back();
    task.reset();
  }
  tasks_.clear();
  deleting_ = false;
}

void TaskRunner::Adopt(std::unique_ptr<Task> task) { owned_.push_back(std::move(task)); }

void TaskRunner::StartTask(Task* task) {
  tasks_.push_back(task);
  Wake();
}

void TaskRunner::ForgetTask(Task* task) {
  std::replace(tasks_.begin(), tasks_.end(), task, static_cast<Task*>(nullptr));
}

void TaskRunner::RunTasks() {
  if (running_) {
    wake_again_ = true;  // a nested call: the running pass loops once more instead
    return;
  }
  running_ = true;
  bool stepped = true;
  while (stepped || wake_again_) {
    stepped = false;
    wake_again_ = false;
    // By index: steps may start new tasks, which are appended and run in this pass.
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
      Task* task = tasks_[i];
      if (task != nullptr && !task->IsDone() && !task->Blocked()) {
        task->Step();
        stepped = true;
      }
    }
  }
  // Sweep: forget the finished tasks, and delete those owned here, newest first.
  std::vector<Task*> finished;
  for (Task*& task : tasks_) {
    if (task != nullptr && task->IsDone()) {
      finished.push_back(task);
      task = nullptr;
    }
  }
  std::erase(tasks_, static_cast<Task*>(nullptr));
  for (auto it = finished.rbegin(); it != finished.rend(); ++it) {
    auto owned = std::find_if(owned_.begin(), owned_.end(),
                              [&](const std::unique_ptr<Task>& t) { return t.get() == *it; });
    if (owned != owned_.end()) {
      auto doomed = std::move(*owned);
      owned_.erase(owned);
      doomed.reset();
    }
  }
  running_ = false;
}

}  // namespace net
