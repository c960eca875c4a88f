// 1,000 small GETs over one kept-alive connection to nginx on loopback: AsyncHttpRequest
// (HTTP thread, completion on the GUI thread) against libcurl alone on one easy handle. The
// "ratio" counter of the first is its rate divided by the rate of curl alone (target >= 0.8).

#include "base/async_http_request.h"
#include "base/http_keeper.h"
#include "support/fixtures.h"
#include "support/http_test_server.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kRequests = 1000;

// Stopped at exit with the other statics: nginx runs in the foreground and would outlive us.
testing_support::NginxTestServer& Nginx() {
  static testing_support::NginxTestServer server;
  static const bool written = [] {
    testing_support::WriteFileBytes(server.root() / "small.txt", "small answer\n");
    return true;
  }();
  static_cast<void>(written);
  return server;
}

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "http_keepalive_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

double curl_rate = 0;  // requests per second of curl alone, measured first

std::size_t Discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

void BM_CurlAlone(benchmark::State& state) {
  if (!Nginx().running()) {
    state.SkipWithError("nginx did not start");
    return;
  }
  const std::string url = Nginx().Url("/small.txt");
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
  // The same exchange as the asynchronous request's: it asks for a compressed answer.
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRequests; ++i) {
      curl_easy_perform(easy);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  curl_easy_cleanup(easy);
  curl_rate = kRequests * static_cast<double>(state.iterations()) / seconds;
  state.counters["req/s"] = curl_rate;
}

void BM_AsyncHttpRequest(benchmark::State& state) {
  if (!Nginx().running()) {
    state.SkipWithError("nginx did not start");
    return;
  }
  App();
  jwbase::HttpKeeper keeper("", 0);
  const std::string url = Nginx().Url("/small.txt");
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRequests; ++i) {
      jwbase::AsyncHttpRequest request;
      request.UseKeeperForTesting(&keeper);
      request.SetUrl(url);
      request.set_use_cache(false);
      // The GUI thread sleeps in its event loop until the answer is delivered, as it would.
      QEventLoop loop;
      struct Done : sigslot::has_slots<> {
        QEventLoop* loop;
        void On(int, const std::string&) { loop->quit(); }
      } slot;
      slot.loop = &loop;
      request.SignalComplete.connect(&slot, &Done::On);
      request.Start();
      loop.exec();
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double rate = kRequests * static_cast<double>(state.iterations()) / seconds;
  state.counters["req/s"] = rate;
  if (curl_rate > 0) {
    state.counters["ratio"] = rate / curl_rate;
  }
}

BENCHMARK(BM_CurlAlone)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_AsyncHttpRequest)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
