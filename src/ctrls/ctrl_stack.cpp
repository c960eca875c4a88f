/*
 * Places controls in a row or column from both ends, with an optional one filling the middle. One
 * routine does the arithmetic for either axis and leaves the positioning to a setter passed in;
 * the horizontal and vertical versions differ only in that setter. The setters skip positions that
 * already match, so laying out again with the same numbers changes nothing.
 */
#include "ctrls/ctrl_stack.h"

#include <QWidget>

#include <algorithm>

namespace ctrls {

using Align = ui::PosAxis::Align;

bool UpdateHorzPos(QWidget& control, const ui::PosAxis& pos) {
  if (ui::HorzPos(control) == pos) {
    return false;
  }
  ui::Pos(control).SetH(pos);
  return true;
}

bool UpdateVertPos(QWidget& control, const ui::PosAxis& pos) {
  if (ui::VertPos(control) == pos) {
    return false;
  }
  ui::Pos(control).SetV(pos);
  return true;
}

void SetVertOffset(QWidget& control, int n) {
  ui::PosAxis pos = ui::VertPos(control);
  if (pos.align == Align::kCenter) {
    pos.a = n;
  } else {
    // A fill placement has no size of its own, so it is turned into a top-aligned one: {kSize, 4,
    // 10} with n = 20 becomes {kLeft, 4, 20}.
    if (pos.align == Align::kSize) {
      pos.align = Align::kLeft;
    }
    pos.b = n;
  }
  UpdateVertPos(control, pos);
}

namespace {

// Places the present controls one after another aligned to one edge; answers the distance
// reached.
int StackFromEdge(const PosSetter& set, Align align, const std::vector<QWidget*>& controls,
                  const std::vector<int>& numbers) {
  int distance = numbers.empty() ? 0 : numbers[0];
  for (size_t i = 0; i < controls.size(); ++i) {
    if (controls[i] == nullptr) {
      continue;
    }
    // The index follows the control's place in the list, nulls included, so the later pairs still
    // match. Numbers {4, 20, 2, 30, 2} put the first control at 4 and the second at 26, and the
    // result is 58. Numbers missing at the end count as 0.
    const size_t at = 1 + 2 * i;
    const int size = at < numbers.size() ? numbers[at] : 0;
    const int gap = at + 1 < numbers.size() ? numbers[at + 1] : 0;
    set(*controls[i], {align, distance, size});
    distance += size + gap;
  }
  return distance;
}

}  // namespace

int StackCtrls(const PosSetter& set, const std::vector<QWidget*>& leading,
               const std::vector<int>& leading_numbers, const std::vector<QWidget*>& trailing,
               const std::vector<int>& trailing_numbers, QWidget* fill, int fill_size,
               int maximum) {
  const int lead = StackFromEdge(set, Align::kLeft, leading, leading_numbers);
  const int trail = StackFromEdge(set, Align::kRight, trailing, trailing_numbers);
  int used = lead + trail;
  if (fill != nullptr) {
    set(*fill, {Align::kSize, lead, trail});
    if (fill_size >= 0) {
      used += fill_size;
    }
  }
  // The maximum caps only the answer, not the placements: with 58 leading, 30 trailing and a fill
  // size of 100, the sum is 188, and a maximum of 150 returns 150.
  return maximum >= 0 ? std::min(used, maximum) : used;
}

int StackCtrlsHorz(const std::vector<QWidget*>& leading, const std::vector<int>& leading_numbers,
                   const std::vector<QWidget*>& trailing, const std::vector<int>& trailing_numbers,
                   QWidget* fill, int fill_size, int maximum) {
  return StackCtrls(UpdateHorzPos, leading, leading_numbers, trailing, trailing_numbers, fill,
                    fill_size, maximum);
}

int StackCtrlsVert(const std::vector<QWidget*>& leading, const std::vector<int>& leading_numbers,
                   const std::vector<QWidget*>& trailing, const std::vector<int>& trailing_numbers,
                   QWidget* fill, int fill_size, int maximum) {
  return StackCtrls(UpdateVertPos, leading, leading_numbers, trailing, trailing_numbers, fill,
                    fill_size, maximum);
}

}  // namespace ctrls
