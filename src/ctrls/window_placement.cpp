/*
 * Prepares a top-level window before it is shown: PlaceOverOwner first passes on the owner's
 * top-most state through KeepAboveOwner, then picks a centre and clamps the frame into the
 * screen's work area.
 */
#include "ctrls/window_placement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace ctrls {

void KeepAboveOwner(QWidget& window, const QWidget* owner) {
  const QWidget* over = owner != nullptr ? owner->window() : QApplication::activeWindow();
  if (over == nullptr || over == &window) {
    return;
  }
  // A top-most setting made on the shown window lives in its handle's flags.
  const QWindow* handle = over->windowHandle();
  const Qt::WindowFlags flags = handle != nullptr ? handle->flags() : over->windowFlags();
  if (flags.testFlag(Qt::WindowStaysOnTopHint)) {
    window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  }
}

void PlaceOverOwner(QWidget& window, const QWidget* owner) {
  const QWidget* over = owner != nullptr ? owner->window() : nullptr;
  if (over != nullptr) {
    KeepAboveOwner(window, over);
    if (!over->isVisible() || over->isMinimized()) {
      // A hidden or minimised owner has already passed on its top-most state; only the position
      // falls back to the primary screen.
      over = nullptr;
    }
  }
  const QScreen* screen = over != nullptr ? over->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    return;
  }
  const QRect area = screen->availableGeometry();
  QRect place(QPoint(), window.size());
  place.moveCenter(over != nullptr ? over->frameGeometry().center() : area.center());
  // QRect::right is the last pixel inside, hence the + 1: an area of 0..1919 and a width of 400
  // allow 0..1520. For a window wider than the area, max keeps the bounds in the order std::clamp
  // requires, and the left edge wins.
  place.moveLeft(std::clamp(place.left(), area.left(),
                            std::max(area.left(), area.right() + 1 - place.width())));
  place.moveTop(std::clamp(place.top(), area.top(),
                           std::max(area.top(), area.bottom() + 1 - place.height())));
  window.move(place.topLeft());
}

}  // namespace ctrls
