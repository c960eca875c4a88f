/*
 * Finds a widget's screen, falling back to the primary one, and returns its available geometry or
 * a null rectangle.
 */
#include "feed/work_area.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace jwtalk {

QRect WorkAreaOf(const QWidget& widget) {
  QScreen* screen = widget.screen();
  if (screen == nullptr) {
    screen = QGuiApplication::primaryScreen();
  }
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

}  // namespace jwtalk
