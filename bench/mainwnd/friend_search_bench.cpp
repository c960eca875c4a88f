// One keystroke of the main panel's friend search over 5,000 buddies (Latin and Chinese names,
// some of forty "行"), query "zh": from the delayed search to the popup fitted to its matches.
// Target, for the "h" typed after "z": at most 30 ms, and at most 4 times the bare
// MatchNamePinyin loop over the same names measured in the same run (counter "vs_bare_loop").
// "z" and "zh" find the same 1,690 names here; the Backspace from "zha" to "zh", which brings
// back the rows "zha" had dropped, is measured beside it without a target. Run each on its own
// (--benchmark_filter): a second set-up in one process works on a scattered heap and runs slower.
#include "base/pinyin_search.h"
#include "contacts/bench_contacts.h"
#include "contacts/buddy_tree.h"
#include "ctrls/qt_bench_app.h"
#include "mainwnd/bench_main_wnd_client.h"
#include "mainwnd/main_panel.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// The search for "zh" right after the one for `before`.
void BM_FriendSearchKeystroke(benchmark::State& state, const char* before) {
  bench_support::App("friend_search_bench");
  bench_support::BenchContacts contacts(5000, 20, bench_support::FriendNameOf, 1);
  bench_support::PanelClient client(contacts);
  jwtalk::MainPanel panel(client);
  panel.resize(363, 650);
  panel.main_tabs().SetActiveTab(jwtalk::kFriendsTab);
  panel.show();
  // The lists' first fill, outside the measurement.
  panel.category_tree(jwtalk::kMyFriends)->ResetAll();
  (void)jwbase::MatchNamePinyin("张", "zh");  // the reading table, loaded on the first search

  std::vector<double> search_ms;
  for (auto _ : state) {
    state.PauseTiming();
    panel.search_edit().setText(QString::fromUtf8(before));
    panel.RunFriendSearch();
    // What the event loop does before the next key: the list is laid out and painted.
    QCoreApplication::sendPostedEvents();
    panel.search_edit().setText(QStringLiteral("zh"));
    state.ResumeTiming();
    QElapsedTimer timer;
    timer.start();
    panel.RunFriendSearch();
    search_ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    benchmark::DoNotOptimize(panel.search_window().height());
  }
  const double search = bench_support::MedianOf(search_ms);
  const double bare = bench_support::BareMatchLoopMs(5000, "zh");  // in the same run
  state.counters["search_ms"] = search;
  state.counters["bare_loop_ms"] = bare;
  state.counters["vs_bare_loop"] = bare > 0 ? search / bare : 0;
  state.counters["popup_height"] = panel.search_window().height();
  panel.search_window().hide();
}

BENCHMARK_CAPTURE(BM_FriendSearchKeystroke, h_after_z, "z")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_FriendSearchKeystroke, backspace_after_zha, "zha")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
