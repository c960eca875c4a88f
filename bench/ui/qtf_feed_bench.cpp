// Parse and layout of a feed's worth of QTF: 200 story items as the feed templates write them
// (tables, links, raw text, pictures, CJK), laid out at a feed list's width.

#include "support/fixtures.h"
#include "ui/qtf.h"
#include "ui/zoom.h"

#include <QApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <algorithm>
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
