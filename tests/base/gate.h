#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace base_test {

// A door that tasks on other threads wait at until the test opens it. Waits are bounded, so
// a broken test ends instead of hanging.
class Gate {
 public:
  void Open() {
    std::lock_guard guard(lock_);
    open_ = true;
    changed_.notify_all();
  }
  bool Wait(std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, deadline, [this] { return open_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool open_ = false;
};

}  // namespace base_test
