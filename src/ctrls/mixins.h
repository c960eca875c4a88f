#pragma once

#include "ctrls/ctrl_frame.h"
#include "ctrls/time_accumulator.h"
#include "ui/key_codes.h"
#include "ui/time_callback.h"

#include <QApplication>
#include <QChildEvent>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

// Small templates that add one behaviour to a widget class T; the widget keeps all of its own.
// An unassigned callback does nothing. UI thread.
namespace ctrls {

// Counts the time the user is active in the control; reports it once, when destroyed, as
// WhenStat("stat." + name, ms) when a statistics name is set.
template <class T>
class TimeAccumulateUserEvent : public T {
 public:
  enum Flags : uint8_t { kKeys = 1, kLeftDownOnly = 2, kAllMouse = 4 };
  template <class... Args>
  explicit TimeAccumulateUserEvent(Args&&... args) : T(std::forward<Args>(args)...) {
    this->installEventFilter(&watcher_);
  }
  ~TimeAccumulateUserEvent() override {
    if (!stat_name.isEmpty() && WhenStat) {
      WhenStat(QStringLiteral("stat.") + stat_name, accumulator_.accumulated_ms());
    }
  }

  std::function<void(const QString& key, uint32_t ms)> WhenStat;
  uint8_t flags = kKeys | kAllMouse;
  QString stat_name;
  [[nodiscard]] TimeAccumulator& accumulator() { return accumulator_; }

 private:
  // Sees the events of the control and of every child added to it.
  class Watcher : public QObject {
   public:
    explicit Watcher(TimeAccumulateUserEvent& owner) : owner_(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      switch (event->type()) {
        case QEvent::ChildAdded:
          static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
          break;
        case QEvent::KeyPress:
          if (owner_.flags & kKeys) owner_.accumulator_.Touch();
          break;
        case QEvent::MouseButtonPress:
          if ((owner_.flags & kAllMouse) ||
              ((owner_.flags & kLeftDownOnly) &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)) {
            owner_.accumulator_.Touch();
          }
          break;
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::Wheel:
          if (owner_.flags & kAllMouse) owner_.accumulator_.Touch();
          break;
        default:
          break;
      }
      (void)watched;
      return false;
    }

   private:
    TimeAccumulateUserEvent& owner_;
  };

  TimeAccumulator accumulator_;
  Watcher watcher_{*this};
};

// Runs WhenClick when a left press and its release both fall inside the control.
template <class T>
class ClickTrackingCtrl : public T {
 public:
  using T::T;
  std::function<void()> WhenClick;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    T::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
      pressed_ = true;  // Qt grabs the mouse for the press by itself
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    T::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !pressed_) {
      return;
    }
    pressed_ = false;
    if (this->rect().contains(event->position().toPoint()) && WhenClick) {
      WhenClick();
    }
  }

 private:
  bool pressed_ = false;
};

// Keeps the statistics key of its owner ("stat." + name); counts nothing by itself.
template <class T>
class ClickStatCtrl : public T {
 public:
  using T::T;
  void SetStatName(const std::string& name) { stat_key = "stat." + name; }
  // The name the key was made from: what the statistics store counts the owner's clicks under.
  [[nodiscard]] std::string stat_name() const {
    return stat_key.substr(std::min<size_t>(stat_key.size(), 5));
  }
  std::string stat_key;
};

// Tracks whether the mouse is over the control or one of its children, with a 100 ms check
// while inside (leaving onto a pop-up sends no leave event).
template <class T>
class MouseMonitor : public T {
 public:
  using T::T;
  ~MouseMonitor() override { ui::KillTimeCallback(this, kHoverTimer); }

  virtual void MouseOut() {}
  virtual void MouseIn() {}
  [[nodiscard]] virtual bool IsMouseIn() const {
    const QWidget* under = QApplication::widgetAt(QCursor::pos());
    return under != nullptr && (under == this || this->isAncestorOf(under));
  }
  void UpdateHover() {
    const bool h = IsMouseIn();
    if (h == hover_) {
      return;
    }
    hover_ = h;
    if (!this->isVisible()) {
      return;
    }
    if (h) {
      ui::SetTimeCallback(this, -100, [this] { UpdateHover(); }, kHoverTimer);
      MouseIn();
    } else {
      ui::KillTimeCallback(this, kHoverTimer);
      MouseOut();
    }
  }
  [[nodiscard]] bool hover() const { return hover_; }

 protected:
  void enterEvent(QEnterEvent*) override {
    if (!hover_) UpdateHover();
  }
  void leaveEvent(QEvent*) override { UpdateHover(); }

 private:
  static constexpr int kHoverTimer = 0x4d4d;
  bool hover_ = false;
};

// WhenKey for every key press (the framework's code), then Enter runs WhenEnter and is taken.
template <class T>
class KeyCallbackCtrl : public T {
 public:
  using T::T;
  std::function<void(uint32_t key)> WhenKey;
  std::function<void()> WhenEnter;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const uint32_t key = KeyOf(*event);
    if (WhenKey) WhenKey(key);
    if (key == ui::K_ENTER) {
      if (WhenEnter) WhenEnter();
      event->accept();
      return;
    }
    T::keyPressEvent(event);
  }

 public:
  // The typed character where there is one, else the key code: Enter is 13 either way.
  static uint32_t KeyOf(const QKeyEvent& event) {
    const ui::FrameworkKeys keys = ui::FrameworkKeysOf(event);
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
      return ui::K_ENTER;
    }
    return keys.key != 0 ? keys.key : keys.character;
  }
};

// Callbacks for the mouse entering, moving, leaving, pressing and releasing.
template <class T>
class MouseCallbacksCtrl : public T {
 public:
  using T::T;
  std::function<void(QPoint, Qt::KeyboardModifiers)> WhenMouseEnter, WhenMouseMove, WhenLeftDown,
      WhenLeftUp;
  std::function<void()> WhenMouseLeave;

 protected:
  void enterEvent(QEnterEvent* event) override {
    T::enterEvent(event);
    if (WhenMouseEnter) WhenMouseEnter(event->position().toPoint(), event->modifiers());
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    T::mouseMoveEvent(event);
    if (WhenMouseMove) WhenMouseMove(event->position().toPoint(), event->modifiers());
  }
  void leaveEvent(QEvent* event) override {
    T::leaveEvent(event);
    if (WhenMouseLeave) WhenMouseLeave();
  }
  void mousePressEvent(QMouseEvent* event) override {
    T::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && WhenLeftDown) {
      WhenLeftDown(event->position().toPoint(), event->modifiers());
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    T::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && WhenLeftUp) {
      WhenLeftUp(event->position().toPoint(), event->modifiers());
    }
  }
};

// Callbacks for gaining and losing the focus.
template <class T>
class FocusCallbacksCtrl : public T {
 public:
  using T::T;
  std::function<void()> WhenGotFocus, WhenLostFocus;

 protected:
  void focusInEvent(QFocusEvent* event) override {
    T::focusInEvent(event);
    if (WhenGotFocus) WhenGotFocus();
  }
  void focusOutEvent(QFocusEvent* event) override {
    T::focusOutEvent(event);
    if (WhenLostFocus) WhenLostFocus();
  }
};

// An editor's callbacks: plain Enter, Up and Down never reach the editor; Enter with a
// modifier (a line break in a multi-line editor) does.
template <class T>
class EditKeyMouseCallBack : public T {
 public:
  using T::T;
  std::function<void()> WhenGotFocus, WhenFocus, WhenLostFocus, WhenEnter;
  std::function<void(uint32_t key)> WhenKey;
  std::function<void(QPoint, Qt::KeyboardModifiers)> WhenLeftUp;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const uint32_t key = KeyCallbackCtrl<T>::KeyOf(*event);
    const bool plain =
        (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
    if (key == ui::K_ENTER && plain) {
      if (WhenEnter) WhenEnter();
      event->accept();
      return;
    }
    if (WhenKey) WhenKey(key);
    if (key == ui::K_UP || key == ui::K_DOWN) {
      event->accept();
      return;
    }
    T::keyPressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && WhenLeftUp) {
      WhenLeftUp(event->position().toPoint(), event->modifiers());
    }
    T::mouseReleaseEvent(event);
  }
  void focusInEvent(QFocusEvent* event) override {
    if (WhenGotFocus) WhenGotFocus();
    if (WhenFocus) WhenFocus();
    T::focusInEvent(event);
    this->update();
  }
  void focusOutEvent(QFocusEvent* event) override {
    if (WhenLostFocus) WhenLostFocus();
    T::focusOutEvent(event);
    this->update();
  }
};

// The control's active frame at `frame_index`, repainted on hover and focus changes.
template <class T>
class WithActiveFrame : public T {
 public:
  template <class... Args>
  explicit WithActiveFrame(int frame_index, Args&&... args) : T(std::forward<Args>(args)...) {
    SetFrame(*this, frame_index, active_frame);
  }
  ActiveFrame active_frame;

 protected:
  void enterEvent(QEnterEvent* event) override {
    T::enterEvent(event);
    RefreshFrames(*this);
  }
  void leaveEvent(QEvent* event) override {
    T::leaveEvent(event);
    RefreshFrames(*this);
  }
  void focusInEvent(QFocusEvent* event) override {
    T::focusInEvent(event);
    RefreshFrames(*this);
  }
  void focusOutEvent(QFocusEvent* event) override {
    T::focusOutEvent(event);
    RefreshFrames(*this);
  }
};

// Always shows the given cursor.
template <class T>
class CursorCtrl : public T {
 public:
  template <class... Args>
  explicit CursorCtrl(const QCursor& cursor, Args&&... args) : T(std::forward<Args>(args)...) {
    this->setCursor(cursor);
  }
};

// Always shows the hand cursor.
template <class T>
class HandClickCtrl : public T {
 public:
  template <class... Args>
  explicit HandClickCtrl(Args&&... args) : T(std::forward<Args>(args)...) {
    this->setCursor(Qt::PointingHandCursor);
  }
};

// Moves the control's window with the system when dragged.
template <class T>
class DragingCtrl : public T {
 public:
  using T::T;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    T::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
      if (QWindow* window = this->window()->windowHandle()) {
        window->startSystemMove();
      }
    }
  }
};

}  // namespace ctrls
