#pragma once

#include "ctrls/nc_window.h"

#include <QImage>
#include <QLabel>

#include <functional>

namespace jwtalk {

// The picture of a chat that follows the mouse while its tab is dragged out of a dock window:
// a top-most tool window, 80 % opaque where a compositor runs, hidden between drags. UI thread.
class DndSnapshotWnd final : public ctrls::NcWindow {
 public:
  static constexpr int kWidth = 358;
  static constexpr int kHeight = 330;
  static constexpr double kOpacity = 204 / 255.0;

  DndSnapshotWnd();

  // Shows `picture` stretched over the window below its first pixel row.
  void SetSnapshot(const QImage& picture);
  [[nodiscard]] const QImage& snapshot() const { return snapshot_; }
  [[nodiscard]] QLabel& picture() { return picture_; }

  // The pointer's moves and releases while the window holds the grab of a drag whose own
  // window is hidden.
  std::function<void(QMouseEvent&)> WhenMouse;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QImage snapshot_;
  QLabel picture_;
  QLabel icon_;
};

}  // namespace jwtalk
