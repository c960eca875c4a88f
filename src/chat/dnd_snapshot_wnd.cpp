/*
 * Shows a scaled picture in a small top-most window that appears without taking the focus, and
 * hands mouse moves and releases to WhenMouse. SetSnapshot scales to the window's size at the time
 * of the call; a later resize changes the picture's box but does not scale the picture again.
 */
#include "chat/dnd_snapshot_wnd.h"

#include "ctrls/skin_binder.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>

#include <algorithm>

namespace jwtalk {

DndSnapshotWnd::DndSnapshotWnd() : picture_(this), icon_(this) {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_ShowWithoutActivating);
  ctrls::BindWindowSkin(*this, "dndsnapshotwnd");
  // A picture, not a window to handle: no caption of the system's either.
  setWindowFlag(Qt::FramelessWindowHint, true);
  for (QWidget* box : boxes()) {
    box->hide();
  }
  picture_.setScaledContents(false);
  icon_.setGeometry(11, 8, 16, 16);
  resize(kWidth, kHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Comes after resize, since rect() must already have the final size for the window to be
    // centred.
    move(screen->availableGeometry().center() - rect().center());
  }
}

void DndSnapshotWnd::SetSnapshot(const QImage& picture) {
  // One row less than the window, to match the box that resizeEvent places at y = 1.
  const QSize view(width(), height() - 1);
  snapshot_ = picture.isNull() || view.isEmpty()
                  ? QImage()
                  : picture.scaled(view, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // A null picture gives an empty pixmap, which clears the one shown before.
  picture_.setPixmap(QPixmap::fromImage(snapshot_));
  picture_.update();
}

void DndSnapshotWnd::resizeEvent(QResizeEvent* event) {
  ctrls::NcWindow::resizeEvent(event);
  picture_.setGeometry(0, 1, width(), std::max(0, height() - 1));
  icon_.raise();
}

void DndSnapshotWnd::showEvent(QShowEvent* event) {
  // Lets a fifth of what lies below show through.
  setWindowOpacity(kOpacity);
  ctrls::NcWindow::showEvent(event);
}

void DndSnapshotWnd::mouseMoveEvent(QMouseEvent* event) {
  if (WhenMouse) {
    WhenMouse(*event);
  }
}

void DndSnapshotWnd::mouseReleaseEvent(QMouseEvent* event) {
  if (WhenMouse) {
    WhenMouse(*event);
  }
}

}  // namespace jwtalk
