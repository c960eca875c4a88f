// A story window's comment list with 200 comments, from the comments' arrival until the last row
// is laid out and on view, against the yardstick of a plain list view of 200 rich-text tables
// with the same markup, in one run: the comment list should take at most 1.5 times as long on
// the UI thread, and no single turn of the event loop should take longer than a frame (16 ms).
// Each turn is timed on the wall clock and on the UI thread's own CPU clock.

#include "ctrls/event_loop_turns.h"
#include "ctrls/qt_bench_app.h"
#include "feed/feed_reply_list.h"
#include "feed/feed_reply_rules.h"
#include "feed/table_ctrl.h"
#include "feed/template_modifiers.h"
#include "social/feed_comments.h"
#include "ui/zoom.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kComments = 200;
constexpr int kListWidth = 400;
constexpr int kListHeight = 500;

void EnsureApp() {
  static const bool ready = [] {
    (void)bench_support::App("comment_list_bench");
    ui::SetGuiScaleForTesting(ui::GuiScale{});
    RegisterTableCtrlType();
    static const jwtalk::TextEscapers escapers;
    (void)jwtalk::RegisterTextEscapers(escapers);
    return true;
  }();
  (void)ready;
}

std::vector<jwtalk::FeedReply> Comments(const jwtalk::Feed& story) {
  const char* texts[] = {"Count me in!", "我也去，周末见", "See you there (微笑)",
                         "What a view, where was this taken? 这是哪里？"};
  std::vector<jwtalk::FeedReply> replies;
  for (int i = 0; i < kComments; ++i) {
    jwtalk::FeedReply reply;
    reply.fid = story.id;
    reply.rid = i + 1;
    reply.ruid = 1000 + i % 7;
    reply.biz = story.biz;
    reply.content =
        kerv::ReplyMarkup(std::to_string(reply.ruid), texts[i % 4], "",
                          int64_t{1700000000000} + i * 60000, "Friend " + std::to_string(i % 7));
    reply.SetHtmlTemplate(kerv::CommentRowTemplate(true));
    replies.push_back(reply);
  }
  return replies;
}

// Runs the event loop until `done`, timing the UI thread's turns into `longest`.
void RunUntil(const std::function<bool()>& done, double& busy_ms,
              bench_support::LongestTurn& longest) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    const bench_support::LongestTurn turn = bench_support::TimedTurn();
    busy_ms += turn.wall_ms;
    longest.Add(turn);
  }
}

void BM_CommentListAgainstPlainList(benchmark::State& state) {
  EnsureApp();
  jwtalk::Feed story;
  story.id = 9;
  story.actor = -100007;
  story.biz = "100007_9_502_-100007";
  story.stype = 502;
  const std::vector<jwtalk::FeedReply> replies = Comments(story);
  std::vector<std::string> html;
  for (const jwtalk::FeedReply& reply : replies) {
    jwtalk::FeedReply copy = reply;
    std::string text;
    (void)copy.Render(text, "NOT_SELF");
    jwtalk::PadEmptyLastFont(text);
    html.push_back(text);
  }
  double list_ms = 0;
  double plain_ms = 0;
  bench_support::LongestTurn longest_tick;
  double longest_setup = 0;
  double longest_scroll = 0;
  for (auto _ : state) {
    {
      double busy = 0;
      QElapsedTimer direct;
      direct.start();
      jwtalk::FeedReplyList list(&story, nullptr, nullptr);
      list.resize(kListWidth, kListHeight);
      list.show();
      list.AddReplies(replies);
      double setup = static_cast<double>(direct.nsecsElapsed()) / 1e6;
      longest_setup = std::max(longest_setup, setup);
      RunUntil([&] { return list.row_count() == kComments; }, busy, longest_tick);
      direct.restart();
      list.ScrollToEnd();
      QWidget* last = list.rows().GetItem(kComments - 1);
      const double scroll = static_cast<double>(direct.nsecsElapsed()) / 1e6;
      longest_scroll = std::max(longest_scroll, scroll);
      RunUntil([&] { return last->isVisible(); }, busy, longest_tick);
      list_ms += setup + busy + scroll;
    }
    {
      QElapsedTimer direct;
      direct.start();
      ctrls::ListView list;
      list.resize(kListWidth, kListHeight);
      list.SetSpacing(0, 1);
      list.show();
      for (const std::string& text : html) {
        auto* table = new TableCtrl();
        table->SetLayoutSize(kListWidth, 1);
        table->SetHtml(text.c_str());
        list.InsertItem(table);
      }
      list.UpdateLayout(false);
      list.scroll_bar().setValue(list.scroll_bar().maximum());
      double busy = static_cast<double>(direct.nsecsElapsed()) / 1e6;
      QWidget* last = list.GetItem(kComments - 1);
      bench_support::LongestTurn plain_turn;
      RunUntil([&] { return last->isVisible(); }, busy, plain_turn);
      plain_ms += busy;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["list_ms"] = list_ms / n;
  state.counters["plain_ms"] = plain_ms / n;
  state.counters["ratio"] = plain_ms > 0 ? list_ms / plain_ms : 0;  // aim: at most 1.5
  // Each aim at most 16: the longest turn of the event loop (wall clock, and the UI thread's CPU
  // time in it), the call that hands the list its comments, and the call that scrolls it to its
  // end.
  state.counters["longest_tick_ms"] = longest_tick.wall_ms;
  state.counters["longest_tick_cpu_ms"] = longest_tick.cpu_ms;
  state.counters["add_ms"] = longest_setup;
  state.counters["scroll_ms"] = longest_scroll;
}
BENCHMARK(BM_CommentListAgainstPlainList)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
