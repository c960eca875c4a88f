#pragma once

// Single-threaded, synchronous signals and slots. A signal calls its slots in the order they
// were connected, on the thread that emits. An object that receives signals derives from
// has_slots<>; destroying either end disconnects the pair. Slots may connect, disconnect or
// destroy signals and receivers (including the emitting signal) while an emit is running.
//
// Neither signals nor receivers lock anything: both ends of a connection must live on one
// thread. Cross-thread results go through net::MessageQueue instead.

#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

namespace sigslot {

// The only threading mode; kept as a template argument so that has_slots<> and signalN<...>
// read as they do in the code that uses them.
struct single_threaded {};

class has_slots_interface;

namespace internal {

// What a receiver needs to know of a signal: how to drop every connection to the receiver.
class signal_link {
 public:
  virtual void slot_disconnect(has_slots_interface* receiver) = 0;

 protected:
  ~signal_link() = default;
};

}  // namespace internal

// The receiving end. Remembers which signals point at it, so that it can disconnect from them
// when it dies. Copies start with no connections.
class has_slots_interface {
 public:
  has_slots_interface() = default;
  has_slots_interface(const has_slots_interface&) {}
  has_slots_interface& operator=(const has_slots_interface&) { return *this; }
  virtual ~has_slots_interface() { disconnect_all(); }

  // Drops every connection to this object.
  void disconnect_all() {
    // Each slot_disconnect erases itself from senders_ through signal_disconnect.
    while (!senders_.empty()) {
      (*senders_.begin())->slot_disconnect(this);
    }
  }

  // Called by signals; not for other code.
  void signal_connect(internal::signal_link* sender) { senders_.insert(sender); }
  void signal_disconnect(internal::signal_link* sender) { senders_.erase(sender); }

 private:
  std::set<internal::signal_link*> senders_;
};

template <class mt_policy = single_threaded>
class has_slots : public has_slots_interface {};

// A signal with the argument types Args. signal0<> .. signal5<...> below name it as the code
// that uses it expects. Copying a signal gives one with no connections.
template <class... Args>
class signal : public internal::signal_link {
 public:
  signal() : state_(std::make_shared<State>()) {}
  signal(const signal&) : signal() {}
  signal& operator=(const signal&) { return *this; }
  ~signal() {
    disconnect_all();
    state_->destroyed = true;  // an emit running on the stack stops after the current slot
  }

  // Connects receiver->method. A receiver may be connected more than once; each connection is
  // called.
  template <class Receiver>
  void connect(Receiver* receiver, void (Receiver::*method)(Args...)) {
    static_assert(std::is_base_of_v<has_slots_interface, Receiver>,
                  "a slot's object must derive from sigslot::has_slots<>");
    has_slots_interface* base = receiver;
    state_->slots.push_back(Slot{base, [receiver, method](Args... args) {
                                   (receiver->*method)(std::forward<Args>(args)...);
                                 }});
    base->signal_connect(this);
  }

  // Drops every connection to receiver.
  void disconnect(has_slots_interface* receiver) {
    if (receiver == nullptr) {
      return;
    }
    slot_disconnect(receiver);
  }

  void disconnect_all() {
    std::set<has_slots_interface*> receivers;
    for (auto& slot : state_->slots) {
      if (slot.receiver != nullptr) {
        receivers.insert(slot.receiver);
        slot.receiver = nullptr;
      }
    }
    for (auto* receiver : receivers) {
      receiver->signal_disconnect(this);
    }
    Compact();
  }

  [[nodiscard]] bool is_empty() const {
    for (const auto& slot : state_->slots) {
      if (slot.receiver != nullptr) {
        return false;
      }
    }
    return true;
  }

  // Calls every slot that was connected when the emit began and is still connected when its
  // turn comes. Slots connected during the emit are called from the next emit on.
  void emit(Args... args) {
    std::shared_ptr<State> state = state_;  // keeps the slot list alive if *this is destroyed
    const std::size_t count = state->slots.size();
    ++state->emitting;
    for (std::size_t i = 0; i < count && !state->destroyed; ++i) {
      if (state->slots[i].receiver == nullptr) {
        continue;
      }
      // A copy: the call may connect slots and so move the vector's elements.
      auto call = state->slots[i].call;
      call(args...);
    }
    --state->emitting;
    if (!state->destroyed) {
      Compact();
    }
  }

  void operator()(Args... args) { emit(std::forward<Args>(args)...); }

  // internal::signal_link
  void slot_disconnect(has_slots_interface* receiver) override {
    bool found = false;
    for (auto& slot : state_->slots) {
      if (slot.receiver == receiver) {
        slot.receiver = nullptr;
        found = true;
      }
    }
    if (found) {
      receiver->signal_disconnect(this);
    }
    Compact();
  }

 private:
  struct Slot {
    has_slots_interface* receiver;  // null once disconnected; removed when no emit runs
    std::function<void(Args...)> call;
  };
  struct State {
    std::vector<Slot> slots;
    int emitting = 0;
    bool destroyed = false;
  };

  // Removes disconnected slots, but never while an emit walks the list by index.
  void Compact() {
    if (state_->emitting > 0) {
      return;
    }
    std::erase_if(state_->slots, [](const Slot& slot) { return slot.receiver == nullptr; });
  }

  std::shared_ptr<State> state_;
};

template <class mt_policy = single_threaded>
using signal0 = signal<>;
template <class A1, class mt_policy = single_threaded>
using signal1 = signal<A1>;
template <class A1, class A2, class mt_policy = single_threaded>
using signal2 = signal<A1, A2>;
template <class A1, class A2, class A3, class mt_policy = single_threaded>
using signal3 = signal<A1, A2, A3>;
template <class A1, class A2, class A3, class A4, class mt_policy = single_threaded>
using signal4 = signal<A1, A2, A3, A4>;
template <class A1, class A2, class A3, class A4, class A5, class mt_policy = single_threaded>
using signal5 = signal<A1, A2, A3, A4, A5>;

}  // namespace sigslot
