/*
 * Tests the monitors for user idleness, full screen, periodic flushing and network changes. The
 * first three get their input from functions the test supplies or from ticks it makes by hand, and
 * Recorder collects what the signals report. The network test needs real changes to links, so it
 * starts this program again in a child process with a network namespace of its own. An environment
 * variable tells that process to run the inner test, and its exit code carries the outcome back.
 */
#include "base/full_screen.h"
#include "base/health_moniter.h"
#include "base/input_check.h"
#include "base/network_notify.h"
#include "qt_app.h"
#include "support/wait_until.h"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Deriving from has_slots makes sigslot drop the connection when the recorder is destroyed, which
// here happens before the monitor goes.
struct Recorder : sigslot::has_slots<> {
  void On(bool value) { values.push_back(value); }
  std::vector<bool> values;
};

TEST(InputCheck, ReportsIdleAtTheFirstCheckWithAThresholdOfZero) {
  base_test::EnsureQtApp();
  jwbase::InputCheck check(0);
  check.SetIdleSourceForTesting([] { return std::optional<uint32_t>(0); });
  Recorder recorder;
  check.SignalIdle.connect(&recorder, &Recorder::On);
  check.Start(0);
  // An idle time equal to the threshold counts as idle. No events have been processed yet, so
  // Start(0) made this check itself.
  EXPECT_EQ(recorder.values, std::vector<bool>{true});
  check.Check();
  EXPECT_EQ(recorder.values, std::vector<bool>{true}) << "only changes are reported";
}

TEST(InputCheck, ReportsOnlyChangesAndCountsAnUnknownIdleTimeAsActive) {
  base_test::EnsureQtApp();
  jwbase::InputCheck check(5);
  // The constructor takes minutes: 5 * 60 * 1000 ms.
  EXPECT_EQ(check.threshold_ms(), 300000u);
  // One millisecond short of the threshold. The first check finds the user active and reports
  // nothing, since that is the state assumed at the start.
  std::optional<uint32_t> idle = 299999;
  check.SetIdleSourceForTesting([&] { return idle; });
  Recorder recorder;
  check.SignalIdle.connect(&recorder, &Recorder::On);
  check.Check();
  idle = 300000;
  check.Check();
  check.Check();
  idle = 0xFFFFFFF0u;  // long idle, near the end of the 32-bit range: still idle, no wrap
  check.Check();
  idle = std::nullopt;  // no display: counts as active
  check.Check();
  // Five checks give two signals: idle at 300000 and active once the idle time is unknown.
  EXPECT_EQ(recorder.values, (std::vector<bool>{true, false}));
}

TEST(InputCheck, LooksAgainWhenTheUserCanFirstBeIdleAndEverySecondOnceIdle) {
  base_test::EnsureQtApp();
  struct Row {
    const char* name;
    std::optional<uint32_t> idle_ms;
    int next_ms;
  };
  // The next check is due when the threshold could first be reached, 300000 - 120000 = 180000, but
  // no sooner than 1000 ms; the 500 ms left at 299500 are raised to that.
  const Row rows[] = {
      {"just active", 0, 300000},
      {"two minutes without input", 120000, 180000},
      {"half a second short of idle", 299500, 1000},
      {"idle", 300000, 1000},
      {"no display", std::nullopt, 1000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    jwbase::InputCheck check(5);
    check.SetIdleSourceForTesting([&] { return row.idle_ms; });
    check.Check();
    EXPECT_EQ(check.next_check_ms_for_testing(), row.next_ms);
  }
}

TEST(InputCheck, RunsItsNextCheckFromTheTimerUntilStopped) {
  base_test::EnsureQtApp();
  jwbase::InputCheck check(0);
  int checks = 0;
  check.SetIdleSourceForTesting([&] {
    ++checks;
    return std::optional<uint32_t>(1);
  });
  check.Start(1);
  // With a threshold of 0 the user is idle at once, so checks follow a second apart and the second
  // one falls well within 5 s.
  EXPECT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return checks >= 2; }, 5s));
  check.Stop();
  const int stopped_at = checks;
  // A check already queued when Stop was called would run here.
  QCoreApplication::processEvents();
  EXPECT_EQ(checks, stopped_at);
}

TEST(FullScreen, RunsOnlyAfterAResumeAndReportsChanges) {
  base_test::EnsureQtApp();
  jwbase::FullScreen monitor;
  std::optional<bool> answer = true;
  int asked = 0;
  monitor.SetSourceForTesting([&] {
    ++asked;
    return answer;
  });
  Recorder recorder;
  monitor.SignalFullScreen.connect(&recorder, &Recorder::On);
  monitor.Resume();  // never paused: does nothing
  EXPECT_EQ(asked, 0);
  monitor.Pause();
  monitor.Resume();
  EXPECT_EQ(recorder.values, std::vector<bool>{true});
  monitor.Pause();
  monitor.Check();  // paused: reschedules only
  // Still the one query made by the first effective Resume.
  EXPECT_EQ(asked, 1);
  answer = std::nullopt;  // not available: counts as not full screen
  monitor.Resume();
  EXPECT_EQ(recorder.values, (std::vector<bool>{true, false}));
}

TEST(HealthMoniter, FlushesAtTheSixtyFirstTickAndThenEverySixty) {
  base_test::EnsureQtApp();
  std::vector<int> flush_ticks;
  int ticks = 0;
  jwbase::HealthMoniter monitor([&](int wait_ms) {
    EXPECT_EQ(wait_ms, 2000);
    flush_ticks.push_back(ticks);
  });
  // The counter lives outside the loop because the flush callback reads it to note which tick it
  // was called in.
  for (ticks = 1; ticks <= 181; ++ticks) {
    monitor.OnTimer();
  }
  EXPECT_EQ(flush_ticks, (std::vector<int>{61, 121, 181}));
  // The flushing tick already counts as the first of the next round, so flushes are 60 ticks
  // apart, not 61.
  EXPECT_EQ(monitor.tick(), 1);
}

TEST(NetworkNotify, StartsStopsAndStopsTwiceWithoutHarm) {
  base_test::EnsureQtApp();
  jwbase::NetworkNotify never_started;
  never_started.Stop();
  never_started.Stop();
  jwbase::NetworkNotify notify;
  ASSERT_TRUE(notify.Start());
  EXPECT_FALSE(notify.Start()) << "one watch thread";
  notify.Stop();
  notify.Stop();
}

// Runs only inside the network namespace that the test below makes (a fresh process of this
// test program), where adding a link touches no real interface.
TEST(NetworkNotifyInNamespace, ReportsEachChangeOnTheUiThread) {
  if (std::getenv("ZARN_IN_NETNS") == nullptr) {
    GTEST_SKIP() << "only inside its own network namespace";
  }
  base_test::EnsureQtApp();
  jwbase::NetworkNotify notify;
  Recorder recorder;
  notify.SignalNetworkChange.connect(&recorder, &Recorder::On);
  ASSERT_TRUE(notify.Start());
  // Both ends of a veth pair must be up before either has a link. The commands are chained with
  // &&, so 0 means that each succeeded.
  ASSERT_EQ(std::system("ip link add zarn0 type veth peer name zarn1 && ip link set zarn1 up && "
                        "ip link set zarn0 up && ip addr add 10.200.0.1/24 dev zarn0"),
            0);
  // One command line makes several changes and may cause several reports, so only the latest value
  // is tested.
  EXPECT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return !recorder.values.empty() && recorder.values.back(); }, 10s));
  ASSERT_EQ(std::system("ip link set zarn0 down && ip link set zarn1 down"), 0);
  EXPECT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return !recorder.values.empty() && !recorder.values.back(); }, 10s));
  notify.Stop();
}

TEST(NetworkNotify, ReportsWhetherANetworkIsPresentAfterEachChange) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The new namespace belongs to the child alone. Adding and deleting a trial link shows whether
    // virtual links are permitted at all; if not, 77 turns into a skip.
    if (::unshare(CLONE_NEWNET) != 0 ||
        std::system("ip link add zarn9 type veth peer name zarn8 2>/dev/null") != 0 ||
        std::system("ip link del zarn9") != 0) {
      // Ends the child without running the exit handlers it inherited from the parent.
      std::_Exit(77);
    }
    ::setenv("ZARN_IN_NETNS", "1", 1);
    char filter[] = "--gtest_filter=NetworkNotifyInNamespace.*";
    // Leads to the running program itself; the namespace and the environment variable both survive
    // the exec.
    char self[] = "/proc/self/exe";
    char* argv[] = {self, filter, nullptr};
    ::execv(self, argv);
    // Reached only if execv failed; 78 makes the test fail instead of skipping it.
    std::_Exit(78);
  }
  int status = 0;
  // WNOHANG turns this into polling, so a child that hangs fails the test after 60 s instead of
  // blocking it.
  ASSERT_TRUE(
      testing_support::WaitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 60s));
  // A child killed by a signal has no exit code to read.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) {
    GTEST_SKIP() << "this sandbox permits no network namespace with virtual links";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the check inside the namespace failed (see its output)";
}

}  // namespace
