#pragma once

#include "base/gui_timer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace jwbase {

// The handle of one cache entry: a reference-counted value. Released by its holders; the
// entry goes back to its manager (or deletes itself once the manager is gone) at zero.
template <class T>
class CachedData {
 public:
  virtual ~CachedData() = default;
  virtual void Release() = 0;
  virtual void AddRef() = 0;

  [[nodiscard]] T* value() const { return value_.get(); }

 protected:
  explicit CachedData(std::unique_ptr<T> value) : value_(std::move(value)) {}

 private:
  std::unique_ptr<T> value_;
};

// Holds one reference on an entry for its scope; copies take one more.
template <class T>
class CacheRef {
 public:
  CacheRef() = default;
  // Adopts a reference that was already taken.
  explicit CacheRef(CachedData<T>* adopted) : data_(adopted) {}
  CacheRef(const CacheRef& other) : data_(other.data_) {
    if (data_ != nullptr) {
      data_->AddRef();
    }
  }
  CacheRef(CacheRef&& other) noexcept : data_(std::exchange(other.data_, nullptr)) {}
  CacheRef& operator=(CacheRef other) noexcept {
    std::swap(data_, other.data_);
    return *this;
  }
  ~CacheRef() { reset(); }

  void reset() {
    if (auto* data = std::exchange(data_, nullptr)) {
      data->Release();
    }
  }
  [[nodiscard]] T* get() const { return data_ != nullptr ? data_->value() : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return data_ != nullptr; }
  [[nodiscard]] CachedData<T>* entry() const { return data_; }

 private:
  CachedData<T>* data_ = nullptr;
};

// Hands out shared entries by key: created on first request, removed (WhenRemove runs) when
// the last holder releases them. GUI thread only; the reference count itself is atomic.
template <class K, class T, class Hash = std::hash<K>>
class CacheManager {
 public:
  class Data final : public CachedData<T> {
   public:
    Data(std::unique_ptr<T> value, K key, CacheManager* manager)
        : CachedData<T>(std::move(value)), key_(std::move(key)), manager_(manager) {}

    void Release() override {
      if (--refs_ > 0) {
        return;
      }
      if (manager_ != nullptr) {
        manager_->ReleaseEntry(this);
      } else {
        delete this;  // the manager is gone: the last holder frees the entry
      }
    }
    void AddRef() override { ++refs_; }

    [[nodiscard]] const K& key() const { return key_; }
    [[nodiscard]] int refs() const { return refs_.load(); }

   private:
    friend class CacheManager;
    K key_;
    CacheManager* manager_;
    std::atomic<int> refs_{0};
  };

  CacheManager() = default;
  virtual ~CacheManager() {
    for (auto& [key, entry] : entries_) {
      if (entry->refs() > 0) {
        entry->manager_ = nullptr;  // its holders free it on their last release
      } else {
        delete entry;
      }
    }
  }
  CacheManager(const CacheManager&) = delete;
  CacheManager& operator=(const CacheManager&) = delete;

  // The entry of `key` with one reference taken for the caller.
  [[nodiscard]] CacheRef<T> Get(const K& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
      it = entries_.emplace(key, new Data(CreateValue(key), key, this)).first;
    }
    it->second->AddRef();
    return CacheRef<T>(it->second);
  }

  // The entry of `key` when the cache holds one, without taking a reference.
  [[nodiscard]] Data* Find(const K& key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second;
  }

  std::function<void(const K& key)> WhenRemove;

 protected:
  // Called when an entry's count reached zero.
  virtual void ReleaseEntry(Data* entry) {
    if (entry->refs() <= 0) {
      RemoveEntry(entry);
    }
  }

  virtual std::unique_ptr<T> CreateValue(const K& /*key*/) { return std::make_unique<T>(); }

  void RemoveEntry(Data* entry) {
    const K key = entry->key_;
    entries_.erase(key);
    delete entry;
    if (WhenRemove) {
      WhenRemove(key);
    }
  }

 private:
  // Entries are owned here while the manager lives; a held entry outlives it on its own.
  std::unordered_map<K, Data*, Hash> entries_;
};

// A cache that keeps released entries for a grace period, so that a holder that comes back
// soon (a control re-created by a relayout) finds the same entry. Every release restarts the
// period of all pending entries. GUI thread only.
template <class K, class T, class Hash = std::hash<K>>
class CacheManagerDelayDelete : public CacheManager<K, T, Hash> {
  using Base = CacheManager<K, T, Hash>;

 public:
  explicit CacheManagerDelayDelete(int delay_ms)
      : delay_ms_(delay_ms), timer_([this] { Purge(); }) {}
  ~CacheManagerDelayDelete() override {
    timer_.Stop();
    Purge();
  }

  // Removes the pending entries that nobody took again.
  void Purge() {
    std::unordered_set<K, Hash> keys;
    keys.swap(pending_);
    for (const K& key : keys) {
      if (auto* entry = Base::Find(key); entry != nullptr && entry->refs() <= 0) {
        Base::RemoveEntry(entry);
      }
    }
  }

 protected:
  void ReleaseEntry(typename Base::Data* entry) override {
    pending_.insert(entry->key());
    timer_.Start(delay_ms_, /*repeat=*/false);
  }

 private:
  const int delay_ms_;
  std::unordered_set<K, Hash> pending_;
  GuiTimer timer_;
};

}  // namespace jwbase
