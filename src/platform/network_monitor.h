#pragma once

#include <optional>

namespace platform {

// Address changes of the machine, from a netlink route socket (IPv4 and IPv6 addresses and
// links). Open and WaitForChange run on the one watch thread; Stop may come from any thread.
class NetworkMonitor {
 public:
  NetworkMonitor();
  ~NetworkMonitor();
  NetworkMonitor(const NetworkMonitor&) = delete;
  NetworkMonitor& operator=(const NetworkMonitor&) = delete;

  // False when the socket cannot be made (no netlink here).
  [[nodiscard]] bool Open();

  enum class Wait { kChanged, kStopped, kFailed };
  // Blocks until the next change notice (several notices that arrive together count once) or
  // until Stop.
  [[nodiscard]] Wait WaitForChange();

  // Wakes WaitForChange for good. Any thread.
  void Stop();

 private:
  int netlink_fd_ = -1;
  int stop_fd_ = -1;  // an eventfd, made by the constructor
};

// Whether an interface other than loopback is up and running. Nullopt when the interfaces
// cannot be listed or there are none besides loopback.
[[nodiscard]] std::optional<bool> AnyInterfaceUp();

}  // namespace platform
