// The input editor and the history view under long content. Targets: a keystroke in 200
// paragraphs with 100 objects costs at most 1.5 times one in a single paragraph; painting
// 10,000 lines at most 1.5 times painting 50; the 500th line appended to the history view at
// most twice the 10th; one line appended to a view of 5,000 at most twice one appended to an
// empty view. Also the time of a history view filled with 500 rendered messages.
#include "chat/chat_edit.h"
#include "chat/chat_rich_objects.h"
#include "chat/history_edit.h"
#include "ui/key_codes.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

void EnsureApp() {
  static int argc = 1;
  static char name[] = "chat_views_bench";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication app(argc, argv);
}

std::shared_ptr<ui::RichObject> Face() {
  jwtalk::FaceEx face;
  face.code = u":)";
  QImage picture(19, 19, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::yellow);
  face.frames.emplace_back(picture, 0);
  return jwtalk::MakeFaceObject(face);
}

// An editor of `paragraphs` lines with `objects` emoticons spread over them.
void Fill(jwtalk::ChatEdit& editor, int paragraphs, int objects) {
  editor.resize(400, 200);
  editor.show();
  std::u16string text;
  for (int i = 0; i < paragraphs; ++i) {
    text += u"The quick brown fox jumps over the lazy dog 敏捷的狐狸";
    if (i + 1 < paragraphs) {
      text += u'\n';
    }
  }
  editor.InsertText(&text);
  for (int i = 0; i < objects; ++i) {
    const int line = i * paragraphs / std::max(objects, 1);
    editor.InsertObject(Face(), editor.GetPos(line, 4), false);
  }
}

// One key typed at the end of the middle paragraph, and taken back.
Clock::duration Keystroke(jwtalk::ChatEdit& editor, int rounds) {
  const int line = editor.GetLineCount() / 2;
  const auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    const int pos = editor.GetPos(line, editor.GetLineLength(line));
    editor.SetSelection(pos, pos);
    editor.ClearSelection();
    editor.Key('x');
    editor.Key(static_cast<int>(ui::K_BACKSPACE));
  }
  return Clock::now() - start;
}

Clock::duration Paint(jwtalk::ChatEdit& editor, int rounds) {
  QImage target(editor.size(), QImage::Format_ARGB32_Premultiplied);
  const auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    editor.render(&target);
  }
  return Clock::now() - start;
}

double Ratio(Clock::duration a, Clock::duration b) {
  return static_cast<double>(a.count()) / static_cast<double>(std::max<int64_t>(1, b.count()));
}

void BM_KeystrokeLongAgainstShort(benchmark::State& state) {
  EnsureApp();
  jwtalk::ChatEdit long_text;
  Fill(long_text, 200, 100);
  jwtalk::ChatEdit short_text;
  Fill(short_text, 1, 0);
  Clock::duration long_time{};
  Clock::duration short_time{};
  for (auto _ : state) {
    long_time += Keystroke(long_text, 20);
    short_time += Keystroke(short_text, 20);
  }
  state.counters["long_per_short"] = Ratio(long_time, short_time);  // target <= 1.5
}
BENCHMARK(BM_KeystrokeLongAgainstShort);

void BM_Paint10000Against50(benchmark::State& state) {
  EnsureApp();
  jwtalk::ChatEdit many;
  Fill(many, 10000, 0);
  jwtalk::ChatEdit few;
  Fill(few, 50, 0);
  many.SetSelection(0, 0);  // both show their first lines
  few.SetSelection(0, 0);
  many.ClearSelection();
  few.ClearSelection();
  Clock::duration many_time{};
  Clock::duration few_time{};
  for (auto _ : state) {
    many_time += Paint(many, 5);
    few_time += Paint(few, 5);
  }
  state.counters["many_per_few"] = Ratio(many_time, few_time);  // target <= 1.5
}
BENCHMARK(BM_Paint10000Against50);

void AppendMessageLine(jwtalk::HistoryEdit& view, int i) {
  view.SetParagraphSpacing(3, 0, 2);
  view.SetParagraphValue(10);
  view.AppendText("message " + std::to_string(i) + " — 你好，今天天气不错 ");
  view.AppendObject(Face());
  view.EndLine(true);
}

void BM_HistoryLine500Against10(benchmark::State& state) {
  EnsureApp();
  double ratio_sum = 0;
  int runs = 0;
  for (auto _ : state) {
    jwtalk::HistoryEdit view;
    view.resize(400, 300);
    view.show();
    Clock::duration tenth{};
    Clock::duration last{};
    for (int i = 1; i <= 500; ++i) {
      const auto start = Clock::now();
      AppendMessageLine(view, i);
      const auto took = Clock::now() - start;
      if (i == 10) tenth = took;
      if (i == 500) last = took;
    }
    ratio_sum += Ratio(last, tenth);
    ++runs;
  }
  state.counters["line500_per_line10"] = ratio_sum / std::max(runs, 1);  // target <= 2
}
BENCHMARK(BM_HistoryLine500Against10)->Iterations(5);

// A chat opened with 500 history lines.
void BM_History500Messages(benchmark::State& state) {
  EnsureApp();
  for (auto _ : state) {
    jwtalk::HistoryEdit view;
    view.resize(400, 300);
    view.show();
    for (int i = 0; i < 500; ++i) {
      AppendMessageLine(view, i);
    }
  }
}
BENCHMARK(BM_History500Messages)->Unit(benchmark::kMillisecond)->Iterations(3);

// One line appended to a view that holds 5,000 against one appended to an empty view; the
// chat window's target is at most twice.
void BM_HistoryAppendTo5000AgainstEmpty(benchmark::State& state) {
  EnsureApp();
  jwtalk::HistoryEdit full;
  full.resize(400, 300);
  full.show();
  for (int i = 0; i < 5000; ++i) {
    AppendMessageLine(full, i);
  }
  Clock::duration full_time{};
  Clock::duration empty_time{};
  for (auto _ : state) {
    jwtalk::HistoryEdit empty;
    empty.resize(400, 300);
    empty.show();
    auto start = Clock::now();
    AppendMessageLine(empty, 0);
    empty_time += Clock::now() - start;
    start = Clock::now();
    AppendMessageLine(full, 0);
    full_time += Clock::now() - start;
  }
  state.counters["full_per_empty"] = Ratio(full_time, empty_time);  // target <= 2
}
BENCHMARK(BM_HistoryAppendTo5000AgainstEmpty)->Iterations(20);

}  // namespace
