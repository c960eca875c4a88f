// One keystroke of the status editor's @-mention search over 5,000 friends (the names of the
// friend search benchmark), "@zh" typed after "@z": from the refill of the popup to the popup
// placed above the caret and sorted. Target: at most 30 ms, and at most 4 times the bare
// MatchNamePinyin loop over the same names measured in the same run (counter "vs_bare_loop").
#include "base/pinyin_search.h"
#include "ctrls/qt_bench_app.h"
#include "mainwnd/bench_main_wnd_client.h"
#include "mainwnd/friend_at_wnd.h"
#include "mainwnd/status_edit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextCursor>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void SetText(jwtalk::StatusEditor& editor, const char* text) {
  editor.setPlainText(QString::fromUtf8(text));
  QTextCursor end = editor.textCursor();
  end.movePosition(QTextCursor::End);
  editor.setTextCursor(end);
}

void BM_MentionKeystroke(benchmark::State& state) {
  bench_support::App("mention_bench");
  bench_support::BenchContacts contacts(5000, 20, bench_support::FriendNameOf, 1);
  bench_support::PanelClient client(contacts);
  jwtalk::StatusEditor editor;
  editor.resize(360, 80);
  jwtalk::CFriendAtWnd mentions(client, editor, [](int, Qt::KeyboardModifiers) { return false; });
  editor.show();
  editor.setFocus();
  (void)jwbase::MatchNamePinyin("张", "zh");  // the reading table, loaded on the first search

  std::vector<double> keystroke_ms;
  for (auto _ : state) {
    state.PauseTiming();
    SetText(editor, "@z");
    mentions.Update();
    mentions.LocateAt();
    mentions.Place(false);
    QCoreApplication::sendPostedEvents();  // the list laid out before the next key
    SetText(editor, "@zh");
    state.ResumeTiming();
    QElapsedTimer timer;
    timer.start();
    mentions.Update();
    mentions.LocateAt();
    mentions.Place(false);
    keystroke_ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    benchmark::DoNotOptimize(mentions.popup().tree().rows.size());
  }
  const double keystroke = bench_support::MedianOf(keystroke_ms);
  const double bare = bench_support::BareMatchLoopMs(5000, "zh");
  state.counters["keystroke_ms"] = keystroke;
  state.counters["bare_loop_ms"] = bare;
  state.counters["vs_bare_loop"] = bare > 0 ? keystroke / bare : 0;
  state.counters["rows"] = static_cast<double>(mentions.popup().tree().rows.size());
}

BENCHMARK(BM_MentionKeystroke)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
