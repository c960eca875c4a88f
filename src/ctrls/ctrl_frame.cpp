/*
 * Surrounds a widget with a list of frames that take their room from its contents margins. The
 * first frame attached creates a host object as a child of the widget; the host filters the
 * widget's events, lays the frames out on resize and paints them before the widget's own painting.
 * Layout and painting both run from the outermost frame inwards, each frame shrinking the
 * rectangle for the next. Host and frame point at each other without owning, so either may be
 * destroyed first.
 */
#include "ctrls/ctrl_frame.h"

#include "ctrls/look_painter.h"
#include "ctrls/skin_binder.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <vector>

namespace ctrls {

// The widget's frames, kept by a child object that watches its paint events.
class FrameHost : public QObject {
 public:
  explicit FrameHost(QWidget& widget) : QObject(&widget), widget_(widget) {
    setObjectName(QStringLiteral("ctrls_frame_host"));
    widget.installEventFilter(this);
  }

  static FrameHost* Of(const QWidget& widget) {
    // The lookup depends on the object name given in the constructor, so the two strings must stay
    // the same.
    return widget.findChild<FrameHost*>(QStringLiteral("ctrls_frame_host"),
                                        Qt::FindDirectChildrenOnly);
  }
  static FrameHost& For(QWidget& widget) {
    FrameHost* host = Of(widget);
    return host != nullptr ? *host : *new FrameHost(widget);  // the widget owns it
  }

  void Set(int index, CtrlFrame& frame) {
    if (index >= 0 && index < static_cast<int>(frames_.size()) && frames_[index] == &frame) {
      Relayout();  // already there: the others keep their places
      return;
    }
    // A frame may appear only once in the list, so it is taken out of its old place first. That
    // can shorten the list, hence the second range check: in [A, B], setting A at index 1 leaves
    // [B], and A is then appended.
    Remove(frame);
    if (index >= 0 && index < static_cast<int>(frames_.size())) {
      Detach(*frames_[index]);
      frames_[index] = &frame;
    } else {
      frames_.push_back(&frame);
    }
    frame.attached_ = &widget_;
    frame.FrameAdd(widget_);
    Relayout();
  }

  void Remove(CtrlFrame& frame) {
    auto it = std::find(frames_.begin(), frames_.end(), &frame);
    if (it != frames_.end()) {
      // The frame leaves the list before the new layout, which matters when its destructor calls
      // this: its overridden methods can no longer be called by then.
      frames_.erase(it);
      Detach(frame);
      Relayout();
    }
  }

  [[nodiscard]] int Count() const { return static_cast<int>(frames_.size()); }

  // Lays the frames out in the widget's rectangle, as on every resize, so that a frame that
  // carries a control can place it; what they leave is the widget's contents.
  void Relayout() {
    QRect r = widget_.rect();
    const QRect whole = r;
    for (CtrlFrame* frame : frames_) {
      frame->FrameLayout(r);
    }
    // QRect's right and bottom are the last pixels inside, so plain differences give widths: a 100
    // wide widget runs from 0 to 99, and a frame 2 wide leaves 2 to 97, giving margins of 2 and 2.
    widget_.setContentsMargins(r.left() - whole.left(), r.top() - whole.top(),
                               whole.right() - r.right(), whole.bottom() - r.bottom());
    widget_.update();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &widget_ && event->type() == QEvent::Resize && !frames_.empty()) {
      Relayout();
    }
    if (watched == &widget_ && event->type() == QEvent::Paint && !frames_.empty()) {
      QPainter painter(&widget_);
      QRect r = widget_.rect();
      for (CtrlFrame* frame : frames_) {
        // The frame paints in the rectangle it was given, its own room included, and only then
        // deflates it for the next one.
        frame->FramePaint(painter, r);
        frame->FrameLayout(r);
      }
    }
    // Returning false lets the widget handle the event too, so its own painting follows on top of
    // the frames.
    return false;
  }

 private:
  static void Detach(CtrlFrame& frame) {
    frame.FrameRemove();
    frame.attached_ = nullptr;
  }

  QWidget& widget_;
  std::vector<CtrlFrame*> frames_;
};

CtrlFrame::~CtrlFrame() {
  NotifyPartDestroyed(this);
  // The pointer is null when the widget was destroyed first or the frame was never attached, and
  // then there is nothing to undo.
  if (QWidget* widget = attached_.data()) {
    if (FrameHost* host = FrameHost::Of(*widget)) {
      host->Remove(*this);
    }
  }
}

void CtrlFrame::FrameLayout(QRect& r) { r = r.marginsRemoved(Margins()); }

void CtrlFrame::FrameAddSize(QSize& size) {
  const QMargins m = Margins();
  size += QSize(m.left() + m.right(), m.top() + m.bottom());
}

void CtrlFrame::FrameAdd(QWidget&) {}
void CtrlFrame::FrameRemove() {}

void SetFrame(QWidget& widget, int index, CtrlFrame& frame) {
  FrameHost::For(widget).Set(index, frame);
}
void AddFrame(QWidget& widget, CtrlFrame& frame) { FrameHost::For(widget).Set(-1, frame); }
void RemoveFrame(QWidget& widget, CtrlFrame& frame) {
  if (FrameHost* host = FrameHost::Of(widget)) {
    host->Remove(frame);
  }
}
int FrameCount(const QWidget& widget) {
  const FrameHost* host = FrameHost::Of(widget);
  return host != nullptr ? host->Count() : 0;
}

void RefreshFrames(QWidget& widget) {
  const QMargins m = widget.contentsMargins();
  const QRect r = widget.rect();
  widget.update(QRegion(r).subtracted(QRegion(r.marginsRemoved(m))));
}

namespace {

QMargins FromRect(const QRect& m) { return {m.left(), m.top(), m.right(), m.bottom()}; }

}  // namespace

// Only the appearance is copied; the frame stays attached to its own widget, if any, and the
// caller must relayout if the margins changed.
AFrame& AFrame::operator=(const AFrame& other) {
  look = other.look;
  margins = other.margins;
  edge_paint = other.edge_paint;
  return *this;
}

QMargins AFrame::Margins() const {
  if (margins.left() >= 0) {
    return FromRect(margins);
  }
  return LookMargins(look);
}

void AFrame::FramePaint(QPainter& painter, const QRect& r) {
  if (look.IsNull()) {
    return;
  }
  if (edge_paint) {
    PaintLookEdge(painter, r, look);
  } else {
    PaintLook(painter, r, look);
  }
}

ActiveFrame::ActiveFrame(const skin::ActiveFrame& skin) : look(skin.look) {
  // The skin store leaves the margin at zero when the skin gives none.
  if (skin.margin != QRect(QPoint(0, 0), QPoint(0, 0))) {
    // Otherwise the default of -1 stays, which makes Margins() take the widths from the look.
    margins = skin.margin;
  }
}

QMargins ActiveFrame::Margins() const {
  if (margins.left() >= 0) {
    return FromRect(margins);
  }
  // The normal look sets the widths for all four states, so the contents do not move when the
  // state changes. A null look is not cached, so one assigned later is still measured.
  if (!computed_) {
    if (look[0].IsNull()) {
      return {};
    }
    cached_ = LookMargins(look[0]);
    computed_ = true;
  }
  return cached_;
}

void ActiveFrame::FrameAdd(QWidget& control) { control_ = &control; }
void ActiveFrame::FrameRemove() { control_ = nullptr; }

int ActiveFrame::LookIndex() const {
  const QWidget* control = control_.data();
  if (control == nullptr) {
    return 0;
  }
  if (!control->isEnabled()) {
    return 3;
  }
  const QWidget* focus = QApplication::focusWidget();
  if (focus != nullptr && (focus == control || control->isAncestorOf(focus))) {
    return 2;
  }
  if (control->underMouse()) {
    return 1;  // underMouse is also true while the mouse is over a child
  }
  return 0;
}

void ActiveFrame::FramePaint(QPainter& painter, const QRect& r) {
  PaintLook(painter, r, look[LookIndex()]);
}

}  // namespace ctrls
