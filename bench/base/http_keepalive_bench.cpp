// Small GETs over one kept-alive connection to nginx on loopback: AsyncHttpRequest (HTTP
// thread, completion on the GUI thread) against libcurl alone on one easy handle. The two take
// turns in slices of 100 requests, so that both see the same load on a shared machine; the
// "ratio" counter is the asynchronous request's rate divided by curl's (target >= 0.8). Beside
// the rates, the CPU time this process spends per request on each side (every thread, so the
// HTTP thread's too): the hand-overs' cost without the scheduler's waits. On a shared machine
// the ratio follows the load (each request waits on the scheduler at four hand-overs, curl's at
// two); pinned to one core (taskset -c N), nginx included, it shows the cost of the work alone.

#include "base/async_http_request.h"
#include "base/http_keeper.h"
#include "support/fixtures.h"
#include "support/http_test_server.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr int kSlice = 100;  // requests of one side before the other takes its turn
constexpr int kSlices = 10;  // turns of each side per iteration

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

std::size_t Discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Wall and CPU time of a turn, added up over the turns of one side.
struct Spent {
  double wall = 0;
  double cpu = 0;

  template <typename Turn>
  void Add(Turn&& turn) {
    const double cpu_before = ProcessCpuSeconds();
    wall += turn();
    cpu += ProcessCpuSeconds() - cpu_before;
  }
};

// One easy handle, performed in a loop on this thread.
class CurlAlone {
 public:
  explicit CurlAlone(const std::string& url) : easy_(curl_easy_init()) {
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Discard);
    // The same exchange as the asynchronous request's: it asks for a compressed answer.
    curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");
  }
  ~CurlAlone() { curl_easy_cleanup(easy_); }
  CurlAlone(const CurlAlone&) = delete;
  CurlAlone& operator=(const CurlAlone&) = delete;

  double Run(int requests) {
    const auto start = Clock::now();
    for (int i = 0; i < requests; ++i) {
      curl_easy_perform(easy_);
    }
    return SecondsSince(start);
  }

 private:
  CURL* easy_;
};

// A new request per GET, as the program makes them, each started from the completion of the
// one before; the GUI thread sleeps in its event loop until each answer is delivered.
class AsyncChain : public sigslot::has_slots<> {
 public:
  AsyncChain(jwbase::HttpKeeper& keeper, std::string url) : keeper_(keeper), url_(std::move(url)) {}

  double Run(int requests) {
    const auto start = Clock::now();
    left_ = requests;
    StartNext();
    loop_.exec();
    done_.reset();
    return SecondsSince(start);
  }

 private:
  void StartNext() {
    auto request = std::make_unique<jwbase::AsyncHttpRequest>();
    request->UseKeeperForTesting(&keeper_);
    request->SetUrl(url_);
    request->set_use_cache(false);
    request->SignalComplete.connect(this, &AsyncChain::OnComplete);
    request->Start();
    running_ = std::move(request);
  }

  void OnComplete(int /*status*/, const std::string& /*body*/) {
    done_ = std::move(running_);  // freed after its signal, with the next one's start
    if (--left_ > 0) {
      StartNext();
    } else {
      loop_.quit();
    }
  }

  jwbase::HttpKeeper& keeper_;
  const std::string url_;
  QEventLoop loop_;
  std::unique_ptr<jwbase::AsyncHttpRequest> running_;
  std::unique_ptr<jwbase::AsyncHttpRequest> done_;
  int left_ = 0;
};

void BM_AsyncHttpRequestAgainstCurl(benchmark::State& state) {
  if (!Nginx().running()) {
    state.SkipWithError("nginx did not start");
    return;
  }
  App();
  const std::string url = Nginx().Url("/small.txt");
  CurlAlone curl(url);
  jwbase::HttpKeeper keeper("", 0);
  AsyncChain async(keeper, url);
  // Both connections are open before the clock starts.
  curl.Run(1);
  async.Run(1);
  Spent curl_spent;
  Spent async_spent;
  for (auto _ : state) {
    for (int slice = 0; slice < kSlices; ++slice) {
      curl_spent.Add([&] { return curl.Run(kSlice); });
      async_spent.Add([&] { return async.Run(kSlice); });
    }
  }
  const double requests = static_cast<double>(state.iterations()) * kSlices * kSlice;
  const double curl_rate = requests / curl_spent.wall;
  const double async_rate = requests / async_spent.wall;
  state.counters["curl_req/s"] = curl_rate;
  state.counters["async_req/s"] = async_rate;
  state.counters["ratio"] = async_rate / curl_rate;
  state.counters["curl_cpu_us"] = curl_spent.cpu / requests * 1e6;
  state.counters["async_cpu_us"] = async_spent.cpu / requests * 1e6;
}

BENCHMARK(BM_AsyncHttpRequestAgainstCurl)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
