#pragma once

#include <QWidget>

namespace jwtalk {

// A pop-up with a one-pixel black frame that closes itself, once, whenever the user does
// something else: a click outside it, losing activation, Enter, Escape or Alt. The click that
// closes it reaches no other control. Deleted when it closes. UI thread.
class SensitivePopUp : public QWidget {
 public:
  SensitivePopUp();

  // Opens the pop-up `width` wide under the anchor top, as high as the anchor (bottom - top)
  // plus its frame; above the anchor when that would reach below the work area. `upward` is
  // the slide direction when the system animates pop-ups.
  void PopUp(QWidget* owner, int x, int top, int bottom, int width, bool upward);
  [[nodiscard]] bool IsOpen() const { return open_; }

 protected:
  // Called on every closing path that is not a pick, before the pop-up closes.
  virtual void OnDismiss() {}
  // Called on every close, after a dismissal has run.
  virtual void OnClose() {}
  // Closes the pop-up when it is open; false when it was closed already.
  bool CloseOnce();

  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

  bool open_ = false;
};

}  // namespace jwtalk
