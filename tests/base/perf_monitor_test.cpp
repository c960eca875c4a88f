/*
 * Checks the monitor that collects named timings and values and turns them into one report
 * address. Time comes from a counter the tests move by hand, so durations are exact. Taking a
 * report removes the items it contains and leaves running ones in place. Calls from other threads
 * go through a poster, which runs them on the monitor's own thread while events are processed and
 * drops them once the monitor is gone.
 */
#include "base/perf_monitor.h"

#include "base/http_keeper.h"
#include "base/service_settings.h"
#include "http_test_helpers.h"
#include "qt_app.h"
#include "support/http_test_server.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace jwbase {
namespace {

using base_test::ScopedServiceSettings;
using testing_support::HttpTestServer;
using testing_support::WaitUntilProcessingEvents;

class PerformanceMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override { base_test::EnsureQtApp(); }

  // Declared before the monitor, whose clock reads it through this: members are built in order and
  // destroyed in reverse, so the counter exists for as long as the monitor does.
  std::uint32_t now_ = 50000;
  PerformanceMonitor monitor_{[this] { return now_; }};
};

// Cuts off the configured address so that only the parameters are compared. The address must
// contain a "?", or substr throws.
std::string Query(const std::string& url) { return url.substr(url.find('?')); }

TEST_F(PerformanceMonitorTest, ReportsFinishedItemsWithTheExtraParameters) {
  monitor_.StartTiming("img", "100210", 5000);
  now_ += 350;
  monitor_.StopTiming("img");
  monitor_.AddValue("rest", 1200, "100211");
  monitor_.SetParam("ver", "1.127");
  // Ids and values are two parallel lists, so the position links them: 100210 took 350 ms and
  // 100211 has the value 1200.
  EXPECT_EQ(Query(monitor_.TakeReportUrl()), "?stat_id=100210,100211&val=350,1200&ver=1.127");
  EXPECT_FALSE(monitor_.HasItem("img"));
  EXPECT_FALSE(monitor_.HasItem("rest"));
}

TEST_F(PerformanceMonitorTest, KeepsUnfinishedItemsAndReportsOverdueOnesWithTheTimeWaited) {
  monitor_.StartTiming("slow", "100210", 5000);
  now_ += 100;
  monitor_.StartTiming("slow", "100210", 5000);  // a second start keeps the first
  monitor_.StartTiming("open", "100212", 0);
  // Nothing is finished or overdue after 100 ms, yet the address still carries both list names,
  // with empty values.
  EXPECT_EQ(Query(monitor_.TakeReportUrl()), "?stat_id=&val=");
  EXPECT_TRUE(monitor_.HasItem("slow"));
  // Only 4950 ms have passed since the second start, which is below the limit of 5000. The report
  // of 5050 thus proves that the first start counted.
  now_ += 4950;  // 5,050 ms after the first start
  EXPECT_EQ(Query(monitor_.TakeReportUrl()), "?stat_id=100210&val=5050");
  EXPECT_TRUE(monitor_.HasItem("open"));  // no limit: stays until removed
  monitor_.Remove("open");
  EXPECT_FALSE(monitor_.HasItem("open"));
  monitor_.AddValue("v", 1, "1");
  monitor_.AddValue("v", 2, "2");  // the existing item stays
  EXPECT_EQ(Query(monitor_.TakeReportUrl()), "?stat_id=1&val=1");
}

TEST_F(PerformanceMonitorTest, SendsItsReportOnlyToTheConfiguredAddressAndEncodesValues) {
  HttpTestServer server;
  server.Serve("/alert", {});
  ServiceSettings settings;
  // The endpoint must be in the settings before Report is called, and the scoped object keeps them
  // in force for the rest of the test.
  settings.perf_report_endpoint = server.Url("/alert");
  ScopedServiceSettings scoped(settings);
  HttpKeeper keeper("", 0);
  monitor_.UseKeeperForTesting(&keeper);
  monitor_.Report();  // no items: nothing goes out
  monitor_.SetParam("uid", "1&x=2");
  monitor_.AddValue("a", 7, "100213");
  monitor_.Report();
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return server.request_count("/alert") == 1; },
                                        std::chrono::seconds(5)));
  // The "&" and "=" inside the uid are escaped, so the value cannot add a parameter x of its own
  // to the report.
  EXPECT_EQ(server.LastRequest("/alert")->target, "/alert?stat_id=100213&val=7&uid=1%26x%3D2");
  EXPECT_TRUE(base_test::AllRequestsFreed());
}

TEST_F(PerformanceMonitorTest, ATimingAcrossTheTickCounterWrapIsPositive) {
  now_ = 0xFFFFFF00u;
  monitor_.StartTiming("wrap", "100210", 0);
  // The counter is unsigned and 32 bits wide, so the difference is right across the wrap: 0x100 -
  // 0xFFFFFF00 is 0x200 modulo 2^32, which is 512.
  now_ += 0x200;  // wraps to 0x100
  monitor_.StopTiming("wrap");
  EXPECT_EQ(Query(monitor_.TakeReportUrl()), "?stat_id=100210&val=512");
}

TEST_F(PerformanceMonitorTest, CallsPostedFromOtherThreadsRunOnItsThreadInOrder) {
  constexpr int kThreads = 4;
  constexpr int kCallsEach = 25;
  const std::thread::id own_thread = std::this_thread::get_id();
  // Counts calls run on a wrong thread and also calls run out of order. It is atomic because, if
  // the first kind happened, several threads would write to it.
  std::atomic<int> off_thread{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is copied because the loop goes on changing it. Each thread gets its own
    // poster and does not touch the monitor directly.
    threads.emplace_back([&, t, poster = monitor_.poster()] {
      for (int i = 0; i < kCallsEach; ++i) {
        // The call runs later, after its loop has moved on, so t and i are copied. The names
        // captured by reference must outlive the call, which holds while this test is waiting
        // below.
        poster.Post([&, t, i](PerformanceMonitor& monitor) {
          if (std::this_thread::get_id() != own_thread) {
            ++off_thread;
          }
          const std::string name = std::to_string(t) + "-" + std::to_string(i);
          monitor.AddValue(name, i, "1");
          // In posting order: the thread's previous call has run already.
          if (i > 0 && !monitor.HasItem(std::to_string(t) + "-" + std::to_string(i - 1))) {
            ++off_thread;
          }
        });
      }
    });
  }
  // Joining before events are processed works only because Post queues the call and returns
  // without waiting for it to run.
  for (auto& thread : threads) {
    thread.join();
  }
  ASSERT_TRUE(WaitUntilProcessingEvents(
      [&] {
        return monitor_.HasItem(std::to_string(kThreads - 1) + "-" +
                                std::to_string(kCallsEach - 1));
      },
      std::chrono::seconds(5)));
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kCallsEach; ++i) {
      EXPECT_TRUE(monitor_.HasItem(std::to_string(t) + "-" + std::to_string(i)));
    }
  }
  EXPECT_EQ(off_thread, 0);
}

TEST_F(PerformanceMonitorTest, CallsPostedToAMonitorThatIsGoneAreDropped) {
  // Held by pointer so that the test can destroy it while the poster lives on.
  auto monitor = std::make_unique<PerformanceMonitor>();
  const PerformanceMonitor::Poster poster = monitor->poster();
  int ran = 0;
  // No events are processed between this line and the reset, so the call is still queued when its
  // monitor is destroyed.
  poster.Post([&](PerformanceMonitor&) { ++ran; });  // waiting when the monitor goes
  monitor.reset();
  std::thread([&] { poster.Post([&](PerformanceMonitor&) { ++ran; }); }).join();
  // The condition is never true, so the full 100 ms are spent processing events. That gives a call
  // wrongly kept in the queue its chance to run and be counted.
  WaitUntilProcessingEvents([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(ran, 0);
}

TEST(PerformanceMonitor, SamplesOneProcessInTwenty) {
  struct Case {
    std::uint64_t reading;
    bool sampled;
  };
  // A reading is sampled when it leaves the remainder 1 on division by 20: 1 and 21 do, while 0
  // and 40 leave 0 and 19 leaves 19.
  for (const Case c : {Case{1, true}, Case{21, true}, Case{0, false}, Case{2, false},
                       Case{19, false}, Case{40, false}}) {
    SCOPED_TRACE(c.reading);
    EXPECT_EQ(IsSampledForMonitoring(c.reading), c.sampled);
  }
  // Asking twice must give the same pointer, whichever way the sampling went for this process.
  EXPECT_EQ(GetPerformanceMonitor(), GetPerformanceMonitor());  // decided once
}

}  // namespace
}  // namespace jwbase
