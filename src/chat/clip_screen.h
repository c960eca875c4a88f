#pragma once

#include "chat/rich_text_back_image.h"

#include <QCursor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>
#include <string>

namespace jwtalk {

// Cuts a rectangle out of the screen: freezes the primary screen into a full-screen, top-most
// window where the user draws, moves and resizes a selection; an information box shows the
// pointer position, the selection size and the colour under the pointer. Enter or a double
// click on the selection crops the frozen picture and puts it on the clipboard; Escape or a
// right click cancel. Either way `WhenClose` runs once. UI thread.
class ClipScreen final : public QWidget {
 public:
  // A selection edge by the framework's convention: right and bottom lie just outside.
  struct Selection {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    [[nodiscard]] bool IsEmpty() const { return left >= right || top >= bottom; }
    [[nodiscard]] QRect ToRect() const { return {left, top, right - left, bottom - top}; }
    bool operator==(const Selection&) const = default;
  };
  // Where a point lies on one axis of the selection.
  enum Zone : int { kOutside = 0, kNearEdge = 1, kFarEdge = 2, kInside = 3 };

  static constexpr int kInfoWidth = 174;
  static constexpr int kInfoHeight = 147;
  static constexpr int kDashStepMs = 40;

  ClipScreen();
  ~ClipScreen() override;

  // Freezes the primary screen and shows the window over it. False (and nothing shown) where
  // the screen cannot be read: only an X11 display lets a program read it.
  bool Start();
  // The confirmed crop; empty until a non-empty selection is confirmed.
  [[nodiscard]] QImage GetImage() const { return result_; }
  // Crops the frozen picture to the selection and puts it on the clipboard; nothing without a
  // selection.
  void Finish();

  static void HitTest(const Selection& s, QPoint p, int& tx, int& ty);
  [[nodiscard]] static Qt::CursorShape CursorShapeFor(int tx, int ty);
  // The information text for a selection and a pointer position.
  [[nodiscard]] std::string InfoText(const Selection& s, QPoint p) const;

  [[nodiscard]] const Selection& selection() const { return selection_; }
  [[nodiscard]] const QImage& frozen() const { return screen_; }
  [[nodiscard]] RichTextCtrlBackImage& info() { return info_; }
  [[nodiscard]] const std::string& info_text() const { return info_text_; }

  // Runs after every confirmation or cancellation; closes the window unless replaced. Owners
  // that add to it call the earlier one first.
  std::function<void()> WhenClose;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void UpdateInfo(const Selection& s, QPoint p);
  void UpdateCursor(QPoint p);
  [[nodiscard]] Selection Tracked(QPoint p) const;
  [[nodiscard]] QRgb PixelAt(QPoint p) const;
  void RunClose();

  QImage screen_;
  QImage result_;
  RichTextCtrlBackImage info_;
  Selection selection_;
  std::string info_text_;
  // The drag that replaces the framework's rectangle tracker.
  bool dragging_ = false;
  int drag_tx_ = 0;
  int drag_ty_ = 0;
  QPoint press_;
  Selection start_;
  int dash_offset_ = 0;
  QCursor cursor_;
};

}  // namespace jwtalk
