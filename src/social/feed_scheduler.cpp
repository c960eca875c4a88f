// The feed session's real clocks and timers: Qt time callbacks on an object the scheduler owns,
// so that none of them outlives it.
#include "base/conversions.h"
#include "net/signal_stack.h"
#include "social/feed_session_host.h"
#include "storage/framework_time.h"
#include "ui/time_callback.h"

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <thread>

namespace jwtalk {
namespace {

class UiFeedScheduler final : public FeedScheduler {
 public:
  int64_t NowSeconds() override { return ToFrameworkTimeCount(QDateTime::currentDateTime()); }
  int64_t EpochMillis() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  int64_t TickSeconds() override { return static_cast<int64_t>(jwbase::GetWideTickCount() / 1000); }
  void SetTimer(int id, int delay_ms, std::function<void()> callback) override {
    ui::SetTimeCallback(&owner_, delay_ms, std::move(callback), id);
  }
  void KillTimer(int id) override { ui::KillTimeCallback(&owner_, id); }
  void RunOnWorker(std::function<void()> body) override {
    std::thread([body = std::move(body)] {
      net::UseOwnSignalStack();
      body();
    }).detach();
  }

 private:
  QObject owner_;
};

}  // namespace

std::unique_ptr<FeedScheduler> MakeUiFeedScheduler() { return std::make_unique<UiFeedScheduler>(); }

}  // namespace jwtalk
