// The list view with mixed-height items: a 30 px scroll step over 1,000 items may cost at most
// 1.5 times the step over 100; a height change of the last item at most a tenth of a full
// relayout; 200 deferred inserts are laid out once.
#include "ctrls/list_view.h"
#include "ctrls/qt_bench_app.h"
#include "ui/ui_clock.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <benchmark/benchmark.h>

namespace {

class Item : public QWidget, public ui::SizeChangeSource {
 public:
  explicit Item(int height) : height_(height) {}
  [[nodiscard]] QSize sizeHint() const override { return {100, height_}; }
  void SetHeight(int h) {
    height_ = h;
    NotifySizeChange();
  }

 private:
  int height_;
};

void Fill(ctrls::ListView& list, int count) {
  list.resize(400, 600);
  list.SetSpacing(8, 6);
  for (int i = 0; i < count; ++i) list.InsertItem(new Item(20 + (i * 37) % 90));
}

void BM_ListScrollStep(benchmark::State& state) {
  bench_support::App("list_view_bench");
  ctrls::ListView list;
  Fill(list, static_cast<int>(state.range(0)));
  QScrollBar& bar = list.scroll_bar();
  const int middle = bar.maximum() / 2;
  bar.setValue(middle);
  int direction = 30;
  for (auto _ : state) {
    bar.setValue(bar.value() + direction);
    direction = -direction;
  }
}
BENCHMARK(BM_ListScrollStep)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// One item changes height and the list is laid out again from it: the last item (only its
// own position) against the first (every position after it: the full relayout).
void BM_ListItemGrows(benchmark::State& state) {
  bench_support::App("list_view_bench");
  ctrls::ListView list;
  Fill(list, 1000);
  auto* item = static_cast<Item*>(list.GetItem(static_cast<int>(state.range(0))));
  int h = 40;
  for (auto _ : state) {
    item->SetHeight(h ^= 8);
    list.UpdateLayout(true);
  }
}
BENCHMARK(BM_ListItemGrows)->Arg(999)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_List200DeferredInserts(benchmark::State& state) {
  bench_support::App("list_view_bench");
  ui::ManualClock clock;
  for (auto _ : state) {
    ctrls::ListView list;
    list.resize(400, 600);
    list.deferred_layout = true;
    for (int i = 0; i < 200; ++i) list.InsertItem(new Item(30));
    clock.Advance(50);  // the one layout
    benchmark::DoNotOptimize(list.GetTop(199));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(BM_List200DeferredInserts)->Unit(benchmark::kMillisecond);

}  // namespace
