#pragma once

#include "chat/face_set.h"
#include "chat/sensitive_popup.h"

#include <functional>
#include <string>

namespace jwtalk {

// The chat window's emoticon pop-up: the chat service's emoticons in three rows of seven, the
// one under the pointer animated and its code as the tool tip. A click on a cell hands its code
// to `WhenSelect` and closes the window; every other way of closing selects nothing.
class EmotionWindow final : public SensitivePopUp {
 public:
  static constexpr int kColumns = 7;
  static constexpr int kCells = 21;
  static constexpr int kPicture = 20;

  // Copies the set, scaling pictures larger than a cell's picture box to fit it.
  explicit EmotionWindow(const FaceSet& source);
  ~EmotionWindow() override;

  // The cell index at a point of the grid (inside the frame), or -1.
  [[nodiscard]] int HitTest(const QPoint& p) const;
  // The cell of an index, in grid coordinates.
  [[nodiscard]] static QRect CellRect(int index);

  [[nodiscard]] const FaceSet& faces() const { return faces_; }
  [[nodiscard]] int hover() const { return hover_; }
  [[nodiscard]] int frame() const { return frame_; }
  [[nodiscard]] bool stopped() const { return stopped_; }

  std::function<void(const std::u16string& code)> WhenSelect;

 protected:
  void OnDismiss() override;
  void OnClose() override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void SetHover(int index);
  void StartAnimation();
  void AnimationTick();
  [[nodiscard]] int DelayOf(int frame) const;
  [[nodiscard]] QPoint ToGrid(const QPoint& widget_point) const;
  void RefreshCell(int index);
  void PaintCell(QPainter& painter, int index, int frame) const;

  FaceSet faces_;
  int hover_ = -1;
  int frame_ = 0;
  bool stopped_ = true;
};

}  // namespace jwtalk
