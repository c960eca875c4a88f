// Numbered control frames: the room they take, what they paint, the controls they place and
// the active frame's looks.
#include "ctrls/ctrl_frame.h"
#include "ctrls/look_painter.h"
#include "support/qt_widget_app.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

ui::SpotImage Square(int size, QPoint hot) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::blue);
  return ui::SpotImage{image, hot, {0, 0}};
}

TEST(CtrlFrames, FramesTakeTheirRoomAndPaintOutsideInward) {
  testing_support::EnsureWidgetApp();
  QWidget widget;
  widget.resize(60, 40);
  ctrls::AFrame outer;
  outer.look = ui::Look(QColor(Qt::red));
  outer.margins = QRect(QPoint(2, 2), QPoint(2, 2));
  ctrls::AFrame inner;
  inner.look = ui::Look(Square(12, QPoint(3, 4)));  // its widths come from the image
  ctrls::AddFrame(widget, outer);
  ctrls::AddFrame(widget, inner);
  EXPECT_EQ(ctrls::FrameCount(widget), 2);
  EXPECT_EQ(widget.contentsMargins(), QMargins(5, 6, 5, 6));
  const QImage shot = widget.grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(0, 20)), QColor(Qt::red));
  EXPECT_EQ(QColor(shot.pixel(3, 20)), QColor(Qt::blue));
  QSize size(10, 10);
  inner.FrameAddSize(size);
  EXPECT_EQ(size, QSize(16, 18));
  ctrls::RemoveFrame(widget, outer);
  EXPECT_EQ(widget.contentsMargins(), QMargins(3, 4, 3, 4));
  {
    ctrls::AFrame gone;
    ctrls::SetFrame(widget, 0, gone);  // replaces `inner` at index 0
    EXPECT_EQ(ctrls::FrameCount(widget), 1);
  }
  EXPECT_EQ(ctrls::FrameCount(widget), 0);  // a frame leaves its widget when destroyed
  // Setting a frame again where it already is moves nothing.
  ctrls::AddFrame(widget, outer);
  ctrls::AddFrame(widget, inner);
  ctrls::SetFrame(widget, 0, outer);
  EXPECT_EQ(ctrls::FrameCount(widget), 2);
  EXPECT_EQ(widget.contentsMargins(), QMargins(5, 6, 5, 6));
}

// A frame that carries a control: a band across the top of what the frames before it left,
// with a child of the framed widget filling the band.
class BandFrame final : public ctrls::CtrlFrame {
 public:
  void FrameLayout(QRect& r) override {
    if (band != nullptr) band->setGeometry(r.left(), r.top(), r.width(), 10);
    r.setTop(r.top() + 10);
  }
  void FramePaint(QPainter&, const QRect&) override {}
  void FrameAdd(QWidget& control) override {
    band = new QWidget(&control);  // the framed widget owns and deletes it
  }
  [[nodiscard]] QMargins Margins() const override { return {0, 10, 0, 0}; }
  QWidget* band = nullptr;
};

TEST(CtrlFrames, FramesLayOutInTheWidgetOnEveryResize) {
  testing_support::EnsureWidgetApp();
  QWidget widget;
  widget.resize(60, 40);
  ctrls::AFrame outer;
  outer.margins = QRect(QPoint(2, 3), QPoint(4, 5));
  BandFrame band;
  ctrls::AddFrame(widget, outer);
  ctrls::AddFrame(widget, band);
  ASSERT_NE(band.band, nullptr);
  EXPECT_EQ(widget.contentsMargins(), QMargins(2, 13, 4, 5));
  EXPECT_EQ(band.band->geometry(), QRect(2, 3, 54, 10));
  widget.show();
  widget.resize(100, 50);
  EXPECT_EQ(band.band->geometry(), QRect(2, 3, 94, 10)) << "the band follows the width";
  EXPECT_EQ(widget.contentsMargins(), QMargins(2, 13, 4, 5));
  ctrls::RemoveFrame(widget, band);
  EXPECT_EQ(widget.contentsMargins(), QMargins(2, 3, 4, 5));
}

TEST(CtrlFrames, ActiveFrameFollowsItsControl) {
  testing_support::EnsureWidgetApp();
  QLineEdit edit;
  ctrls::ActiveFrame frame;
  for (int i = 0; i < 4; ++i) frame.look[i] = ui::Look(QColor(i * 60, 0, 0));
  EXPECT_EQ(frame.LookIndex(), 0);  // no control yet
  ctrls::AddFrame(edit, frame);
  edit.show();
  QApplication::setActiveWindow(&edit);
  edit.setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), &edit);
  EXPECT_EQ(frame.LookIndex(), 2);
  edit.setEnabled(false);  // disabled wins over the focus
  EXPECT_EQ(frame.LookIndex(), 3);
}

TEST(LookPainter, StretchKeepsCornersAndPositionsFollowTheirAlignment) {
  testing_support::EnsureWidgetApp();
  QImage source(9, 9, QImage::Format_ARGB32_Premultiplied);
  source.fill(Qt::green);
  for (int i = 0; i < 9; ++i) {
    source.setPixel(i, 0, qRgb(255, 0, 0));  // a red top row, a blue left column
    source.setPixel(0, i, qRgb(0, 0, 255));
  }
  QImage target(40, 30, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::black);
  QPainter p(&target);
  ctrls::PaintStretchedImage(p, ui::SpotImage{source, {3, 3}, {0, 0}}, target.rect(), false);
  p.end();
  EXPECT_EQ(QColor(target.pixel(20, 0)), QColor(Qt::red));    // the top edge stretched along
  EXPECT_EQ(QColor(target.pixel(0, 15)), QColor(Qt::blue));   // the left edge too
  EXPECT_EQ(QColor(target.pixel(20, 15)), QColor(Qt::green));  // the centre both ways
  EXPECT_EQ(QColor(target.pixel(0, 0)), QColor(Qt::blue));    // the corner unscaled
  EXPECT_EQ(QColor(target.pixel(1, 1)), QColor(Qt::green));

  using A = ui::PosAxis::Align;
  struct Case {
    skin::Logc logc;
    int length;
    std::pair<int, int> span;
  };
  for (const Case& c : std::vector<Case>{{{A::kCenter, 0, 10}, 101, {45, 55}},
                                         {{A::kLeft, 5, 30}, 100, {5, 35}},
                                         {{A::kRight, 5, 30}, 100, {65, 95}},
                                         {{A::kSize, 5, 7}, 100, {5, 93}}}) {
    EXPECT_EQ(ctrls::CalcFramePos(c.logc, c.length), c.span);
  }
}

}  // namespace
