/*
 * Tests reference-counted caches that share one entry per key, and the registry that tells maps of
 * different key types apart. Get hands out handles that count as references, and WhenRemove tells
 * the test which keys have gone. The plain cache drops an entry at its last release, while the
 * delayed one keeps it for a grace period in milliseconds. The delayed tests first make sure a Qt
 * application exists and process events as they wait, so that expiries can arrive.
 */
#include "base/cache_manager.h"

#include "base/map_base.h"
#include "qt_app.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace jwbase {
namespace {

using namespace std::chrono_literals;
using testing_support::WaitUntilProcessingEvents;

using Cache = CacheManager<std::string, std::string>;
using DelayCache = CacheManagerDelayDelete<std::string, std::string>;

TEST(CacheManager, SharesOneEntryPerKeyAndRemovesItAtTheLastRelease) {
  Cache cache;
  std::vector<std::string> removed;
  cache.WhenRemove = [&](const std::string& key) { removed.push_back(key); };
  auto first = cache.Get("k");
  auto second = cache.Get("k");
  EXPECT_EQ(first.entry(), second.entry());
  EXPECT_EQ(cache.Find("k")->refs(), 2);
  first.reset();
  EXPECT_EQ(cache.Find("k")->refs(), 1);
  second.reset();
  EXPECT_EQ(cache.Find("k"), nullptr);
  EXPECT_EQ(removed, (std::vector<std::string>{"k"}));
}

TEST(CacheManager, AHeldEntryOutlivesItsCache) {
  // Declared outside the block so that it lets go of the entry only after the cache is gone.
  CacheRef<std::string> held;
  {
    Cache cache;
    held = cache.Get("k");
    *held = "value";
  }
  EXPECT_EQ(*held, "value");
  held.reset();  // freed here; the sanitizers see it
}

class CacheManagerDelayDeleteTest : public ::testing::Test {
 protected:
  void SetUp() override { base_test::EnsureQtApp(); }
};

TEST_F(CacheManagerDelayDeleteTest, KeepsAnEntryTakenAgainWithinTheGracePeriod) {
  DelayCache cache(200);
  int removals = 0;
  cache.WhenRemove = [&](const std::string&) { ++removals; };
  auto entry = cache.Get("k");
  *entry = "picture";
  auto* before = entry.entry();
  entry.reset();
  auto again = cache.Get("k");
  EXPECT_EQ(again.entry(), before);
  EXPECT_EQ(*again, "picture");
  // Waiting 300 ms outlasts the 200 ms period, so a removal still pending from the reset would
  // show up here.
  WaitUntilProcessingEvents([] { return false; }, 300ms);
  EXPECT_EQ(removals, 0);
  EXPECT_NE(cache.Find("k"), nullptr);
}

TEST_F(CacheManagerDelayDeleteTest, EveryReleaseRestartsThePeriodOfAllPendingEntries) {
  DelayCache cache(300);
  std::vector<std::string> removed;
  cache.WhenRemove = [&](const std::string& key) { removed.push_back(key); };
  cache.Get("a").reset();
  WaitUntilProcessingEvents([] { return false; }, 200ms);
  cache.Get("b").reset();  // b's release restarts a's period too
  // At about 400 ms a is past its own 300 ms deadline, but the restart at 200 ms has moved that to
  // 500 ms.
  WaitUntilProcessingEvents([] { return false; }, 200ms);
  EXPECT_TRUE(removed.empty()) << "a went at its own deadline";
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return removed.size() == 2; }, 5s));
}

TEST_F(CacheManagerDelayDeleteTest, DestroyingTheCachePurgesPendingEntriesAtOnce) {
  std::vector<std::string> removed;
  CacheRef<std::string> held;
  {
    // Ten seconds do not pass within this test, so the two removals counted below come from the
    // destructor.
    DelayCache cache(10000);
    cache.WhenRemove = [&](const std::string& key) { removed.push_back(key); };
    cache.Get("pending1").reset();
    cache.Get("pending2").reset();
    held = cache.Get("held");
  }
  EXPECT_EQ(removed.size(), 2u);
  held.reset();
}

struct BuddyKey {
  int id;
  bool operator<(const BuddyKey& other) const { return id < other.id; }
};
struct GroupKey {
  std::string name;
  bool operator<(const GroupKey& other) const { return name < other.name; }
};

// Keeps a reference to the test's vector, which must therefore outlive the record.
class RecordingKey final : public akeybase<BuddyKey> {
 public:
  explicit RecordingKey(std::vector<int>& removed) : removed_(removed) {}
  void Remove(const BuddyKey& key) override { removed_.push_back(key.id); }

 private:
  std::vector<int>& removed_;
};

TEST(MapBase, NumbersEachKeyTypeOnceAndRemovesKeysThroughTheirRecords) {
  using BuddyIndex = amap<BuddyKey, akeybase<BuddyKey>*>;
  using GroupIndex = amap<GroupKey, akeybase<GroupKey>*>;
  const int buddy = MapBase::KeyTypeId<BuddyIndex>();
  const int group = MapBase::KeyTypeId<GroupIndex>();
  EXPECT_GE(buddy, 1);
  EXPECT_NE(buddy, group);
  EXPECT_EQ(MapBase::KeyTypeId<BuddyIndex>(), buddy);

  MapBase map;
  std::vector<int> removed;
  RecordingKey record(removed);
  map.Map<BuddyKey, akeybase<BuddyKey>*>().map[{7}] = &record;
  // Same key, different value type, so a separate map. RemoveKey calls the record's Remove, which
  // here only notes the id, so this item is still there at the end.
  map.Map<BuddyKey, std::string>().map[{7}] = "item";
  EXPECT_TRUE(map.RemoveKey(BuddyKey{7}));
  EXPECT_FALSE(map.RemoveKey(BuddyKey{7}));
  EXPECT_FALSE(map.RemoveKey(GroupKey{"none"}));
  EXPECT_EQ(removed, (std::vector<int>{7}));
  const auto* items = map.FindMap<BuddyKey, std::string>();
  ASSERT_NE(items, nullptr);
  EXPECT_TRUE(items->contains({7}));
}

}  // namespace
}  // namespace jwbase
