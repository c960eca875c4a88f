/*
 * Checks timers that start at the first mark of a key and stop at the second, when the stored
 * clock reading becomes the elapsed time. Further marks change nothing, and single and per-object
 * timers each accept only their own key branch.
 */
#include "config/stat_timing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace jwbase {
namespace {

using Mark = StatTimingImpl::Mark;

const Mark& SingleMark(const StatTimingImpl& timing, const std::string& key) {
  return std::get<Mark>(timing.Timers().at(key));
}

TEST(StatTimingImpl, MeasuresOnlyTheFirstIntervalOfANamedTimer) {
  StatTimingImpl timing;
  timing.MarkSingle("stat-s.login");
  EXPECT_FALSE(SingleMark(timing, "stat-s.login").stopped);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // an interval to measure
  timing.MarkSingle("stat-s.login");
  // A copy, so that the third mark below can be compared with the state before it.
  const Mark measured = SingleMark(timing, "stat-s.login");
  EXPECT_TRUE(measured.stopped);
  EXPECT_GE(measured.ticks, 20);
  EXPECT_LT(measured.ticks, 60'000);  // an elapsed time, not a clock reading
  timing.MarkSingle("stat-s.login");
  EXPECT_EQ(SingleMark(timing, "stat-s.login"), measured);
}

TEST(StatTimingImpl, KeepsOneTimerPerObject) {
  StatTimingImpl timing;
  // Objects are told apart by address alone: both ints hold 0 and still get a timer each.
  const int viewer_a = 0;
  const int viewer_b = 0;
  timing.MarkMulti("stat-m.imgview", &viewer_a);
  timing.MarkMulti("stat-m.imgview", &viewer_b);
  timing.MarkMulti("stat-m.imgview", &viewer_a);
  const auto& marks = std::get<StatTimingImpl::ObjectMarks>(timing.Timers().at("stat-m.imgview"));
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_TRUE(marks.at(&viewer_a).stopped);
  EXPECT_FALSE(marks.at(&viewer_b).stopped);
  const Mark first = marks.at(&viewer_a);
  timing.MarkMulti("stat-m.imgview", &viewer_a);
  EXPECT_EQ(marks.at(&viewer_a), first);
}

TEST(StatTimingImpl, IgnoresKeysOutsideTheTimerBranches) {
  StatTimingImpl timing;
  const int object = 0;
  // The two calls do not share a branch: MarkSingle needs "stat-s." and MarkMulti "stat-m.", each
  // at the very start, so "xstat-m." fails as well.
  timing.MarkSingle("stat-x.login");
  timing.MarkSingle("stat-m.login");
  timing.MarkMulti("stat-s.blog", &object);
  timing.MarkMulti("xstat-m.blog", &object);
  EXPECT_TRUE(timing.Timers().empty());
}

}  // namespace
}  // namespace jwbase
