/*
 * Runs a blocking wait for address changes on its own thread and hands each result to the UI
 * thread through a mailbox, so the pause in HasNetwork does not hold up the UI.
 */
#include "base/network_notify.h"

#include "net/signal_stack.h"
#include "platform/network_monitor.h"

#include <chrono>

namespace jwbase {

NetworkNotify::NetworkNotify() = default;

NetworkNotify::~NetworkNotify() { Stop(); }

bool NetworkNotify::Start() {
  if (watch_thread_.joinable()) {
    return false;
  }
  auto monitor = std::make_unique<platform::NetworkMonitor>();
  if (!monitor->Open()) {
    return false;
  }
  // Set before the thread starts, because Watch uses monitor_ at once.
  monitor_ = std::move(monitor);
  watch_thread_ = std::thread([this] {
    net::UseOwnSignalStack();
    Watch();
  });
  return true;
}

void NetworkNotify::Stop() {
  if (!watch_thread_.joinable()) {
    return;
  }
  // The wait is ended first, then the thread joined, and only then is the monitor freed, since
  // Watch uses it until it returns.
  monitor_->Stop();
  watch_thread_.join();
  monitor_.reset();
}

bool NetworkNotify::HasNetwork() {
  if (!platform::AnyInterfaceUp().has_value()) {
    return true;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return platform::AnyInterfaceUp().value_or(true);
}

void NetworkNotify::Watch() {
  while (monitor_->WaitForChange() == platform::NetworkMonitor::Wait::kChanged) {
    const bool present = HasNetwork();
    ui_mailbox_.Post([this, present] { SignalNetworkChange(present); });
  }
}

}  // namespace jwbase
