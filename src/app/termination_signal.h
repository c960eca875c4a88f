#pragma once

#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace jwtalk {

// SIGTERM and SIGINT, turned into an event of the UI thread: `save` runs, then the event loop ends.
// It ends whatever the windows say: a quit would ask every window to close first, and a window that
// stays open on that request (a chat dock closing its chats, the main window going to the tray)
// would keep the process running after the signal. One instance at a time; UI thread.
class TerminationSignal {
 public:
  explicit TerminationSignal(std::function<void()> save);
  ~TerminationSignal();
  TerminationSignal(const TerminationSignal&) = delete;
  TerminationSignal& operator=(const TerminationSignal&) = delete;

  // False when the pipe the handler writes to could not be made; the signals then stay as they
  // were.
  [[nodiscard]] bool installed() const { return notifier_ != nullptr; }

 private:
  void OnSignal();

  std::function<void()> save_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace jwtalk
