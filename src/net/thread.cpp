#include "net/thread.h"

#include "net/io_context_access.h"
#include "net/signal_stack.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace net {
namespace {

thread_local Thread* current_thread = nullptr;
thread_local std::unique_ptr<Thread> wrapped_thread;  // owned here when Current() made it

// Dispatches at most this many messages before socket events get their turn again.
constexpr int kMessagesPerSlice = 64;

// The payload of Invoke(): runs the function, and on destruction, run or not, releases the
// waiting caller.
class InvokeData : public MessageData {
 public:
  struct Waiter {
    std::mutex mutex;
    std::condition_variable cv;
    bool finished = false;  // guarded by mutex
  };
  InvokeData(std::function<void()> fn, std::shared_ptr<Waiter> waiter)
      : fn_(std::move(fn)), waiter_(std::move(waiter)) {}
  ~InvokeData() override {
    {
      std::lock_guard lock(waiter_->mutex);
      waiter_->finished = true;
    }
    waiter_->cv.notify_all();
  }
  void Run() { fn_(); }

 private:
  std::function<void()> fn_;
  std::shared_ptr<Waiter> waiter_;
};

class InvokeHandler : public MessageHandler {
 public:
  void OnMessage(Message* msg) override { static_cast<InvokeData*>(msg->pdata.get())->Run(); }
};

InvokeHandler& TheInvokeHandler() {
  static InvokeHandler* handler = new InvokeHandler;  // used until the process ends
  return *handler;
}

}  // namespace

struct Thread::Impl {
  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
  boost::asio::steady_timer delay_timer{io};
  std::thread thread;
  std::atomic<std::thread::id> owner{};  // the thread that runs (or wraps) this loop
  std::atomic<bool> wake_pending{false};
  std::atomic<bool> running{false};
  std::mutex observer_mutex;
  std::function<void()> post_observer;  // guarded by observer_mutex
};

boost::asio::io_context& IoContextOf(Thread& thread) { return thread.impl().io; }

Thread::Thread() : impl_(std::make_unique<Impl>()) {}

Thread::~Thread() {
  Stop();
  if (current_thread == this) {
    current_thread = nullptr;
  }
}

Thread* Thread::Current() {
  if (current_thread == nullptr) {
    wrapped_thread = std::make_unique<Thread>();
    wrapped_thread->impl_->owner = std::this_thread::get_id();
    current_thread = wrapped_thread.get();
  }
  return current_thread;
}

bool Thread::Start() {
  if (impl_->running.exchange(true)) {
    return false;
  }
  Restart();
  impl_->io.restart();
  impl_->thread = std::thread([this] { Run(); });
  return true;
}

void Thread::Run() {
  UseOwnSignalStack();
  current_thread = this;
  impl_->owner = std::this_thread::get_id();
  ProcessReady();  // messages posted before Start()
  impl_->io.run();
  impl_->owner = std::thread::id();
  current_thread = nullptr;
}

void Thread::Stop() {
  Quit();
  if (impl_->thread.joinable() && impl_->thread.get_id() != std::this_thread::get_id()) {
    impl_->thread.join();
  }
  impl_->running = false;
  Clear(nullptr);  // frees the waiting payloads and so releases Send() callers
}

void Thread::Quit() {
  MessageQueue::Quit();
  impl_->io.stop();
}

bool Thread::IsCurrent() const { return impl_->owner.load() == std::this_thread::get_id(); }

bool Thread::IsRunning() const { return impl_->running; }

void Thread::WakeUp() {
  if (!impl_->wake_pending.exchange(true)) {
    boost::asio::post(impl_->io, [this] {
      impl_->wake_pending = false;
      ProcessReady();
    });
  }
  std::lock_guard lock(impl_->observer_mutex);
  if (impl_->post_observer) {
    impl_->post_observer();
  }
}

void Thread::SetPostObserver(std::function<void()> observer) {
  std::lock_guard lock(impl_->observer_mutex);
  impl_->post_observer = std::move(observer);
}

void Thread::ProcessReady() {
  for (int i = 0; i < kMessagesPerSlice; ++i) {
    Message msg;
    if (!Get(&msg, 0)) {
      ArmDelayTimer();
      return;
    }
    Dispatch(&msg);
  }
  WakeUp();  // more may be waiting: come back after the socket events
}

void Thread::ArmDelayTimer() {
  Clock::time_point due;
  if (IsQuitting() || !NextDue(&due)) {
    return;
  }
  impl_->delay_timer.expires_at(due);
  impl_->delay_timer.async_wait([this](const boost::system::error_code& ec) {
    if (!ec) {
      ProcessReady();
    }
  });
}

void Thread::Send(MessageHandler* handler, uint32_t id, std::unique_ptr<MessageData> data) {
  if (IsCurrent()) {
    Message msg{handler, id, std::move(data)};
    Dispatch(&msg);
    return;
  }
  auto shared = std::make_shared<std::unique_ptr<MessageData>>(std::move(data));
  InvokeFunction([handler, id, shared] {
    Message msg{handler, id, std::move(*shared)};
    handler->OnMessage(&msg);
  });
}

void Thread::InvokeFunction(std::function<void()> fn) {
  if (IsCurrent()) {
    fn();
    return;
  }
  if (!IsRunning() && impl_->owner.load() == std::thread::id()) {
    return;  // no loop will ever run it
  }
  auto waiter = std::make_shared<InvokeData::Waiter>();
  Post(&TheInvokeHandler(), 0, std::make_unique<InvokeData>(std::move(fn), waiter));
  // Stop() frees the payload and so releases the wait; the time-out covers a Stop() that ran
  // between the check above and the Post.
  std::unique_lock lock(waiter->mutex);
  while (!waiter->cv.wait_for(lock, std::chrono::milliseconds(100),
                              [&] { return waiter->finished; })) {
    if (!IsRunning() && impl_->owner.load() == std::thread::id()) {
      return;
    }
  }
}

bool Thread::ProcessMessages(int ms) {
  if (IsQuitting()) {
    return false;
  }
  ProcessReady();
  impl_->io.restart();
  impl_->io.run_for(std::chrono::milliseconds(ms));
  return !IsQuitting();
}

}  // namespace net
