#pragma once

class QWidget;

namespace ui {

// The framework's logical position of a child control: per axis an alignment and two values,
// applied against the parent's size now and again whenever the parent is resized.
//   LEFT   a = offset from the left,  b = width
//   RIGHT  a = offset from the right, b = width
//   SIZE   a = left offset, b = right offset (the width follows the parent)
//   CENTER a = offset of the centre,  b = width
// The vertical axis reads top for left and bottom for right.
struct PosAxis {
  enum class Align { kLeft, kRight, kSize, kCenter };
  Align align = Align::kLeft;
  int a = 0;
  int b = 0;

  // Start and length of the span inside a parent of length `parent`.
  [[nodiscard]] int Start(int parent) const;
  [[nodiscard]] int Length(int parent) const;
  friend bool operator==(const PosAxis&, const PosAxis&) = default;
};

// Sets and keeps a widget's logical position; the chained calls follow the framework's names:
//   Pos(button).RightPosZ(8, 70).BottomPosZ(8, 24);
// The "Z" forms scale their values by the GUI font (Zx, Zy). Lives on the UI thread.
class Pos {
 public:
  explicit Pos(QWidget& widget) : widget_(widget) {}

  Pos& LeftPos(int left, int width);
  Pos& RightPos(int right, int width);
  Pos& HSizePos(int left = 0, int right = 0);
  Pos& HCenterPos(int width, int delta = 0);
  Pos& TopPos(int top, int height);
  Pos& BottomPos(int bottom, int height);
  Pos& VSizePos(int top = 0, int bottom = 0);
  Pos& VCenterPos(int height, int delta = 0);
  Pos& SizePos() { return HSizePos().VSizePos(); }

  Pos& LeftPosZ(int left, int width);
  Pos& RightPosZ(int right, int width);
  Pos& HSizePosZ(int left = 0, int right = 0);
  Pos& HCenterPosZ(int width, int delta = 0);
  Pos& TopPosZ(int top, int height);
  Pos& BottomPosZ(int bottom, int height);
  Pos& VSizePosZ(int top = 0, int bottom = 0);
  Pos& VCenterPosZ(int height, int delta = 0);

  // Any placement of one axis at once.
  Pos& SetH(PosAxis axis);
  Pos& SetV(PosAxis axis);

 private:

  QWidget& widget_;
};

// The logical position recorded for the widget (a fresh widget: left 0 width 0, top 0 height 0).
[[nodiscard]] PosAxis HorzPos(const QWidget& widget);
[[nodiscard]] PosAxis VertPos(const QWidget& widget);

// Places the widget from its logical position against its parent's current size (done by
// itself on every resize of the parent and when the widget gets a parent).
void ApplyPos(QWidget& widget);

}  // namespace ui
