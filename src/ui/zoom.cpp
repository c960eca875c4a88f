/*
 * Derives scaling ratios from the width and height of the GUI font against a reference font and
 * applies them to lengths. CurrentGuiScale measures on first use and keeps the result for
 * StdScreenZoom, Zx and Zy, so the application and its font must be set up before the first call.
 * Products are formed in 64 bits and limited to int at the end.
 */
#include "ui/zoom.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>

namespace ui {
namespace {

constexpr int kReferencePixelSize = 11;  // the reference GUI font: 8 points at 96 dots per inch
constexpr int kReferenceTextWidth = 99;  // "OK Cancel Exit Retry" in the reference font
constexpr int kReferenceFontHeight = 13;

int Clamp64(int64_t value) {
  return static_cast<int>(
      std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Written and read on the UI thread only; the mutex keeps a test's override and a lazy
// measurement from racing when a worker lays out text for measuring.
std::mutex scale_mutex;
std::optional<GuiScale> scale;  // guarded by scale_mutex

}  // namespace

GuiScale MeasureGuiScale() {
  GuiScale measured;
  if (QGuiApplication::instance() == nullptr) {
    return measured;
  }
  const QFont gui = QGuiApplication::font();
  QFont reference = gui;
  reference.setPixelSize(kReferencePixelSize);
  const QString text = QStringLiteral("OK Cancel Exit Retry");
  const QFontMetrics metrics(gui);
  const QFontMetrics reference_metrics(reference);
  const int width = metrics.horizontalAdvance(text);
  const int height = metrics.height();
  // The x and y denominators are measured on this system, while the ctrl ones are fixed constants.
  // Each numerator is at least its denominator, so measured scales never shrink anything.
  measured.x_den = std::max(1, reference_metrics.horizontalAdvance(text));
  measured.x_num = std::max(measured.x_den, width);
  measured.y_den = std::max(1, reference_metrics.height());
  measured.y_num = std::max(measured.y_den, height);
  measured.ctrl_x_num = std::max(kReferenceTextWidth, width);
  measured.ctrl_x_den = kReferenceTextWidth;
  measured.ctrl_y_num = std::max(kReferenceFontHeight, height);
  measured.ctrl_y_den = kReferenceFontHeight;
  return measured;
}

int Zoom::Length(int dots) const {
  if (d == 0) {
    return 0;
  }
  // Division truncates toward zero: at 96 / 600, 10 dots give 1 pixel.
  return Clamp64(int64_t{dots} * m / d);
}

int Zoom::FontHeight(int dots) const {
  if (d == 0) {
    return 1;
  }
  // Adding d / 2 rounds to nearest: at 96 / 600, 10 dots give 1260 / 600 = 2.
  return std::max(1, Clamp64((int64_t{dots} * m + d / 2) / d));
}

int Zoom::Line(int dots) const {
  if (dots == 0) {
    return 0;
  }
  const int pixels = Length(dots);
  // A nonzero length keeps at least one pixel and its sign, so thin lines don't vanish.
  return pixels == 0 ? (dots > 0 ? 1 : -1) : pixels;
}

GuiScale CurrentGuiScale() {
  std::lock_guard lock(scale_mutex);
  if (!scale) {
    scale = MeasureGuiScale();
  }
  return *scale;
}

void SetGuiScaleForTesting(const GuiScale& value) {
  std::lock_guard lock(scale_mutex);
  // A value set before first use also prevents the measurement.
  scale = value;
}

Zoom StdScreenZoom() {
  const GuiScale s = CurrentGuiScale();
  return Zoom{Clamp64(int64_t{96} * s.x_num / std::max(1, s.x_den)), 600};
}

// With a text width of 132 the ratio is 132 / 99, so Zx(30) is 40.
int Zx(int cx) {
  const GuiScale s = CurrentGuiScale();
  return Clamp64(int64_t{cx} * s.ctrl_x_num / std::max(1, s.ctrl_x_den));
}

int Zy(int cy) {
  const GuiScale s = CurrentGuiScale();
  return Clamp64(int64_t{cy} * s.ctrl_y_num / std::max(1, s.ctrl_y_den));
}

}  // namespace ui
