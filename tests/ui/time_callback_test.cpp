/*
 * Checks timed callbacks keyed by an owning QObject and an id: single and repeating runs,
 * replacement, killing, and the end that comes with the owner. The earlier tests let real time
 * pass while events are processed; the last two step a ui::ManualClock by hand and can therefore
 * compare exact due times. Callbacks report by writing to locals they capture by reference.
 */
#include "ui/time_callback.h"

#include "qt_test_app.h"
#include "support/wait_until.h"
#include "ui/ui_clock.h"

#include <QObject>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testing_support::WaitUntilProcessingEvents;

TEST(TimeCallback, RunsOnceOrRepeatsForANegativeDelay) {
  ui_test::EnsureApp();
  QObject owner;
  int once = 0;
  int repeated = 0;
  ui::SetTimeCallback(
      &owner, 1, [&] { ++once; }, 1);
  // A negative delay repeats with its absolute value as the period, so this one goes on until it
  // is killed, while the one above runs once and then no longer exists.
  ui::SetTimeCallback(
      &owner, -1, [&] { ++repeated; }, 2);
  EXPECT_TRUE(WaitUntilProcessingEvents([&] { return once == 1 && repeated >= 3; }, 5s));
  EXPECT_FALSE(ui::ExistsTimeCallback(&owner, 1));
  EXPECT_TRUE(ui::ExistsTimeCallback(&owner, 2));
  ui::KillTimeCallback(&owner, 2);
  EXPECT_FALSE(ui::ExistsTimeCallback(&owner, 2));
  const int killed_at = repeated;
  // The predicate never holds, so this only processes events for 30 ms, time enough for a
  // surviving repeat to show itself.
  WaitUntilProcessingEvents([] { return false; }, 30ms);
  EXPECT_EQ(repeated, killed_at);
  EXPECT_EQ(once, 1);
}

TEST(TimeCallback, ReplacesTheCallbackOfTheSameOwnerAndId) {
  ui_test::EnsureApp();
  QObject owner;
  QObject other;
  int first = 0;
  int second = 0;
  int others = 0;
  ui::SetTimeCallback(&owner, 1, [&] { ++first; });
  ui::SetTimeCallback(&owner, 1, [&] { ++second; });
  // The same id under another owner is a separate callback and must not replace the one above.
  ui::SetTimeCallback(&other, 1, [&] { ++others; });
  EXPECT_TRUE(WaitUntilProcessingEvents([&] { return second == 1 && others == 1; }, 5s));
  EXPECT_EQ(first, 0);
}

TEST(TimeCallback, DiesWithItsOwner) {
  ui_test::EnsureApp();
  int ran = 0;
  auto owner = std::make_unique<QObject>();
  ui::SetTimeCallback(owner.get(), 1, [&] { ++ran; });
  // No events have been processed yet, so the callback is still pending when its owner dies.
  owner.reset();
  QObject probe;
  bool probe_ran = false;
  // Due later than the dead owner's callback (5 against 1), so by the time the probe has run, that
  // one would have had its turn.
  ui::SetTimeCallback(&probe, 5, [&] { probe_ran = true; });
  EXPECT_TRUE(WaitUntilProcessingEvents([&] { return probe_ran; }, 5s));
  EXPECT_EQ(ran, 0);
  // A callback may destroy its own owner.
  auto self = std::make_unique<QObject>();
  ui::SetTimeCallback(self.get(), -1, [&] { self.reset(); });
  EXPECT_TRUE(WaitUntilProcessingEvents([&] { return self == nullptr; }, 5s));
}

}  // namespace

TEST(TimeCallback, KillAllEndsEveryCallbackOfTheOwnerOnly) {
  ui_test::EnsureApp();
  QObject owner;
  QObject other;
  int owned = 0;
  int others = 0;
  ui::SetTimeCallback(
      &owner, 1, [&] { ++owned; }, 1);
  ui::SetTimeCallback(
      &owner, -1, [&] { ++owned; }, 7);
  ui::SetTimeCallback(
      &other, 1, [&] { ++others; }, 1);
  ui::KillAllTimeCallbacks(&owner);
  EXPECT_FALSE(ui::ExistsTimeCallback(&owner, 1));
  EXPECT_FALSE(ui::ExistsTimeCallback(&owner, 7));
  EXPECT_TRUE(WaitUntilProcessingEvents([&] { return others == 1; }, 5s));
  WaitUntilProcessingEvents([] { return false; }, 30ms);
  EXPECT_EQ(owned, 0);
}

// One (owner, id) set again and again, from outside and from inside its own run: only the
// latest setting runs, at its own due time, on the manual clock as on the system's.
TEST(TimeCallback, TheManualClockKeepsItsOrderWhenTheTickWraps) {
  // The clock starts 256 ticks before the 32-bit wrap: the runs fall at +200 = 0xFFFFFFC8, +400 =
  // 0x90 and +600 = 0x158. The two advances add up to exactly 600, so a run due at the very end of
  // an advance is included.
  ui::ManualClock clock{0xFFFFFF00};
  QObject owner;
  std::vector<uint32_t> runs;
  ui::SetTimeCallback(&owner, -200, [&] { runs.push_back(clock.now()); });
  clock.Advance(100);
  EXPECT_TRUE(runs.empty());
  clock.Advance(500);  // once before the wrap, twice after it, and no more
  EXPECT_EQ(runs, (std::vector<uint32_t>{0xFFFFFFC8u, 0x90u, 0x158u}));
}

TEST(TimeCallback, ReSettingAnIdKeepsOnlyTheLatestArming) {
  ui_test::EnsureApp();
  ui::ManualClock clock;
  QObject owner;
  std::vector<std::pair<char, uint32_t>> runs;
  // The manual clock starts at 1000 by default; the log keeps times relative to that.
  const auto log = [&](char which) { runs.emplace_back(which, clock.now() - 1000); };
  ui::SetTimeCallback(&owner, -10, [&] { log('r'); });
  clock.Advance(25);                                   // r at 10, 20
  ui::SetTimeCallback(&owner, 30, [&] { log('a'); });  // replaces the repeating one
  ui::KillTimeCallback(&owner);
  // Set at 25, so b runs at 30 and from inside that run sets c for 30 + 7 = 37. The replaced a
  // would have come at 55, within the advance below.
  ui::SetTimeCallback(&owner, 5, [&] {  // re-arms itself once
    log('b');
    ui::SetTimeCallback(&owner, 7, [&] { log('c'); });
  });
  EXPECT_TRUE(ui::ExistsTimeCallback(&owner));
  clock.Advance(100);
  EXPECT_FALSE(ui::ExistsTimeCallback(&owner));
  const std::vector<std::pair<char, uint32_t>> expected = {
      {'r', 10}, {'r', 20}, {'b', 30}, {'c', 37}};
  EXPECT_EQ(runs, expected);
}
