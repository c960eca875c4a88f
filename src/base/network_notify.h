#pragma once

#include "net/sigslot.h"
// After sigslot: Qt's keywords would clash with its names.
#include "base/thread_mailbox.h"

#include <memory>
#include <thread>

namespace platform {
class NetworkMonitor;
}

namespace jwbase {

// Watches address changes on a thread of its own and tells the UI thread, after each change,
// whether a network is present. Created, started, stopped and destroyed on the UI thread; the
// owner stops it before destroying it.
class NetworkNotify {
 public:
  NetworkNotify();
  ~NetworkNotify();
  NetworkNotify(const NetworkNotify&) = delete;
  NetworkNotify& operator=(const NetworkNotify&) = delete;

  // Starts the watch thread; false when the address-change socket cannot be made.
  [[nodiscard]] bool Start();
  // Ends the watch thread and waits for it (it may be inside HasNetwork's pause). A second
  // call, or one without Start, does nothing.
  void Stop();

  // True when an adapter other than loopback is up, after a 500 ms pause for the new address to
  // settle; also true when the adapters cannot be listed or there are none, so that a log-in is
  // tried. Any thread.
  [[nodiscard]] static bool HasNetwork();

  sigslot::signal1<bool> SignalNetworkChange;  // UI thread

 private:
  void Watch();  // watch thread

  ThreadMailbox ui_mailbox_;  // lives on the UI thread; posted notices die with it
  std::unique_ptr<platform::NetworkMonitor> monitor_;
  std::thread watch_thread_;
};

}  // namespace jwbase
