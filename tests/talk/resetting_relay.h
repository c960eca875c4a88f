#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace talk_test {

// A TCP relay on 127.0.0.1 in front of a loopback server, for tests that need the server to
// vanish the way a crashed host does: Reset() drops every relayed connection with a TCP reset
// and stops listening (new connections are refused); Listen() accepts again on the same port.
class ResettingRelay {
 public:
  explicit ResettingRelay(int target_port);
  ~ResettingRelay();
  ResettingRelay(const ResettingRelay&) = delete;
  ResettingRelay& operator=(const ResettingRelay&) = delete;

  [[nodiscard]] int port() const { return port_; }
  void Reset();
  void Listen();

 private:
  void OpenListener();
  void Run();

  int target_port_;
  int port_ = 0;
  std::mutex mutex_;
  int listener_ = -1;           // guarded by mutex_
  bool reset_pending_ = false;  // guarded by mutex_
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace talk_test
