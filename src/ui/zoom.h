#pragma once

namespace ui {

// A rich-text zoom m/d: pixels = dots * m / d. Lengths are truncated toward zero; font heights
// are rounded to the nearest pixel and never below 1.
struct Zoom {
  int m = 96;
  int d = 600;

  [[nodiscard]] int Length(int dots) const;      // truncated
  [[nodiscard]] int FontHeight(int dots) const;  // rounded, at least 1
  [[nodiscard]] int Line(int dots) const;        // truncated, but a line that is not 0 stays >= 1
  friend bool operator==(const Zoom&, const Zoom&) = default;
};

// The text 1:1, dots taken as pixels (the HTML-subset layout measures at this zoom).
inline constexpr Zoom kZoomOneToOne{1, 1};

// The framework's scale of the GUI font against its reference font (8 points, where the text
// "OK Cancel Exit Retry" is 99 pixels wide and a line 13 pixels high), in two forms, because
// the faces here stand in for the reference ones with other widths. A font smaller than the
// reference counts as the reference, so no ratio goes below 1. Measured once from the
// application font (UI thread).
struct GuiScale {
  // Rich text: that text and line in the GUI font against the same in the GUI font's face at
  // the reference size. The rich texts have faces of their own, so only the GUI font's size
  // counts: a wide face in place of tahoma must not make them larger than the boxes drawn for
  // them.
  int x_num = 99;
  int x_den = 99;
  int y_num = 13;
  int y_den = 13;
  // Controls placed in zoomed units (Zx, Zy): that text and line as the GUI font draws them
  // against 99 and 13 pixels. The controls hold texts in the GUI font, so a wider face gets
  // the room its texts take.
  int ctrl_x_num = 99;
  int ctrl_x_den = 99;
  int ctrl_y_num = 13;
  int ctrl_y_den = 13;
};
[[nodiscard]] GuiScale CurrentGuiScale();
// The scale of the application font as it is now (CurrentGuiScale measures it once).
[[nodiscard]] GuiScale MeasureGuiScale();
// Fixes the scale (tests and benchmarks, which must not depend on the machine's fonts).
void SetGuiScaleForTesting(const GuiScale& scale);

// The standard screen zoom: 96/600 scaled by the GUI font's width ratio.
[[nodiscard]] Zoom StdScreenZoom();

// The framework's zoomed control lengths (the "Z" position variants): scaled by the GUI scale
// of controls.
[[nodiscard]] int Zx(int cx);
[[nodiscard]] int Zy(int cy);

}  // namespace ui
