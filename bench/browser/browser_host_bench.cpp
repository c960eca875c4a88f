// The browser host's start and its following of the control, against what a web view alone
// costs. Numbers of one run compare with each other; the machine's load moves them all.
#include "browser/x11_probe.h"
#include "platform/browser_protocol.h"
#include "platform/channel_sender.h"
#include "platform/message_channel.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"
#include "support/xvfb_server.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Starts of the host, and of the bare view, in one iteration of BM_OpenToFirstDocument. That
// benchmark runs a single iteration, so each of its medians is taken over ten values.
constexpr int kSamples = 10;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes its values by copy, so sorting leaves the caller's samples in their order. For an even
// count it gives the upper of the two middle values: of ten samples, index 5, the sixth smallest.
// No samples give 0.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// One X server and one page server for the whole program.
struct Stage {
  // Declared before the X server, which is started in it. Members are destroyed in reverse order,
  // so the server is gone before its directory is removed.
  testing_support::TempDir dir;
  std::unique_ptr<testing_support::XvfbServer> xvfb =
      testing_support::XvfbServer::Start(dir.path());
  testing_support::HttpTestServer pages;
  Stage() {
    pages.Serve("/page", {.status = 200,
                          .headers = {{"Content-Type", "text/html"}},
                          .body = "<!DOCTYPE html><html><head><title>p</title></head><body>"
                                  "a local page</body></html>"});
  }
  // The system's environment with the X server's variables laid over it, replacing inherited ones
  // of the same name. It dereferences `xvfb`, so a benchmark has to check that the server started
  // before it calls this.
  QProcessEnvironment Environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : xvfb->Environment()) {
      environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    // Chromium, which Qt WebEngine is built on, refuses to start as root while its sandbox is on.
    if (::geteuid() == 0) {
      environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    return environment;
  }
};

Stage& TheStage() {
  static Stage stage;
  return stage;
}

// The control's side of one host: its channel, and what came from the host.
struct Owner {
  // Made before the process starts, because Start puts this channel's handle on the host's command
  // line.
  std::unique_ptr<platform::MessageChannel> channel = platform::MessageChannel::Create();
  platform::ChannelSender sender;
  QProcess process;
  // Stays 0 until WaitFor sees the hello. Post and Navigate address this handle, so they are of
  // use only after that.
  platform::WindowHandle host = 0;

  bool Start(const Stage& stage) {
    process.setProcessEnvironment(stage.Environment());
    process.setStandardErrorFile(QProcess::nullDevice());
    QStringList arguments;
    for (const std::string& a : platform::BrowserHostArguments(channel->handle(), 0)) {
      arguments << QString::fromStdString(a);
    }
    process.start(QStringLiteral(ZARN_BUILD_BIN_DIR "/qxbrowser"), arguments);
    return process.waitForStarted(10000);
  }
  // Waits for a message (a report with `code` when it is COPYDATA); false at the deadline.
  bool WaitFor(uint32_t message, uint32_t code = 0, std::chrono::milliseconds deadline = 30s) {
    const auto give_up = Clock::now() + deadline;
    bool seen = false;
    while (!seen && Clock::now() < give_up) {
      // Waits in slices of 5 ms so that the deadline is checked between them. Messages that do not
      // match are answered with 0 and not remembered, so callers have to wait for messages in the
      // order the host sends them.
      channel->WaitAndDispatch(5ms, [&](const platform::ChannelMessage& m) {
        if (m.message == message && (message != platform::kCopyDataMessage || m.wparam == code)) {
          if (message == platform::WM_BROWSER_HELLO) {
            host = m.wparam;
          }
          seen = true;
        }
        return 0u;
      });
    }
    return seen;
  }
  void Post(uint32_t message, uint32_t wparam, uint32_t lparam) {
    sender.Post(host, message, wparam, lparam, static_cast<pid_t>(process.processId()));
  }
  void Navigate(const std::string& url) {
    sender.SendCopyData(host, platform::BROWSER_NAVIGATE, platform::EncodeCopyData(0, url),
                        static_cast<pid_t>(process.processId()));
  }
  // Asks a host that said hello to close and gives the process five seconds to end before killing
  // it. The second wait collects the killed process while the channel and the QProcess still
  // exist.
  ~Owner() {
    if (host != 0) {
      Post(platform::WM_BROWSER_CLOSE, 0, 0);
    }
    if (!process.waitForFinished(5000)) {
      process.kill();
      process.waitForFinished();
    }
  }
};

// Host and bare view take turns within each round, so a change in the machine's load falls on both
// series rather than on one.
void BM_OpenToFirstDocument(benchmark::State& state) {
  Stage& stage = TheStage();
  if (!stage.xvfb) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  const std::string url = stage.pages.Url("/page");
  std::vector<double> hello, host_document, bare_document;
  for (auto _ : state) {
    for (int i = 0; i < kSamples; ++i) {
      {
        // The inner block ends this host before the bare view starts, so the two never compete.
        // Its shutdown falls outside both measured spans.
        Owner owner;
        const auto start = Clock::now();
        if (!owner.Start(stage) || !owner.WaitFor(platform::WM_BROWSER_HELLO)) {
          state.SkipWithError("the host did not say hello");
          return;
        }
        hello.push_back(Ms(Clock::now() - start));
        // Each word holds two 16-bit halves: 0x0064 is 100 for left and top, 0x02BC is 700 for the
        // right edge and 0x01F4 is 500 for the bottom. That is the same place and size the bare
        // view gives itself.
        owner.Post(platform::WM_BROWSER_MOVE, 0x00640064, 0x02BC01F4);  // 600 x 400
        owner.Navigate(url);
        if (!owner.WaitFor(platform::kCopyDataMessage, platform::BROWSER_DOCUMENT_COMPLETE)) {
          state.SkipWithError("the host completed no document");
          return;
        }
        host_document.push_back(Ms(Clock::now() - start));
      }
      QProcess bare;
      bare.setProcessEnvironment(stage.Environment());
      bare.setStandardErrorFile(QProcess::nullDevice());
      const auto start = Clock::now();
      bare.start(QStringLiteral(ZARN_BENCH_DIR "/bare_webview"), {QString::fromStdString(url)});
      // Each pass drains what has arrived. The loop ends at the word "loaded", or when no more
      // output comes within 30 seconds or the process ends.
      while (bare.waitForReadyRead(30000) && !bare.readAll().contains("loaded")) {
      }
      // Taken before the wait for the process to exit, so the bare view's shutdown is not counted,
      // just as the host's is not.
      bare_document.push_back(Ms(Clock::now() - start));
      bare.waitForFinished(10000);
    }
  }
  state.counters["hello_ms"] = Median(hello);
  state.counters["host_document_ms"] = Median(host_document);
  state.counters["bare_document_ms"] = Median(bare_document);
  state.counters["host_over_bare"] = Median(host_document) / Median(bare_document);
}
// One iteration is enough because the body repeats itself kSamples times. The time the library
// reports covers all rounds with their shutdowns, so the counters are the figures to read.
BENCHMARK(BM_OpenToFirstDocument)->Iterations(1)->Unit(benchmark::kMillisecond);

// A drag: each MOVE the control posts until the X server has the popup at the new place.
void BM_FollowMove(benchmark::State& state) {
  Stage& stage = TheStage();
  auto x = stage.xvfb ? browser_test::X11Probe::Open(stage.xvfb->display()) : nullptr;
  Owner owner;
  if (!x || !owner.Start(stage) || !owner.WaitFor(platform::WM_BROWSER_HELLO)) {
    state.SkipWithError("no host");
    return;
  }
  owner.Post(platform::WM_BROWSER_MOVE, 0x00640064, 0x02BC01F4);
  // The first page gives the popup a window of another kind (the engine draws with OpenGL),
  // so the popup is looked for until one window of it follows a move.
  std::optional<uint64_t> popup;
  bool following = false;
  const auto give_up = Clock::now() + 20s;
  for (int warm = 0; !following && Clock::now() < give_up; ++warm) {
    popup = x->FindWindow(static_cast<pid_t>(owner.process.processId()), "qxbrowser");
    if (!popup) {
      std::this_thread::sleep_for(10ms);  // the popup is being mapped
      continue;
    }
    // The top edge moves with each attempt, 90, then 91 and so on, so a window still standing
    // where an earlier attempt put it is not taken for one that follows. The size stays 600 x 400.
    const platform::MoveWords words = platform::PackMove({90, 90 + warm, 690, 490 + warm});
    owner.Post(platform::WM_BROWSER_MOVE, words.wparam, words.lparam);
    following = x->WaitForPosition(*popup, 90, 90 + warm, 500ms);
  }
  if (!following) {
    state.SkipWithError("no popup");
    return;
  }
  std::vector<double> samples;
  int step = 0;
  for (auto _ : state) {
    ++step;
    // Left differs between any two successive steps, 149 at step 49 and 100 at step 50, and from
    // the 90 of the warm-up. Without a real change of place the wait below could succeed before
    // the move was carried out.
    const int left = 100 + (step % 50), top = 100 + (step % 30);
    const platform::MoveWords words = platform::PackMove({left, top, left + 600, top + 400});
    const auto start = Clock::now();
    owner.Post(platform::WM_BROWSER_MOVE, words.wparam, words.lparam);
    if (!x->WaitForPosition(*popup, left, top, 2s)) {
      state.SkipWithError("the popup did not move");
      return;
    }
    samples.push_back(Ms(Clock::now() - start));
  }
  state.counters["median_ms"] = Median(samples);
}
BENCHMARK(BM_FollowMove)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
