#pragma once

#include "ui/ctrl_pos.h"

#include <functional>
#include <vector>

class QWidget;

namespace ctrls {

// Set one axis of a control's logical position only when it differs; true when it changed.
bool UpdateHorzPos(QWidget& control, const ui::PosAxis& pos);
bool UpdateVertPos(QWidget& control, const ui::PosAxis& pos);

// Gives the vertical placement a new size (a centred one a new offset), keeping its
// alignment; a fill placement becomes top-aligned at its top distance.
void SetVertOffset(QWidget& control, int n);

using PosSetter = std::function<bool(QWidget&, const ui::PosAxis&)>;

// Lays out a row or column: each number list is a start distance followed by a (size, gap)
// pair per control. Leading controls go one after another from the start edge, trailing ones
// from the end edge, the fill control (if any) takes the room between. A null control is
// skipped with its pair. Answers the room used: both distances plus a non-negative fill size
// when there is a fill control, at most `maximum` when that is not negative.
int StackCtrls(const PosSetter& set, const std::vector<QWidget*>& leading,
               const std::vector<int>& leading_numbers, const std::vector<QWidget*>& trailing,
               const std::vector<int>& trailing_numbers, QWidget* fill = nullptr,
               int fill_size = -1, int maximum = -1);
int StackCtrlsHorz(const std::vector<QWidget*>& leading, const std::vector<int>& leading_numbers,
                   const std::vector<QWidget*>& trailing, const std::vector<int>& trailing_numbers,
                   QWidget* fill = nullptr, int fill_size = -1, int maximum = -1);
int StackCtrlsVert(const std::vector<QWidget*>& leading, const std::vector<int>& leading_numbers,
                   const std::vector<QWidget*>& trailing, const std::vector<int>& trailing_numbers,
                   QWidget* fill = nullptr, int fill_size = -1, int maximum = -1);

}  // namespace ctrls
