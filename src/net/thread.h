#pragma once

#include "net/message_queue.h"

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace net {

class AsyncSocket;

// A thread with a message queue and an event loop (the loop also runs the sockets created
// for it). Start() runs the loop on a new thread; Current() answers the calling thread's own
// Thread, wrapping a thread that was not started here (such as the user-interface thread,
// whose queue its owner drains with Get()/Dispatch() or ProcessMessages()).
//
// Subclasses whose members the loop may still touch must call Stop() in their destructor.
class Thread : public MessageQueue {
 public:
  Thread();
  ~Thread() override;

  // The calling thread's Thread; never null.
  [[nodiscard]] static Thread* Current();

  // Runs the loop on a new thread. False when it already runs.
  bool Start();
  // Any thread but this one: ends the loop and waits for the thread; frees waiting messages.
  void Stop();
  // Any thread: makes the loop end soon.
  void Quit() override;
  [[nodiscard]] bool IsCurrent() const;
  [[nodiscard]] bool IsRunning() const;

  // Dispatches the message on this thread and returns when it was handled: at once when
  // called on this thread, else after this thread's loop handled it. A message that cannot
  // run because the thread stops is freed unhandled.
  void Send(MessageHandler* handler, uint32_t id = 0, std::unique_ptr<MessageData> data = nullptr);

  // Runs `fn` on this thread and answers its result, as Send() does; a value-initialised
  // result when the thread stopped first.
  template <class F>
  auto Invoke(F&& fn) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<R>) {
      InvokeFunction(std::function<void()>(std::forward<F>(fn)));
    } else {
      std::optional<R> result;
      InvokeFunction([&] { result.emplace(fn()); });
      return result ? std::move(*result) : R{};
    }
  }

  // On this thread only, for a wrapped thread: runs the loop (messages and socket events) for
  // `ms` milliseconds, or until Quit(). Answers false when the loop was told to quit.
  bool ProcessMessages(int ms);

  // Any thread. `observer` is called on the posting thread after each message posted here,
  // so that a wrapped thread whose owner drains the queue from its own event loop can sleep
  // until there is something to drain. One observer at a time; an empty one removes it, and
  // returns only once no call of the previous one is running.
  void SetPostObserver(std::function<void()> observer);

  // A TCP socket whose events this thread's loop delivers. Use it on this thread only.
  [[nodiscard]] std::unique_ptr<AsyncSocket> CreateAsyncSocket();

  struct Impl;
  [[nodiscard]] Impl& impl() { return *impl_; }

 protected:
  void WakeUp() override;

 private:
  void InvokeFunction(std::function<void()> fn);
  void ProcessReady();
  void ArmDelayTimer();
  void Run();

  std::unique_ptr<Impl> impl_;
};

}  // namespace net
