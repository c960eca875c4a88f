#include "net/signal_stack.h"

#include <signal.h>

#include <algorithm>
#include <cstddef>
#include <memory>

namespace net {
namespace {

// Room for the crash handler: it formats its report and walks the stack on this one.
constexpr std::size_t kMinStackBytes = 65536;

class OwnSignalStack {
 public:
  OwnSignalStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) {
      return;  // the thread has one (a sanitizer's, say): it stays in charge of it
    }
    const std::size_t size = std::max<std::size_t>(SIGSTKSZ, kMinStackBytes);
    auto memory = std::make_unique<char[]>(size);
    stack_t stack{};
    stack.ss_sp = memory.get();
    stack.ss_size = size;
    if (sigaltstack(&stack, nullptr) == 0) {
      memory_ = std::move(memory);
    }
  }
  ~OwnSignalStack() {
    if (memory_) {
      stack_t off{};
      off.ss_flags = SS_DISABLE;
      sigaltstack(&off, nullptr);
    }
  }
  OwnSignalStack(const OwnSignalStack&) = delete;
  OwnSignalStack& operator=(const OwnSignalStack&) = delete;

 private:
  std::unique_ptr<char[]> memory_;  // set while this object's stack is the thread's
};

}  // namespace

void UseOwnSignalStack() { thread_local OwnSignalStack stack; }

}  // namespace net
