/*
 * Runs a pop-up whose open_ flag decides which closing path counts. PopUp places and shows the
 * window and sets the flag; a deactivation, a closing key or a mouse release then calls OnDismiss
 * and CloseOnce. A close that Qt starts itself arrives in closeEvent with the flag still set and
 * is treated as a dismissal there. OnClose runs from closeEvent, whichever path led to it.
 */
#include "chat/sensitive_popup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>

namespace jwtalk {
namespace {

constexpr int kFrame = 1;
constexpr int kSlideMs = 120;

}  // namespace

SensitivePopUp::SensitivePopUp() : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint) {
  // The click that closes the pop-up must not reach what lies under it.
  setAttribute(Qt::WA_NoMouseReplay);
  setAttribute(Qt::WA_DeleteOnClose);
  setContentsMargins(kFrame, kFrame, kFrame, kFrame);
  setFocusPolicy(Qt::StrongFocus);
}

void SensitivePopUp::PopUp(QWidget* owner, int x, int top, int bottom, int width, bool upward) {
  if (open_) {
    open_ = false;
    close();
  }
  const int h = bottom - top + 2 * kFrame;
  QRect r(x, top, width, h);
  const QScreen* screen = QGuiApplication::screenAt(r.center());
  if (screen == nullptr && owner != nullptr) {
    screen = owner->screen();
  }
  if (screen == nullptr) {
    screen = QGuiApplication::primaryScreen();
  }
  // With top 1000 and bottom 1020 the height is 22. If the work area ends at 1010, the pop-up
  // moves to 1000 - 22 = 978, and its last row is 999, just above the anchor.
  if (screen != nullptr && r.bottom() > screen->availableGeometry().bottom()) {
    r.moveTop(top - h);
    upward = true;
  }
  if (owner != nullptr && owner->window() != nullptr) {
    // The flags are passed along because setParent without them would turn the window into a child
    // widget inside the owner's window.
    setParent(owner->window(), windowFlags());
  }
  setGeometry(r);
  if (QApplication::isEffectEnabled(Qt::UI_AnimateCombo)) {
    // Slides open from a one-pixel strip at the edge it grows away from.
    const QRect strip = upward ? QRect(r.left(), r.bottom(), r.width(), 1)
                               : QRect(r.left(), r.top(), r.width(), 1);
    auto* slide = new QPropertyAnimation(this, "geometry", this);
    slide->setDuration(kSlideMs);
    slide->setStartValue(strip);
    slide->setEndValue(r);
    setGeometry(strip);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
  }
  show();
  setFocus();
  open_ = true;
}

bool SensitivePopUp::CloseOnce() {
  if (!open_) {
    return false;
  }
  // Cleared before close(), so that closeEvent does not call OnDismiss; a pick can therefore close
  // through here without counting as a dismissal.
  open_ = false;
  close();
  return true;
}

bool SensitivePopUp::event(QEvent* event) {
  if (event->type() == QEvent::WindowDeactivate && open_) {
    OnDismiss();
    CloseOnce();
    return true;
  }
  return QWidget::event(event);
}

void SensitivePopUp::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (open_ && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
                key == Qt::Key_Alt)) {
    OnDismiss();
    CloseOnce();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void SensitivePopUp::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  if (open_) {
    OnDismiss();
    CloseOnce();
  }
}

void SensitivePopUp::closeEvent(QCloseEvent* event) {
  // Qt closes a pop-up by itself on a click outside it: that is a dismissal, never a pick.
  if (open_) {
    // Cleared before OnDismiss, so that a CloseOnce called from there returns false and does not
    // close again.
    open_ = false;
    OnDismiss();
  }
  OnClose();
  QWidget::closeEvent(event);
}

void SensitivePopUp::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setPen(Qt::black);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace jwtalk
