#pragma once

#include <atomic>
#include <mutex>

namespace jwbase {

// A critical section shared by two parties (an AsyncWorker on the GUI thread and the actor
// running its job), reference-counted so that each side can tell whether the other is still
// there. Whichever side finds itself the last holder inside a ScopedMutexLock frees it.
class MutexProxy {
 public:
  struct Record {
    std::recursive_mutex section;
    std::atomic<int> refs{0};
  };

  MutexProxy() = default;
  // Takes a reference on the record in `slot`, creating it there (one reference for the slot's
  // holder, one for this proxy) when the slot is empty.
  explicit MutexProxy(Record*& slot);
  MutexProxy(const MutexProxy&) = delete;
  MutexProxy& operator=(const MutexProxy&) = delete;

  // Drops this proxy's reference; the last one frees the record.
  void Release();

  // The slot an actor takes its reference from: the record pointer itself.
  [[nodiscard]] Record*& slot() { return record_; }

 private:
  friend class ScopedMutexLock;

  // Locks change these through a const proxy, as jobs receive it by const reference. Each is
  // touched only by the thread of the party that owns this proxy.
  mutable Record* record_ = nullptr;
  mutable int dead_depth_ = 0;  // locks held while the record is gone
  mutable int held_ = 0;        // locks held on the live record
};

// Enters the proxy's critical section for its scope. When the other party has dropped its
// reference, it frees the record instead and holds nothing: the other side is gone.
class ScopedMutexLock {
 public:
  explicit ScopedMutexLock(const MutexProxy& proxy);
  ~ScopedMutexLock();
  ScopedMutexLock(const ScopedMutexLock&) = delete;
  ScopedMutexLock& operator=(const ScopedMutexLock&) = delete;

 private:
  const MutexProxy& proxy_;
  bool dead_ = false;
};

}  // namespace jwbase
