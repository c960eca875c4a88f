#pragma once

#include "mainwnd/auto_hide_geometry.h"
#include "platform/pointer_buttons.h"
#include "ui/time_callback.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QScreen>
#include <QWindow>

namespace jwtalk {

// Logs once per process that edge docking cannot work on this display.
void LogAutoHideUnavailable();

// A framed window W with edge docking and auto-hide (AutoHideGeometry on the real window, the
// real pointer and the virtual screen). It needs an X11 session: elsewhere the program cannot
// place its own windows, and SetAutoHide says so once and moves nothing. UI thread.
template <class W>
class AutoHideCtrl : public W, protected AutoHideHost {
 public:
  enum TimerId : int { kPollTimer = 101, kAnimationTimer = 102 };

  template <class... Args>
  explicit AutoHideCtrl(Args&&... args) : W(std::forward<Args>(args)...), motion_(*this) {
    for (QScreen* screen : QGuiApplication::screens()) {
      WatchScreen(screen);
    }
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
      WatchScreen(screen);
      WakePoll();
    });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] { WakePoll(); });
    WakePoll();
  }
  ~AutoHideCtrl() override {
    ui::KillTimeCallback(this, kPollTimer);
    ui::KillTimeCallback(this, kAnimationTimer);
  }

  void SetAutoHide(bool on) {
    if (on && !CanPlaceWindows()) {
      LogAutoHideUnavailable();
      return;
    }
    motion_.SetAutoHide(on);
    WakePoll();
  }
  void Unhide(bool force) {
    motion_.Unhide(force);
    WakePoll();
  }
  [[nodiscard]] bool IsHiddenAtEdge() const { return motion_.hidden(); }
  [[nodiscard]] AutoHideGeometry& auto_hide() { return motion_; }

  [[nodiscard]] bool IsTopMost() const override { return top_most_; }
  // Set on the window's platform window: changing the widget's flags would hide it.
  void SetTopMost(bool on) override {
    top_most_ = on;
    if (QWindow* window = this->windowHandle()) {
      window->setFlag(Qt::WindowStaysOnTopHint, on);
    } else {
      this->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    }
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (motion_.animating()) {
      event->accept();  // no drag while sliding or by the strip of a hidden window
      return;
    }
    W::mousePressEvent(event);
  }
  void moveEvent(QMoveEvent* event) override {
    W::moveEvent(event);
    WakePoll();
  }
  void resizeEvent(QResizeEvent* event) override {
    W::resizeEvent(event);
    WakePoll();
  }
  void showEvent(QShowEvent* event) override {
    W::showEvent(event);
    WakePoll();
  }
  void changeEvent(QEvent* event) override {
    W::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
      WakePoll();
    }
  }

  // AutoHideHost
  [[nodiscard]] QRect WindowRect() const override { return this->frameGeometry(); }
  [[nodiscard]] QRect VirtualScreen() const override {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->virtualGeometry() : QRect();
  }
  [[nodiscard]] QPoint Pointer() const override { return QCursor::pos(); }
  [[nodiscard]] bool LeftButtonDown() const override {
    return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0 ||
           pointer_buttons_.IsLeftButtonDown().value_or(false);
  }
  [[nodiscard]] bool IsOpen() const override { return this->isVisible(); }
  [[nodiscard]] bool IsMinimized() const override { return this->isMinimized(); }
  [[nodiscard]] bool IsMaximized() const override { return this->isMaximized(); }
  void MoveTo(QPoint top_left) override { this->move(top_left); }
  void StartAnimationTimer() override {
    ui::SetTimeCallback(this, -100, [this] { motion_.AnimateStep(); }, kAnimationTimer);
  }
  void StopAnimationTimer() override { ui::KillTimeCallback(this, kAnimationTimer); }

 private:
  // The poll runs every 100 ms while it can change anything and sleeps otherwise: a window
  // left away from the edges costs no wake-ups until it moves.
  void WakePoll() {
    if (ui::ExistsTimeCallback(this, kPollTimer)) {
      return;
    }
    ui::SetTimeCallback(
        this, -100,
        [this] {
          if (motion_.forced_shown() && this->isVisible() &&
              this->frameGeometry().contains(QCursor::pos())) {
            motion_.PointerSeen();
          }
          motion_.Poll();
          if (!motion_.PollNeeded()) {
            ui::KillTimeCallback(this, kPollTimer);
          }
        },
        kPollTimer);
  }
  void WatchScreen(QScreen* screen) {
    QObject::connect(screen, &QScreen::virtualGeometryChanged, this, [this] { WakePoll(); });
  }
  [[nodiscard]] bool CanPlaceWindows() const {
    return QGuiApplication::platformName() == "xcb" && pointer_buttons_.available();
  }

  AutoHideGeometry motion_;
  mutable platform::PointerButtons pointer_buttons_;
  bool top_most_ = false;
};

}  // namespace jwtalk
