/*
 * Paints popup menus from the shared default menu-bar style and passes whatever has no look there
 * to the base style. The panel primitive lays down frame and body first, and the items are then
 * drawn over them as controls. The panel width metric ties the two together, since both the body
 * painting and the menu's own layout use it. Looks are read afresh on each call, so a changed
 * style shows at the next repaint.
 */
#include "skin/bind/menu_style.h"

#include "ctrls/frame_menu.h"
#include "ctrls/look_painter.h"
#include "skin/framework_styles.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace skin {
namespace {

const MenuBarStyle& Menu() { return MenuBarStyle::StyleDefault(); }

bool IsSet(const ui::Look& look) { return !look.IsNull(); }

// A separator as two one-pixel lines, dark above light, across the item's width.
void PaintSeparator(QPainter& painter, const QRect& r, const SeparatorCtrlStyle& separator) {
  // For a height of 7 starting at 0, the centre is 3, so the lines fill rows 3 and 4.
  const int y = r.center().y();
  ctrls::PaintLook(painter, QRect(r.left(), y, r.width(), 1), separator.l1);
  ctrls::PaintLook(painter, QRect(r.left(), y + 1, r.width(), 1), separator.l2);
}

}  // namespace

void MenuProxyStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const {
  // The cast gives null for a null widget, so painting without a widget goes on to the looks
  // below.
  const auto* framed = dynamic_cast<const ctrls::FrameMenu*>(widget);
  if ((element == PE_PanelMenu || element == PE_FrameMenu) && framed != nullptr &&
      framed->PaintsOwnFrame()) {
    return;  // the frame picture is the menu's background
  }
  if (element == PE_PanelMenu && IsSet(Menu().popupframe)) {
    // Inside the control frames a skin put around the menu, which painted themselves.
    const QRect panel =
        widget != nullptr ? option->rect.marginsRemoved(widget->contentsMargins()) : option->rect;
    ctrls::PaintLook(*painter, panel, Menu().popupframe);
    // The body starts where this edge ends: with an edge of 3, a panel 100 wide gets a body 94
    // wide.
    const int edge = pixelMetric(PM_MenuPanelWidth, option, widget);
    ctrls::PaintLook(*painter, panel.adjusted(edge, edge, -edge, -edge), Menu().popupbody);
    return;
  }
  if (element == PE_FrameMenu && IsSet(Menu().popupframe)) {
    return;  // the panel above painted the frame
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void MenuProxyStyle::drawControl(ControlElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const {
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  // Without an item look even separators go to the base style, whether or not their own looks are
  // set.
  if (element != CE_MenuItem || item == nullptr || !IsSet(Menu().item)) {
    QProxyStyle::drawControl(element, option, painter, widget);
    return;
  }
  if (item->menuItemType == QStyleOptionMenuItem::Separator) {
    const QRect line = item->rect.adjusted(Menu().leftgap, 0, -2, 0);
    if (IsSet(Menu().separator.l1) || IsSet(Menu().separator.l2)) {
      PaintSeparator(*painter, line, Menu().separator);
      return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
    return;
  }
  // The highlight is the skin's item look; the text over it takes the item text colour. The
  // platform style then draws text, check marks, icons and arrows on a clear ground.
  QStyleOptionMenuItem plain = *item;
  // A selected but disabled item gets neither the look nor the text colour.
  const bool highlighted = (item->state & State_Selected) && (item->state & State_Enabled);
  if (highlighted) {
    ctrls::PaintLook(*painter, item->rect, Menu().item);
    if (Menu().itemtext.isValid()) {
      plain.palette.setColor(QPalette::HighlightedText, Menu().itemtext);
      plain.palette.setColor(QPalette::ButtonText, Menu().itemtext);
      plain.palette.setColor(QPalette::Text, Menu().itemtext);
      plain.palette.setColor(QPalette::WindowText, Menu().itemtext);
    }
    // Keeps a base style that fills the selection with this role from covering the look just
    // painted.
    plain.palette.setColor(QPalette::Highlight, Qt::transparent);
  }
  plain.palette.setBrush(QPalette::Window, Qt::transparent);
  plain.palette.setBrush(QPalette::Button, Qt::transparent);
  QProxyStyle::drawControl(element, &plain, painter, widget);
}

int MenuProxyStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                const QWidget* widget) const {
  if (metric == PM_MenuPanelWidth && IsSet(Menu().popupframe)) {
    const QMargins margins = ctrls::LookMargins(Menu().popupframe);
    // One width serves all four sides, so the smaller margin wins: left 4 and top 3 give 3, and
    // zero margins give 1.
    return std::max(1, std::min(margins.left(), margins.top()));
  }
  return QProxyStyle::pixelMetric(metric, option, widget);
}

void InstallMenuStyle() {
  // A repeated call would otherwise wrap the proxy in another proxy.
  if (dynamic_cast<MenuProxyStyle*>(QApplication::style()) != nullptr) return;
  // Given a name, the proxy creates its own base style; QApplication takes ownership of the proxy.
  QApplication::setStyle(new MenuProxyStyle(QApplication::style()->name()));
}

}  // namespace skin
