#pragma once

#include <atomic>
#include <map>
#include <memory>

namespace jwbase {

// The polymorphic base of every per-type map of a MapBase.
class abase {
 public:
  virtual ~abase() = default;
};

// One map of a MapBase: K to V.
template <class K, class V>
class amap : public abase {
 public:
  virtual bool contains(const K& key) const { return map.find(key) != map.end(); }
  virtual bool erase(const K& key) { return map.erase(key) > 0; }

  std::map<K, V> map;
};

// The key record of one item under key type K; the item types of the contact tree implement
// the removal of what they hold under that key.
template <class K>
class akeybase {
 public:
  virtual ~akeybase() = default;
  virtual void Remove(const K& key) = 0;
};

// A multi-index container: for each key type, maps from that key to records, so that one
// item can be found by several kinds of key. The key index of type K is
// amap<K, akeybase<K>*>. GUI thread only.
class MapBase {
 public:
  // One number per map type, 1 for the first one asked for, kept for the process.
  template <class M>
  [[nodiscard]] static int KeyTypeId() {
    static const int id = ++counter_;
    return id;
  }

  // The map of K to V, created on first use.
  template <class K, class V>
  amap<K, V>& Map() {
    auto& slot = maps_[KeyTypeId<amap<K, V>>()];
    if (!slot) {
      slot = std::make_unique<amap<K, V>>();
    }
    return dynamic_cast<amap<K, V>&>(*slot);
  }

  // The map of K to V, or null when none was made.
  template <class K, class V>
  [[nodiscard]] amap<K, V>* FindMap() const {
    const auto it = maps_.find(KeyTypeId<amap<K, V>>());
    // The slot of a map type's number holds that type (Map makes it): no check on each look-up.
    return it == maps_.end() ? nullptr : static_cast<amap<K, V>*>(it->second.get());
  }

  // Removes `key` from the key index of K: the key record's Remove runs first, then the index
  // entry is erased. False when the key is not indexed.
  template <class K>
  bool RemoveKey(const K& key) {
    auto* index = FindMap<K, akeybase<K>*>();
    if (index == nullptr) {
      return false;
    }
    const auto it = index->map.find(key);
    if (it == index->map.end()) {
      return false;
    }
    if (it->second != nullptr) {
      it->second->Remove(key);
    }
    index->map.erase(key);  // by key: Remove may have changed the map
    return true;
  }

 private:
  static inline std::atomic<int> counter_{0};
  std::map<int, std::unique_ptr<abase>> maps_;
};

}  // namespace jwbase
