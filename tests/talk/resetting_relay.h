#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace talk_test {

// A TCP relay on 127.0.0.1 in front of a loopback server, for tests that need the link to the
// server to fail the ways a network does. Reset() drops every relayed connection with a TCP
// reset and stops listening (new connections are refused), the way a crashed host does; Cut()
// resets the connections but goes on accepting new ones; Freeze() keeps the connections open
// but drops whatever either side sends over them, as a dead route does; Refuse() stops
// listening and leaves the connections be. Listen() accepts again on the same port. Each
// change is in force when its call returns.
class ResettingRelay {
 public:
  explicit ResettingRelay(int target_port);
  ~ResettingRelay();
  ResettingRelay(const ResettingRelay&) = delete;
  ResettingRelay& operator=(const ResettingRelay&) = delete;

  [[nodiscard]] int port() const { return port_; }
  void Reset();
  void Cut();
  void Freeze();
  void Refuse();
  void Listen();
  // Connections accepted so far.
  [[nodiscard]] int accepted() const { return accepted_; }

 private:
  void OpenListener();
  void Run();
  void Request(bool& pending);

  int target_port_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable applied_;
  int listener_ = -1;            // guarded by mutex_
  bool reset_pending_ = false;   // guarded by mutex_
  bool cut_pending_ = false;     // guarded by mutex_
  bool freeze_pending_ = false;  // guarded by mutex_
  bool refuse_pending_ = false;  // guarded by mutex_
  std::atomic<int> accepted_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace talk_test
