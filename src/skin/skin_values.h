#pragma once

#include "ui/ctrl_pos.h"

namespace skin {

// One axis of a logical position as the skin writes it. The skin's alignment numbers are
// 0 centre, 1 left or top, 2 right or bottom, 3 both edges (ui::PosAxis' kCenter, kLeft,
// kRight, kSize).
using Logc = ui::PosAxis;

// The empty logical coordinate: what a position lookup holds before the skin gives one.
inline constexpr Logc kEmptyLogc{ui::PosAxis::Align::kSize, -1, -1};

// A logical position: the horizontal and the vertical axis.
struct LogPos {
  Logc x = kEmptyLogc;
  Logc y = kEmptyLogc;
  friend bool operator==(const LogPos&, const LogPos&) = default;
};

// The side on which a tab control lays out its tab row; the values are the skin's.
enum class LayoutDirection { kTop = 0, kBottom = 1, kLeft = 2, kRight = 3 };

}  // namespace skin
