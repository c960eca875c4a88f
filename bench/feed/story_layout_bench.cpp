// Reading and laying out a feed's worth of story markup: 200 stories as the shipped templates
// write them (a row with a cell of links, text and pictures), each an item of its own at a feed
// list's width; and the same markup through Qt's own HTML reader, the yardstick: the story
// layout should be no slower.

#include "feed/table_ctrl.h"
#include "ui/zoom.h"

#include <QApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

void EnsureApp() {
  static int argc = 1;
  static char name[] = "story_layout_bench";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() == nullptr) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: at exit Qt's own statics may already be gone.
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    ui::SetGuiScaleForTesting(ui::GuiScale{});
    RegisterTableCtrlType();
  }
}

constexpr int kFeedWidth = 400;
constexpr int kStories = 200;

std::string Actor(int n) {
  return "<a href=\"http://www.social.example/profile.do?id=-" + std::to_string(100001 + n) +
         "\">" + (n % 2 == 0 ? "Emma Hughes" : "王小明") + "</a>";
}

// A picture without a source: laid out at its size, nothing is fetched.
std::string Picture() {
  return "<img src=\"\" href=\"http://www.social.example/photo\" width=\"100px\" "
         "height=\"75px\" margin=\"2\"/>";
}

// Statuses, photo stories of one and of three pictures, shared links and blog entries in turn.
std::vector<std::string> Stories() {
  std::vector<std::string> stories;
  for (int n = 0; n < kStories; ++n) {
    std::string head = Actor(n);
    std::string below;
    switch (n % 5) {
      case 0:
        head += " Just finished a 10k run! 今天天气真好，周末和家人去了海边。";
        break;
      case 1:
        head += " uploaded a photo to <a href=\"http://www.social.example/album\">Holiday</a>";
        below = Picture();
        break;
      case 2:
        head += " uploaded photos to <a href=\"http://www.social.example/album\">周末</a>";
        below = Picture() + Picture() + Picture();
        break;
      case 3:
        head +=
            " shared a link <a href=\"http://food.example.net/coffee\">How to brew "
            "pour-over coffee</a>";
        below = "<font height=\"12px\" color=\"#808080\">Worth a read</font>";
        break;
      default:
        head += " wrote a blog entry <a href=\"http://blog.social.example/1\">我的周末</a>";
        below =
            "<font height=\"12px\" color=\"#808080\">A short note about a long walk by the "
            "river, with a stop for tea and far too many photos of ducks.</font>";
        break;
    }
    std::string cell = "<font height=\"12px\">" + head + "</font>";
    if (!below.empty()) {
      cell += "<br/>" + below;
    }
    stories.push_back("<table><tr><td line-height=\"4px\">" + cell + "</td></tr></table>");
  }
  return stories;
}

double MillisecondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The story layout and Qt's reader taken in turns in one loop, so that both see the same load
// of the machine; the counters are the mean times of the 200 and their ratio (story layout /
// Qt, at most 1 is the aim).
void BM_StoryLayoutAgainstHtml(benchmark::State& state) {
  EnsureApp();
  const std::vector<std::string> stories = Stories();
  std::vector<QString> html;
  for (const std::string& story : stories) {
    html.push_back(QString::fromStdString(story));
  }
  double table_ms = 0;
  double html_ms = 0;
  double table_px = 0;
  double html_px = 0;
  for (auto _ : state) {
    table_px = 0;
    html_px = 0;
    table_ms += MillisecondsOf([&] {
      for (const std::string& story : stories) {
        TableCtrl table;
        table.SetLayoutSize(kFeedWidth, 1);
        table.SetHtml(story.c_str());
        table_px += table.GetStdSize().height();
      }
    });
    html_ms += MillisecondsOf([&] {
      for (const QString& story : html) {
        QTextDocument doc;
        doc.setTextWidth(kFeedWidth);  // before the text, so that it is laid out once
        doc.setHtml(story);
        html_px += doc.size().height();
      }
    });
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["table_ms"] = table_ms / n;
  state.counters["html_ms"] = html_ms / n;
  state.counters["ratio"] = html_ms > 0 ? table_ms / html_ms : 0;
  // How alike the two came out: the laid-out heights of all stories, in pixels.
  state.counters["table_px"] = table_px;
  state.counters["html_px"] = html_px;
}
BENCHMARK(BM_StoryLayoutAgainstHtml)->Unit(benchmark::kMillisecond)->MinTime(4.0);

}  // namespace
