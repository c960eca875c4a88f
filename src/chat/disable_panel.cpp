/*
 * Covers its parent with a half-transparent veil and paints a centred message on it. An event
 * filter on the parent keeps the panel at the parent's size, and the message position is worked
 * out at each paint, so a resize leaves no stale layout behind.
 */
#include "chat/disable_panel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace jwtalk {
namespace {

const QColor kVeil(120, 120, 120, 128);
const QColor kHalo(120, 120, 120);
const QColor kInk(128, 128, 128);

}  // namespace

DisablePanel::DisablePanel(QWidget* parent) : QWidget(parent) {
  // The parent is read at once, so it must not be null.
  setGeometry(parent->rect());
  parent->installEventFilter(this);
}

void DisablePanel::SetMessage(const QString& message) {
  message_ = message;
  update();
}

QFont DisablePanel::MessageFont() const {
  QFont font = this->font();
  font.setPixelSize(kFontHeight);
  return font;
}

QPoint DisablePanel::MessageOrigin() const {
  const QFontMetrics metrics(MessageFont());
  // A text 100 wide in a panel 400 wide starts at x = 150; one wider than the panel starts at a
  // negative x and is cut at both sides.
  return {(width() - metrics.horizontalAdvance(message_)) / 2,
          (height() - metrics.height()) / 2};
}

void DisablePanel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  // The conversation shows through at half strength.
  painter.fillRect(rect(), kVeil);
  painter.setFont(MessageFont());
  const QPoint at = MessageOrigin();
  const QFontMetrics metrics(painter.font());
  const auto draw = [&](int x, int y, const QColor& color) {
    painter.setPen(color);
    painter.drawText(QRect(x, y, metrics.horizontalAdvance(message_) + 1, metrics.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, message_);
  };
  // The halo is the same text drawn four times, one pixel off in each direction; the ink has to
  // come last to lie on top.
  for (const QPoint& step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
    draw(at.x() + step.x(), at.y() + step.y(), kHalo);
  }
  draw(at.x(), at.y(), kInk);
}

bool DisablePanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
  }
  // The event is only observed, so the parent still handles its own resize.
  return QWidget::eventFilter(watched, event);
}

}  // namespace jwtalk
