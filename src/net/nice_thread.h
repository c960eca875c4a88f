#pragma once

#include <functional>
#include <thread>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace net {

// The GLib loop that peer-to-peer streams run on: every ICE agent call, their reads and
// writes and the HTTP of the sessions riding on them happen on this one thread. Received files
// are written by each session's FileShareWriter, which answers here.
class NiceThread {
 public:
  NiceThread();
  // Ends the loop and waits for it; work still queued is dropped unrun.
  ~NiceThread();
  NiceThread(const NiceThread&) = delete;
  NiceThread& operator=(const NiceThread&) = delete;

  [[nodiscard]] GMainContext* context() const { return context_; }
  [[nodiscard]] bool IsCurrent() const;

  // Any thread: runs fn on the loop, at once when called there.
  void Post(std::function<void()> fn);
  // Any thread but the loop's own: runs fn there and returns when it ran.
  void Invoke(const std::function<void()>& fn);

 private:
  GMainContext* context_;
  GMainLoop* loop_;
  std::thread thread_;
};

}  // namespace net
