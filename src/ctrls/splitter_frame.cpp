/*
 * Gives QSplitter bars that paint from the owner's style record. A bar reads style_ through its
 * owner at paint time, so SetStyle only has to repaint, and bars created later by createHandle
 * pick up the same record.
 */
#include "ctrls/splitter_frame.h"

#include "ctrls/look_painter.h"

#include <QMouseEvent>
#include <QPainter>

namespace ctrls {

class SplitterFrame::Bar final : public QSplitterHandle {
 public:
  Bar(Qt::Orientation orientation, SplitterFrame& owner)
      : QSplitterHandle(orientation, &owner), owner_(owner) {
    // Hover makes Qt repaint on enter and leave, which the underMouse() test in paintEvent relies
    // on.
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    // Disabled wins over dragged, and dragged over hovered, as the cursor is normally over the bar
    // during a drag.
    const int state = !isEnabled() ? 3 : dragging_ ? 2 : underMouse() ? 1 : 0;
    const ui::Look& look = owner_.style_->look[static_cast<size_t>(state)];
    if (look.IsNull()) {
      QSplitterHandle::paintEvent(event);
      return;
    }
    QPainter painter(this);
    PaintLook(painter, rect(), look);
  }
  void mousePressEvent(QMouseEvent* event) override {
    dragging_ = event->button() == Qt::LeftButton;
    update();
    // QSplitterHandle does the actual resizing, so its handler must still run.
    QSplitterHandle::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    dragging_ = false;
    update();
    QSplitterHandle::mouseReleaseEvent(event);
  }

 private:
  SplitterFrame& owner_;
  bool dragging_ = false;
};

SplitterFrame::SplitterFrame(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent), style_(&Style::StyleDefault()) {}

void SplitterFrame::SetStyle(const Style* style) {
  style_ = style != nullptr ? style : &Style::StyleDefault();
  for (int i = 0; i < count(); ++i) handle(i)->update();
}

QSplitterHandle* SplitterFrame::createHandle() { return new Bar(orientation(), *this); }

}  // namespace ctrls
