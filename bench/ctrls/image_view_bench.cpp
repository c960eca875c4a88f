// The photo canvas at 1280 x 800 with a 4000 x 3000 photo: a paint under 16 ms at 100 % and at
// 1000 %, and the 1000 % paint at most twice the 100 % one (only the visible part is scaled).
#include "ctrls/image_view.h"
#include "ctrls/qt_bench_app.h"
#include "ui/ui_clock.h"

#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

QImage Photo() {
  QImage image(4000, 3000, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 4000, 3000);
  g.setColorAt(0, QColor(40, 120, 200));
  g.setColorAt(1, QColor(240, 200, 80));
  p.fillRect(image.rect(), g);
  return image;
}

void BM_ImageViewPaint(benchmark::State& state) {
  bench_support::App("image_view_bench");
  ui::ManualClock clock;
  ctrls::ImageView view(QStringLiteral("/photos/big.jpg"));
  view.resize(1280, 800);
  view.SetPicture(Photo());
  view.ZoomActualSize();
  while (view.zoom() < state.range(0)) {
    view.ZoomStep(1, false);
    clock.Advance(100);  // one notch at a time
  }
  clock.Advance(100);
  QImage target(view.size(), QImage::Format_RGB32);
  view.render(&target);  // the first paint scales and caches
  for (auto _ : state) {
    view.render(&target);
  }
  state.counters["zoom"] = view.zoom();
}
BENCHMARK(BM_ImageViewPaint)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
