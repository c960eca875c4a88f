/*
 * Posts one bound method call to a pool with a single thread and checks that it runs there, while
 * its result and filled-in Reply come back to the posting thread through the event loop.
 */
#include "base/async_ptr_callback.h"

#include "base/thread_pool.h"
#include "qt_app.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace jwbase {
namespace {

using namespace std::chrono_literals;

struct Reply {
  std::string text;
  int calls = 0;
};

struct Service {
  int32_t Answer(Reply& reply, int64_t id, const std::string& word) {
    ++reply.calls;
    reply.text = word + std::to_string(id);
    *worker = std::this_thread::get_id();
    return 7;
  }
  std::thread::id* worker;
};

TEST(CreateAsyncPtrCallback, RunsOnTheWorkerAndCompletesOnTheGuiThreadWithACopy) {
  base_test::EnsureQtApp();
  ThreadPool pool;
  pool.Start(1);
  std::thread::id worker;
  auto service = std::make_shared<Service>(Service{&worker});
  // Watches without owning, so it can show when the last shared owner, moved into the task, is
  // gone.
  std::weak_ptr<Service> watch = service;

  bool done = false;
  int32_t result = 0;
  Reply seen;
  std::thread::id completed_on;
  std::string word = "id";
  ASSERT_TRUE(pool.Post(CreateAsyncPtrCallback<Reply>(
      [&](int32_t r, Reply reply) {
        result = r;
        seen = reply;
        completed_on = std::this_thread::get_id();
        done = true;
      },
      std::move(service), &Service::Answer, int64_t{3000000000}, word)));
  word = "changed";  // the task holds its own copy

  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return done; }, 10s));
  EXPECT_EQ(result, 7);
  // 3000000000 does not fit in 32 bits, so a narrowed id would show here.
  EXPECT_EQ(seen.text, "id3000000000");
  EXPECT_EQ(seen.calls, 1);  // a fresh record
  EXPECT_EQ(completed_on, std::this_thread::get_id());
  EXPECT_NE(worker, std::this_thread::get_id());
  // Stopping first lets the worker finish with the task before ownership is checked.
  pool.Stop();
  // The task let go of the object once it had run.
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace jwbase
