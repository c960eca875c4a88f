#pragma once

#include "ctrls/button.h"
#include "ctrls/nc_frame.h"
#include "ctrls/pic_buttons.h"

#include <QChildEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

#include <array>
#include <functional>

namespace ctrls {

// A widget class T with the skinned frame: background picture over the whole window, logo,
// title, resize zones and caption drag, and the soft edge as the window's alpha. UI thread.
template <class T>
class NcCtrl : public NcCtrlBase, public T {
 public:
  template <class... Args>
  explicit NcCtrl(Args&&... args) : T(std::forward<Args>(args)...), frame_(*this, *this) {
    this->setMouseTracking(true);
    frame_.ApplyWindowFlags();
  }

  void SetStyle(const Style* style) override {
    style_ = style;
    frame_.ApplyWindowFlags();
    frame_.Layout();
    this->update();
  }
  void PaintFrame(QPainter& painter, const QRect&) override { frame_.Paint(painter, title_); }
  [[nodiscard]] bool IsSizeable() const override {
    if (!this->isWindow()) return true;
    return !this->isMaximized() && sizeable_;
  }
  [[nodiscard]] int ResizeBorderHitTest(int x, int y) const {
    return style_ == nullptr ? kZoneNone : ctrls::ResizeBorderHitTest(*style_, this->size(), x, y);
  }

  void SetTitle(const QString& title) {
    if (title_ != title) {
      title_ = title;
      this->update();
    }
  }
  [[nodiscard]] const QString& title() const { return title_; }
  void SetSizeable(bool sizeable) { sizeable_ = sizeable; }

  // Starts the system's move from a press in the caption band.
  void HitMove(QPoint global, Qt::KeyboardModifiers = {}) { frame_.StartMove(global); }
  // The frame's close step: the cached shape goes, then the window closes.
  void ResetShape() {
    frame_.Forget();
    this->close();
  }
  [[nodiscard]] NcFrame& frame() { return frame_; }

 protected:
  void paintEvent(QPaintEvent* event) override {
    {
      QPainter painter(this);
      PaintFrame(painter, this->rect());
    }
    T::paintEvent(event);
  }
  void resizeEvent(QResizeEvent* event) override {
    T::resizeEvent(event);
    frame_.Layout();
  }
  void showEvent(QShowEvent* event) override {
    T::showEvent(event);
    frame_.Layout();
  }
  void changeEvent(QEvent* event) override {
    T::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) this->update();
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (!frame_.Press(*event)) T::mousePressEvent(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!frame_.Move(*event)) T::mouseMoveEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!frame_.Release(*event)) T::mouseReleaseEvent(event);
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    T::mouseDoubleClickEvent(event);
    if (this->isWindow() && frame_.IsCaption(event->position().toPoint())) {
      ToggleMaximize();
    }
  }

 public:
  virtual void ToggleMaximize() {
    if (this->isMaximized()) {
      this->showNormal();
    } else {
      this->showMaximized();
    }
  }

 private:
  NcFrame frame_;
  QString title_;
  bool sizeable_ = true;
};

// A framed top-level window with four caption buttons of class B (minimise, maximise, restore,
// close), kept above every later child.
template <class B>
class NcWindowT : public NcCtrl<QWidget> {
 public:
  explicit NcWindowT(QWidget* parent = nullptr) : NcCtrl<QWidget>(parent, Qt::Window) {
    for (B* box : boxes()) {
      box->setParent(this);
      box->setFocusPolicy(Qt::NoFocus);
      box->resize(24, 20);
    }
    min_box.WhenAction = [this] {
      QToolTip::hideText();
      if (windowFlags().testFlag(Qt::Tool)) {
        hide();  // a tool window has no task-bar button to come back from
      } else {
        showMinimized();
      }
    };
    max_box.WhenAction = [this] { ToggleMaximize(); };
    restore_box.WhenAction = [this] { ToggleMaximize(); };
    close_box.WhenAction = [this] {
      if (WhenClose) {
        WhenClose();
      } else {
        close();
      }
    };
    UpdateBoxes();
  }

  void ToggleMaximize() override {
    if (isMaximized()) {
      showNormal();
    } else {
      showMaximized();
    }
    SyncMaximized();
  }

  void SetStyle(const Style* style) override {
    NcCtrl<QWidget>::SetStyle(style);
    UpdateBoxes();
  }

  // Opens the window as a pop-up: shown without taking the focus.
  void PopUp() {
    setAttribute(Qt::WA_ShowWithoutActivating);
    show();
  }

  // Where a caller places the boxes (the skin's appliers do it by their skin keys).
  [[nodiscard]] std::array<B*, 4> boxes() { return {&min_box, &max_box, &restore_box, &close_box}; }

  B min_box, max_box, restore_box, close_box;
  bool keep_buttons_on_top = true;
  bool place_boxes = true;  // false: the owner (the skin) places the boxes
  std::function<void()> WhenClose;  // the close box and the system's close; empty: close()

 protected:
  void changeEvent(QEvent* event) override {
    NcCtrl<QWidget>::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) SyncMaximized();
  }
  void childEvent(QChildEvent* event) override {
    NcCtrl<QWidget>::childEvent(event);
    if (event->type() == QEvent::ChildAdded && keep_buttons_on_top && event->child()->isWidgetType()) {
      for (B* box : boxes()) {
        if (event->child() == box) return;
      }
      for (B* box : boxes()) box->raise();
    }
  }
  void resizeEvent(QResizeEvent* event) override {
    NcCtrl<QWidget>::resizeEvent(event);
    if (!place_boxes) return;
    // Right to left along the top of the caption band, as the stock skins place them.
    const Style* s = nc_style();
    int right = width() - (s != nullptr ? s->borders.right() : 0) - 2;
    const int top = s != nullptr ? s->borders.top() : 0;
    for (B* box : {&close_box, &restore_box, &max_box, &min_box}) {
      if (box->isHidden()) continue;
      right -= box->width();
      box->move(right, top);
    }
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (isMaximized()) {
      event->accept();  // a maximised frame neither moves nor resizes
      return;
    }
    NcCtrl<QWidget>::mousePressEvent(event);
  }

 private:
  // A maximised frame fills the work area exactly (a frameless window is not always fitted by
  // the window manager, and not at all without one).
  void SyncMaximized() {
    const bool maximized = isMaximized();
    if (maximized && !maximized_applied_) {
      maximized_applied_ = true;
      if (QScreen* s = screen(); s != nullptr && geometry() != s->availableGeometry()) {
        setGeometry(s->availableGeometry());
      }
    } else if (!maximized) {
      maximized_applied_ = false;
    }
    UpdateBoxes();
    QResizeEvent relayout(size(), size());
    resizeEvent(&relayout);
  }

  // The boxes belong to the skinned frame; the system's frame has its own.
  void UpdateBoxes() {
    const bool skinned = frame().Skinned();
    const bool maximized = isMaximized();
    min_box.setVisible(skinned);
    close_box.setVisible(skinned);
    max_box.setVisible(skinned && !maximized);
    restore_box.setVisible(skinned && maximized);
  }

  bool maximized_applied_ = false;
};

// A panel of a framed window: the mouse on it drags and sizes the window as on the frame
// itself (the point moved into the window's coordinates). Elsewhere it is a plain panel.
template <class P = QWidget>
class FramePanel : public P {
 public:
  using P::P;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (!Forward(e, &NcFrame::Press)) P::mousePressEvent(e);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!Forward(e, &NcFrame::Move)) P::mouseMoveEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!Forward(e, &NcFrame::Release)) P::mouseReleaseEvent(e);
  }

 private:
  bool Forward(QMouseEvent* e, bool (NcFrame::*handle)(QMouseEvent&)) {
    auto* framed = dynamic_cast<NcCtrl<QWidget>*>(this->window());
    if (framed == nullptr || framed == static_cast<QWidget*>(this)) return false;
    QMouseEvent moved(e->type(), this->mapTo(framed, e->position()), e->globalPosition(),
                      e->button(), e->buttons(), e->modifiers());
    return (framed->frame().*handle)(moved);
  }
};

using NcWindow = NcWindowT<Button>;
using AnimateNcWindow = NcWindowT<AnimatePicButton>;

}  // namespace ctrls
