// Parse and layout of a feed's worth of QTF: 200 story items as the feed templates write them
// (tables, links, raw text, pictures, CJK), laid out at a feed list's width; and the same feed
// written as HTML through Qt's own reader, the yardstick: the QTF reader should be no slower.

#include "support/fixtures.h"
#include "ui/qtf.h"
#include "ui/zoom.h"

#include <QApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

void EnsureApp() {
  static int argc = 1;
  static char name[] = "qtf_feed_bench";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() == nullptr) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: at exit Qt's own statics may already be gone.
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    ui::SetGuiScaleForTesting(ui::GuiScale{});
  }
}

std::string ReadFeed() {
  return testing_support::ReadFileBytes(testing_support::FixturePath("ui/feed_200.qtf"));
}

// The same 200 items as HTML: a two-column table each, the same texts, links, sizes and colours.
QString ReadHtmlFeed() {
  return QString::fromStdString(
      testing_support::ReadFileBytes(testing_support::FixturePath("ui/feed_200.html")));
}

constexpr int kFeedWidth = 400;

double MillisecondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// QTF and HTML taken in turns in one loop, so that both see the same load of the machine;
// the counters are the mean times and their ratio (QTF / HTML, at most 1 is the aim).
void RunAgainstHtml(benchmark::State& state, bool layout) {
  EnsureApp();
  const std::string feed = ReadFeed();
  const QString html = ReadHtmlFeed();
  auto prepare = [layout](QTextDocument& doc) {
    if (layout) {
      doc.setTextWidth(kFeedWidth);  // before the text, so that it is laid out once
    } else {
      doc.setPageSize(QSizeF(0, 0));  // nothing is laid out
    }
  };
  double qtf_ms = 0;
  double html_ms = 0;
  double qtf_height = 0;
  double html_height = 0;
  for (auto _ : state) {
    qtf_ms += MillisecondsOf([&] {
      QTextDocument doc;
      prepare(doc);
      ui::ParseQtf(feed, doc, ui::StdScreenZoom());
      qtf_height = layout ? doc.size().height() : doc.characterCount();
    });
    html_ms += MillisecondsOf([&] {
      QTextDocument doc;
      prepare(doc);
      doc.setHtml(html);
      html_height = layout ? doc.size().height() : doc.characterCount();
    });
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["qtf_ms"] = qtf_ms / n;
  state.counters["html_ms"] = html_ms / n;
  state.counters["ratio"] = html_ms > 0 ? qtf_ms / html_ms : 0;
  // How alike the two texts came out: laid-out heights in pixels, or characters read.
  state.counters[layout ? "qtf_px" : "qtf_chars"] = qtf_height;
  state.counters[layout ? "html_px" : "html_chars"] = html_height;
}

void BM_FeedParseAndLayoutAgainstHtml(benchmark::State& state) { RunAgainstHtml(state, true); }
BENCHMARK(BM_FeedParseAndLayoutAgainstHtml)->Unit(benchmark::kMillisecond)->MinTime(4.0);

// The aim for the reader alone: at most half of Qt's HTML reading time.
void BM_FeedParseOnlyAgainstHtml(benchmark::State& state) { RunAgainstHtml(state, false); }
BENCHMARK(BM_FeedParseOnlyAgainstHtml)->Unit(benchmark::kMillisecond)->MinTime(4.0);

void BM_ParseAndLayoutFeed(benchmark::State& state) {
  EnsureApp();
  const std::string feed = ReadFeed();
  for (auto _ : state) {
    QTextDocument doc;
    doc.setTextWidth(400);  // before the text, so that it is laid out once
    ui::ParseQtf(feed, doc, ui::StdScreenZoom());
    benchmark::DoNotOptimize(doc.size().height());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * feed.size()));
}
BENCHMARK(BM_ParseAndLayoutFeed)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The feed list as it is shown: every item is a text of its own, in its own view.
void BM_ParseAndLayoutItems(benchmark::State& state) {
  EnsureApp();
  const std::string feed = ReadFeed();
  std::vector<std::string> items;
  for (std::size_t start = 0; start < feed.size();) {
    const std::size_t end = std::min(feed.find("}}&{{", start), feed.size() - 2) + 2;
    items.push_back(feed.substr(start, end - start));
    start = end + 1;
  }
  for (auto _ : state) {
    for (const std::string& item : items) {
      QTextDocument doc;
      doc.setTextWidth(400);
      ui::ParseQtf(item, doc, ui::StdScreenZoom());
      benchmark::DoNotOptimize(doc.size().height());
    }
  }
  state.counters["items"] = static_cast<double>(items.size());
}
BENCHMARK(BM_ParseAndLayoutItems)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The reader alone. With a null page size Qt lays out nothing (with the default one it would
// lay out the first part of the text when the reader hands the document back).
void BM_ParseFeedOnly(benchmark::State& state) {
  EnsureApp();
  const std::string feed = ReadFeed();
  for (auto _ : state) {
    QTextDocument doc;
    doc.setPageSize(QSizeF(0, 0));
    ui::ParseQtf(feed, doc, ui::StdScreenZoom());
    benchmark::DoNotOptimize(doc.characterCount());
  }
}
BENCHMARK(BM_ParseFeedOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Qt's layout alone: the read feed laid out again in full at the same width, as after an edit
// that touches all of it.
void BM_LayoutFeedOnly(benchmark::State& state) {
  EnsureApp();
  const std::string feed = ReadFeed();
  QTextDocument doc;
  doc.setTextWidth(400);
  ui::ParseQtf(feed, doc, ui::StdScreenZoom());
  for (auto _ : state) {
    doc.markContentsDirty(0, doc.characterCount());
    benchmark::DoNotOptimize(doc.size().height());
  }
}
BENCHMARK(BM_LayoutFeedOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
