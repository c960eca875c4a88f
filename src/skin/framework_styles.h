#pragma once

#include "ui/look.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>

namespace skin {

// The style records of the framework's controls as the skin describes them; member names are
// the skin's keys without their leading dot. Qt's widgets do not read these records: the
// appliers translate them. Rectangles keep the skin's four numbers as coordinates
// (QRect::setCoords: left, top, right, bottom). Value types; UI thread.

// The standard font: the application font once a QGuiApplication exists, else Qt's default.
[[nodiscard]] QFont StandardFont();

struct SeparatorCtrlStyle {
  ui::Look l1, l2;
  [[nodiscard]] static const SeparatorCtrlStyle& StyleDefault();
};

struct ButtonStyle {
  std::array<ui::Look, 4> look;
  std::array<QColor, 4> monocolor;
  std::array<QColor, 4> textcolor;
  QPoint pressoffset{0, 0};
  int focusmargin = 0;
  int overpaint = 0;
  QFont font;
  ui::SpotImage ok, cancel, exit;
  bool transparent = false;
  int align = 0;
  int valign = 0;
  // The framework's standard styles. The normal one has no looks: the button paints a plain
  // panel in the palette's colours. The edge styles are flat faces with a line on the side
  // towards the field they end (right edge: line on the left); the scroll style is a framed
  // face. All four give mono images the text's ink and carry the OK, cancel and exit pictures.
  [[nodiscard]] static const ButtonStyle& StyleNormal();
  [[nodiscard]] static const ButtonStyle& StyleEdge();
  [[nodiscard]] static const ButtonStyle& StyleLeftEdge();
  [[nodiscard]] static const ButtonStyle& StyleScroll();
};

struct ToolButtonStyle {
  std::array<ui::Look, 6> look;
  QFont font;
  std::array<QColor, 6> textcolor;
  std::array<bool, 6> light{};
  std::array<int, 6> contrast{};
  std::array<QPoint, 6> offset;
  [[nodiscard]] static const ToolButtonStyle& StyleDefault();
};

struct EditFieldStyle {
  QColor paper, disabled, focus, invalid, text, textdisabled, selected, selectedtext;
  std::array<ui::Look, 4> edge;
  bool activeedge = false;
  [[nodiscard]] static const EditFieldStyle& StyleDefault();
};

struct MultiButtonStyle {
  std::array<ui::Look, 4> edge;
  bool activeedge = false;
  std::array<ui::Look, 4> look, left, lmiddle, right, rmiddle, simple;
  int border = 0;
  std::array<ui::Look, 4> trivial;
  int trivialborder = 0;
  std::array<QColor, 4> monocolor;
  QColor text, paper;
  QPoint pressoffset{0, 0};
  ui::Look sep1, sep2;
  int sepm = 0;
  int stdwidth = 0;
  bool trivialsep = false;
  bool usetrivial = false;
  QRect margin{QPoint(0, 0), QPoint(0, 0)};
  int overpaint = 0;
  int loff = 0;
  int roff = 0;
  [[nodiscard]] static const MultiButtonStyle& StyleDefault();
};

struct SwitchStyle {
  std::array<ui::SpotImage, 4> unpressed, pressed;
  QColor bg;
  int linecy = 0;
  [[nodiscard]] static const SwitchStyle& StyleDefault();
};

struct SplitterFrameStyle {
  std::array<ui::Look, 4> look;
  [[nodiscard]] static const SplitterFrameStyle& StyleDefault();
};

struct MenuBarStyle {
  ui::Look item;
  std::array<ui::Look, 3> topitem;
  ui::Look topbar;
  QColor itemtext;
  std::array<QColor, 3> topitemtext;
  SeparatorCtrlStyle breaksep;
  ui::Look look, arealook, popupframe, popupbody, popupiconbar;
  SeparatorCtrlStyle separator;
  QSize maxiconsize{0, 0};
  int leftgap = 0;
  int textgap = 0;
  int lsepm = 0;
  int rsepm = 0;
  QPoint pullshift{0, 0};
  [[nodiscard]] static const MenuBarStyle& StyleDefault();
  // The same standard record for writing: the skin's "Menu" item is read into it after every
  // application of the framework colours, and every popup menu paints with it.
  [[nodiscard]] static MenuBarStyle& StyleDefaultWrite();
};

struct ToolBarStyle {
  ToolButtonStyle buttonstyle;
  QSize buttonminsize{0, 0};
  QSize maxiconsize{0, 0};
  int buttonkind = 0;
  ui::Look look, arealook;
  SeparatorCtrlStyle breaksep, separator;
  [[nodiscard]] static const ToolBarStyle& StyleDefault();
};

struct ScrollBarStyle {
  int barsize = 0;
  int arrowsize = 0;
  int thumbmin = 0;
  int overthumb = 0;
  bool through = false;
  std::array<ui::Look, 4> vupper, vthumb, vlower, hupper, hthumb, hlower;
  ButtonStyle up, down, left, right, up2, down2, left2, right2;
  bool isup2 = false;
  bool isdown2 = false;
  bool isleft2 = false;
  bool isright2 = false;
  [[nodiscard]] static const ScrollBarStyle& StyleDefault();
};

}  // namespace skin
