#include "skin/ctrl_styles.h"
#include "skin/framework_styles.h"

#include <QGuiApplication>

namespace skin {

QFont StandardFont() {
  return QGuiApplication::instance() != nullptr ? QGuiApplication::font() : QFont();
}

namespace {

// The framework's face colour, behind panels and dialogs.
QColor FaceColor() { return {0xF0, 0xF0, 0xF0}; }

// The standard record of a style type: built once on first use, with the standard font where
// the record has one.
template <class Style>
const Style& StandardStyle() {
  static const Style style = [] {
    Style built;
    if constexpr (requires { built.font; }) {
      built.font = StandardFont();
    }
    return built;
  }();
  return style;
}

}  // namespace

const SeparatorCtrlStyle& SeparatorCtrlStyle::StyleDefault() {
  return StandardStyle<SeparatorCtrlStyle>();
}
const ToolButtonStyle& ToolButtonStyle::StyleDefault() { return StandardStyle<ToolButtonStyle>(); }
const EditFieldStyle& EditFieldStyle::StyleDefault() { return StandardStyle<EditFieldStyle>(); }
const MultiButtonStyle& MultiButtonStyle::StyleDefault() {
  return StandardStyle<MultiButtonStyle>();
}
const SwitchStyle& SwitchStyle::StyleDefault() { return StandardStyle<SwitchStyle>(); }
const SplitterFrameStyle& SplitterFrameStyle::StyleDefault() {
  return StandardStyle<SplitterFrameStyle>();
}
MenuBarStyle& MenuBarStyle::StyleDefaultWrite() {
  static MenuBarStyle style;
  return style;
}
const MenuBarStyle& MenuBarStyle::StyleDefault() { return StyleDefaultWrite(); }
const ToolBarStyle& ToolBarStyle::StyleDefault() { return StandardStyle<ToolBarStyle>(); }
const ScrollBarStyle& ScrollBarStyle::StyleDefault() { return StandardStyle<ScrollBarStyle>(); }
// The framework's default text colours.
const TextStyle& TextStyle::StyleDefault() {
  static const TextStyle style{QColor(Qt::black), QColor(128, 128, 128)};
  return style;
}

const ProgressCtrlStyle& ProgressCtrlStyle::StyleDefault() {
  static const ProgressCtrlStyle style{ui::Look(QColor(Qt::white)), ui::Look(QColor(0, 0, 128))};
  return style;
}

// The stock frame: the system's own non-client area, draggable, 3-pixel borders, a 20-pixel
// caption, a 16 x 16 grip, black titles from (5, 5) with room to run.
const NcCtrlBaseStyle& NcCtrlBaseStyle::StyleDefault() {
  static const NcCtrlBaseStyle style = [] {
    NcCtrlBaseStyle s;
    s.has_nc = true;
    s.can_drag = true;
    s.mask = false;
    s.title_shadow = false;
    s.shadow = 0;
    s.title_height = 20;
    s.size_grip = QSize(16, 16);
    s.borders = QRect(QPoint(3, 3), QPoint(3, 3));
    s.title_color = QColor(Qt::black);
    s.title_color_nofocus = QColor(Qt::black);
    s.title_shadow_color = QColor();
    s.title_pos = {{ui::PosAxis::Align::kLeft, 5, 30000}, {ui::PosAxis::Align::kLeft, 5, 30000}};
    s.font = StandardFont();
    return s;
  }();
  return style;
}

// The images are the control library's own (it draws them where these stay empty).
const OptionStyle& OptionStyle::StyleDefault() {
  static const OptionStyle style = [] {
    OptionStyle s;
    s.text = TextStyle::StyleDefault();
    return s;
  }();
  return style;
}
// Tabs of 100 to 300 pixels on top in a 30-pixel strip that leaves 36 pixels at each end for
// the 16-pixel scroll buttons; the current tab overlaps its neighbours more than they overlap.
const TabsCtrlStyle& TabsCtrlStyle::StyleDefault() {
  static const TabsCtrlStyle style = [] {
    using Align = ui::PosAxis::Align;
    TabsCtrlStyle s;
    s.hide_outside_tab = true;
    s.dir = LayoutDirection::kTop;
    s.opposite_heading = false;
    s.different_width = false;
    s.tab_sel_margin = QRect(QPoint(-12, 0), QPoint(-12, 0));
    s.tab_margin = QRect(QPoint(-8, 0), QPoint(-8, 0));
    s.tabs_margin = QRect(QPoint(36, 0), QPoint(36, 0));
    s.view_margin = QRect(QPoint(0, 0), QPoint(0, 0));
    s.tabs_height = 30;
    s.tab_max_size = 300;
    s.tab_min_size = 100;
    s.tabs_bg = ui::Look(FaceColor());
    s.view_bg = ui::Look(FaceColor());
    s.normal = ButtonStyle::StyleNormal();
    // The standard button's plain panel for the other tabs; the current one stands out white.
    s.selected = ButtonStyle::StyleNormal();
    s.selected.look.fill(ui::Look(QColor(Qt::white)));
    s.prev = ButtonStyle::StyleNormal();
    s.next = ButtonStyle::StyleNormal();
    s.prev_pos = {{Align::kLeft, 0, 16}, {Align::kLeft, 0, 30}};
    s.next_pos = {{Align::kRight, 0, 16}, {Align::kLeft, 0, 30}};
    return s;
  }();
  return style;
}

}  // namespace skin
