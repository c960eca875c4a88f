// Results through the talk pump: how many messages per second the drain turns into signals
// when another thread posts them, and how long one result waits at idle for the 50 ms tick.
#include "net/status.h"
#include "net/thread.h"
#include "talk/talk_pump.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

void EnsureApp() {
  static int argc = 1;
  static char name[] = "talk_pump_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}

class Counter : public sigslot::has_slots<> {
 public:
  void OnPresence(const net::Status& /*status*/) { ++count; }
  int64_t count = 0;  // UI thread
};

void Post(net::Thread* ui, jwtalk::TalkPump* pump) {
  ui->Post(pump, jwtalk::MSG_PRESENCE,
           std::make_unique<net::TypedMessageData<net::Status>>(net::Status()));
}

// A burst of 3000 results posted from another thread, drained tick after tick without the
// timer's pauses: the cost of the drain itself.
void BM_PumpDrainThroughput(benchmark::State& state) {
  EnsureApp();
  jwtalk::TalkPump pump;
  Counter counter;
  pump.SignalPresence.connect(&counter, &Counter::OnPresence);
  net::Thread* ui = net::Thread::Current();
  constexpr int kBurst = 3000;
  for (auto _ : state) {
    std::thread poster([&] {
      for (int i = 0; i < kBurst; ++i) {
        Post(ui, &pump);
      }
    });
    poster.join();
    const int64_t target = counter.count + kBurst;
    while (counter.count < target) {
      pump.PumpTick();
    }
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_PumpDrainThroughput)->Unit(benchmark::kMillisecond);

// One result posted by another thread at a random moment; the pump's own timer delivers it.
void BM_PumpIdleLatency(benchmark::State& state) {
  EnsureApp();
  jwtalk::TalkPump pump;
  Counter counter;
  pump.SignalPresence.connect(&counter, &Counter::OnPresence);
  net::Thread* ui = net::Thread::Current();
  double worst_ms = 0;
  for (auto _ : state) {
    const int64_t target = counter.count + 1;
    const auto start = std::chrono::steady_clock::now();
    std::thread([&] { Post(ui, &pump); }).join();
    while (counter.count < target) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(waited.count());
    worst_ms = std::max(worst_ms, waited.count() * 1000);
    // Off the tick's rhythm for the next round.
    std::this_thread::sleep_for(std::chrono::milliseconds(7 * (state.iterations() % 7)));
  }
  state.counters["worst_ms"] = worst_ms;
}
BENCHMARK(BM_PumpIdleLatency)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
