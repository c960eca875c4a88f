#include "base/mutex_proxy.h"

#include <memory>

namespace jwbase {

MutexProxy::MutexProxy(Record*& slot) {
  if (slot != nullptr) {
    ++slot->refs;
    record_ = slot;
    return;
  }
  auto record = std::make_unique<Record>();
  record->refs = 2;  // the slot's holder and this proxy
  slot = record.release();
  record_ = slot;
}

void MutexProxy::Release() {
  Record* record = record_;
  record_ = nullptr;
  if (record != nullptr && --record->refs == 0) {
    std::unique_ptr<Record> last(record);
  }
}

ScopedMutexLock::ScopedMutexLock(const MutexProxy& proxy) : proxy_(proxy) {
  MutexProxy::Record* record = proxy.record_;
  if (record == nullptr) {
    ++proxy.dead_depth_;
    dead_ = true;
    return;
  }
  record->section.lock();
  if (proxy.held_ == 0 && record->refs <= 1) {
    // The other party has let go: nobody else can reach the record any more.
    record->section.unlock();
    std::unique_ptr<MutexProxy::Record> last(record);
    proxy.record_ = nullptr;
    ++proxy.dead_depth_;
    dead_ = true;
    return;
  }
  ++proxy.held_;
}

ScopedMutexLock::~ScopedMutexLock() {
  if (dead_) {
    --proxy_.dead_depth_;
    return;
  }
  --proxy_.held_;
  proxy_.record_->section.unlock();
}

}  // namespace jwbase
