/*
 * Runs a GLib main loop with its own context on a dedicated thread and hands functions to it.
 * Post() puts the function on the heap, where GLib runs it once and deletes it; Invoke() builds on
 * Post() and blocks until the function has run.
 */
#include "net/nice_thread.h"

#include <glib.h>

#include <condition_variable>
#include <mutex>

namespace net {
namespace {

gboolean RunOnce(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void DeleteFunction(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

NiceThread::NiceThread() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
  thread_ = std::thread([this] {
    g_main_context_push_thread_default(context_);
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  });
}

NiceThread::~NiceThread() {
  // Posted, not called directly: a quit that came before the new thread entered the loop would be
  // lost.
  Post([this] { g_main_loop_quit(loop_); });
  thread_.join();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

bool NiceThread::IsCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

void NiceThread::Post(std::function<void()> fn) {
  g_main_context_invoke_full(context_, G_PRIORITY_DEFAULT, RunOnce,
                             new std::function<void()>(std::move(fn)), DeleteFunction);
}

void NiceThread::Invoke(const std::function<void()>& fn) {
  std::mutex mutex;
  std::condition_variable done_changed;
  bool done = false;
  Post([&] {
    fn();
    std::lock_guard lock(mutex);
    done = true;
    // Notified under the lock, because the waiter may return and destroy these locals as soon as
    // it can take the mutex.
    done_changed.notify_one();
  });
  std::unique_lock lock(mutex);
  done_changed.wait(lock, [&] { return done; });
}

}  // namespace net
