#pragma once

#include "skin/framework_styles.h"
#include "skin/skin_values.h"
#include "ui/look.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>

#include <array>

namespace skin {

// The control library's style records as the skin describes them; member names are the
// skin's keys without their leading dot. The control library paints with them and may alias
// them as its own nested Style types. Value types; UI thread.

// The pair of text colours of a control.
struct TextStyle {
  QColor normal;
  QColor disabled;
  [[nodiscard]] static const TextStyle& StyleDefault();
};

struct ProgressCtrlStyle {
  ui::Look bg;
  ui::Look block;
  [[nodiscard]] static const ProgressCtrlStyle& StyleDefault();
};

// A frame painting one look around its control. While margin's left is negative the frame
// takes its widths from the look.
struct AFrame {
  ui::Look look;
  QRect margin{QPoint(-1, -1), QPoint(-1, -1)};
  bool edgepaint = false;
};

// A frame whose look follows the state of its control; read straight into the frame, never
// cached.
struct ActiveFrame {
  std::array<ui::Look, 4> look;
  QRect margin{QPoint(0, 0), QPoint(0, 0)};
};

// The skinned non-client frame of a window.
struct NcCtrlBaseStyle {
  bool has_nc = false;
  bool can_drag = false;
  int shadow = 0;
  ui::Look bg, bg_nofocus;
  bool mask = false;
  int title_height = 0;
  QSize size_grip{0, 0};
  QRect borders{QPoint(0, 0), QPoint(0, 0)};
  ui::Look logo, logo_nofocus;
  LogPos logo_pos;
  QColor title_color, title_color_nofocus;
  LogPos title_pos;
  bool title_shadow = false;
  QColor title_shadow_color;
  QFont font;
  int displaytype = 0;
  [[nodiscard]] static const NcCtrlBaseStyle& StyleDefault();
};

// The control library's check box.
struct OptionStyle {
  TextStyle text;
  std::array<ui::SpotImage, 4> unselected, selected, complex, switch0, switch1;
  [[nodiscard]] static const OptionStyle& StyleDefault();
};

struct TabsCtrlStyle {
  bool hide_outside_tab = false;
  LayoutDirection dir = LayoutDirection::kTop;
  bool opposite_heading = false;
  bool different_width = false;
  QRect tab_sel_margin{QPoint(0, 0), QPoint(0, 0)};
  QRect tab_margin{QPoint(0, 0), QPoint(0, 0)};
  QRect tabs_margin{QPoint(0, 0), QPoint(0, 0)};
  QRect view_margin{QPoint(0, 0), QPoint(0, 0)};
  int tabs_height = 0;
  int tab_max_size = 0;
  int tab_min_size = 0;
  ui::Look tabs_bg, view_bg;
  ButtonStyle normal, selected;
  LogPos prev_pos, next_pos;
  ButtonStyle prev, next;
  [[nodiscard]] static const TabsCtrlStyle& StyleDefault();
};

}  // namespace skin
