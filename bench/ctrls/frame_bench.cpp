// The skinned frame of an 800 x 600 window with 8 soft-edge layers: a size step rebuilds its
// background and mask (target: under 8 ms); a move must cost at most a quarter of that.
#include "ctrls/compositor.h"
#include "ctrls/nc_window.h"
#include "ctrls/qt_bench_app.h"

#include <QApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

QApplication& App() { return bench_support::App("frame_bench"); }

// A frame picture with a soft 8-pixel edge, as the stock skins draw them.
ctrls::NcCtrlBase::Style SoftStyle() {
  QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  for (int i = 0; i < 8; ++i) {
    p.setPen(QColor(58, 110, 165, 30 * (i + 1)));
    p.drawRoundedRect(QRectF(i + 0.5, i + 0.5, 59 - 2 * i, 59 - 2 * i), 8, 8);
  }
  p.fillRect(QRect(8, 8, 44, 44), QColor(220, 230, 242));
  p.end();
  ctrls::NcCtrlBase::Style s = ctrls::NcCtrlBase::Style::StyleDefault();
  s.bg = ui::Look(ui::SpotImage{image, QPoint(20, 20), QPoint(0, 0)});
  s.has_nc = false;
  s.shadow = 8;
  return s;
}

void BM_FrameRebuildAtSizeStep(benchmark::State& state) {
  App();
  ctrls::SetCompositorForTesting(state.range(0) != 0);
  const ctrls::NcCtrlBase::Style style = SoftStyle();
  ctrls::NcWindow window;
  window.SetStyle(&style);
  int step = 0;
  for (auto _ : state) {
    window.resize(800 + (step++ & 1), 600);
    window.frame().Layout();
    benchmark::DoNotOptimize(window.frame().background(true).constBits());
  }
  state.SetLabel(state.range(0) != 0 ? "compositor" : "no compositor");
}
BENCHMARK(BM_FrameRebuildAtSizeStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FrameMove(benchmark::State& state) {
  App();
  ctrls::SetCompositorForTesting(false);
  const ctrls::NcCtrlBase::Style style = SoftStyle();
  ctrls::NcWindow window;
  window.SetStyle(&style);
  window.resize(800, 600);
  window.frame().Layout();
  int step = 0;
  for (auto _ : state) {
    window.move(100 + (step++ & 7), 100);
    window.frame().Layout();
  }
}
BENCHMARK(BM_FrameMove)->Unit(benchmark::kMillisecond);

}  // namespace
