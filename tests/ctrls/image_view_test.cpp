// The photo canvas (zoom animation, fitting, rotation, dragging, the text line) and the face
// grid, timed on the manual clock.
#include "ctrls/image_select.h"
#include "ctrls/image_view.h"
#include "support/qt_widget_app.h"
#include "support/screenshot.h"
#include "ui/ui_clock.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Animations advance only when a test calls Advance, so the zoom values can be checked step by
// step. As a member, the clock exists before any view a test body creates and outlives it.
class ImageViewTest : public testing::Test {
 protected:
  void SetUp() override { testing_support::EnsureWidgetApp(); }
  ui::ManualClock clock;
};

QImage Photo(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  // A new QImage holds undefined pixels. The gradient covers the whole of it, so no leftover
  // memory shows in the screenshots.
  QPainter p(&image);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, QColor(40, 120, 200));
  g.setColorAt(1, QColor(240, 200, 80));
  p.fillRect(image.rect(), g);
  p.setPen(QPen(Qt::white, 4));
  p.drawEllipse(QRect(w / 4, h / 4, w / 2, h / 2));
  return image;
}

TEST_F(ImageViewTest, OneNotchZoomsInThreeStepsAndSnapsAtActualSize) {
  ctrls::ImageView view(QStringLiteral("/pictures/b.jpg"));
  view.resize(800, 600);
  view.SetPicture(Photo(400, 300));
  view.ZoomStep(120, false);  // a key's wheel delta is one notch too
  // A notch plays three steps, 20 ms apart, each multiplying the zoom by 31/30: 100, 103.3333,
  // 106.7778, 110.3370. The long wait after the loop shows that no fourth step follows.
  const double steps[] = {103.3333, 106.7778, 110.3370};
  for (double expected : steps) {
    clock.Advance(20);
    EXPECT_NEAR(view.zoom(), expected, 0.01);
  }
  clock.Advance(200);
  EXPECT_NEAR(view.zoom(), 110.337, 0.01);

  // Fitting a 1000 px wide picture into 950 px gives 95 %; a notch in stops at exactly 100.
  ctrls::ImageView wide(QStringLiteral("http://example.com/w.png"));
  wide.resize(950, 600);
  wide.SetPicture(Photo(1000, 100));
  wide.SetZoom(0, 0);
  ASSERT_DOUBLE_EQ(wide.zoom(), 95);
  wide.ZoomStep(1, false);
  clock.Advance(20);
  EXPECT_NEAR(wide.zoom(), 98.1667, 0.01);
  // A plain step would go from 98.1667 to 101.4389. Since that crosses 100, the zoom stops at
  // exactly 100 and the third step of the notch is dropped.
  clock.Advance(20);
  EXPECT_DOUBLE_EQ(wide.zoom(), 100);
  clock.Advance(100);
  EXPECT_DOUBLE_EQ(wide.zoom(), 100);
}

TEST_F(ImageViewTest, ZoomStaysWithinItsLimitsAndAReversedWheelStartsAfresh) {
  ctrls::ImageView view(QStringLiteral("x.gif"));
  view.resize(400, 300);
  view.SetPicture(Photo(40, 30));
  // Going from 100 to 10000 takes 141 steps of 31/30, so 200 notches reach the limit even if each
  // plays just one step before the next arrives.
  for (int i = 0; i < 200; ++i) {
    view.ZoomStep(1, false);
    clock.Advance(20);
  }
  clock.Advance(100);
  EXPECT_DOUBLE_EQ(view.zoom(), 10000);
  view.ZoomStep(-1, false);  // the velocity of the other sign is gone: one notch out
  clock.Advance(100);
  // Zooming out multiplies by 29/30, which is not the inverse of 31/30. Three steps from 10000
  // give about 9033; any inward motion left over would make the result larger.
  EXPECT_NEAR(view.zoom(), 10000 * std::pow(29.0 / 30, 3), 0.5);
  for (int i = 0; i < 400; ++i) {
    view.ZoomStep(-1, false);
    clock.Advance(20);
  }
  clock.Advance(100);
  EXPECT_DOUBLE_EQ(view.zoom(), 1);
}

TEST_F(ImageViewTest, FittingWithoutAPictureAndBeforeItArrives) {
  ctrls::ImageView view(QStringLiteral("http://example.com/a.jpg"));
  view.resize(640, 480);
  view.SetZoom(10, 0);
  // With no picture there is no size to fit, so the margin of 10 has no effect and the zoom is
  // plain 100.
  EXPECT_DOUBLE_EQ(view.zoom(), 100);
  EXPECT_EQ(view.InfoText().toStdString(), "Loading images, please wait...");
  view.SetCaption(QStringLiteral("At the lake"));
  view.SetPicture(Photo(1280, 480));
  EXPECT_EQ(view.InfoText(), QStringLiteral("At the lake"));
  view.SetZoom(10, 3);  // grows into place in quarter steps
  // The width is the tighter side: 630 of 1280 pixels is 49.22 %. The first quarter, 12.30 %,
  // applies at once, and the other three follow within 60 ms.
  EXPECT_NEAR(view.zoom(), (640 - 10) * 100.0 / 1280 / 4, 0.01);
  clock.Advance(60);
  EXPECT_NEAR(view.zoom(), (640 - 10) * 100.0 / 1280, 0.01);
}

TEST_F(ImageViewTest, RotationTurnsTheBaseSizeAndTheFileText) {
  struct Case {
    QString source;
    QString text;
  };
  for (const Case& c : {Case{QStringLiteral("/home/u/Pictures/b.jpg"), QStringLiteral("b.jpg")},
                        Case{QStringLiteral("file:///home/u/b%20c.png"), QStringLiteral("b c.png")}}) {
    ctrls::ImageView view(c.source);
    view.resize(800, 600);
    view.SetPicture(Photo(400, 300));
    EXPECT_EQ(view.InfoText(), c.text + QStringLiteral(" (400 × 300)"));
    // The argument picks a direction, not a number of turns: 0 already swaps the sides. The base
    // size cannot show which way the picture turned, only that it turned by a quarter.
    view.RotateBy(0);
    EXPECT_EQ(view.base_size(), QSize(300, 400));
    EXPECT_EQ(view.InfoText(), c.text + QStringLiteral(" (300 × 400)"));
    view.RotateBy(1);
    EXPECT_EQ(view.base_size(), QSize(400, 300));
  }
  ctrls::ImageView view(QStringLiteral("a.jpg"));
  view.SetPicture(Photo(400, 300));
  // The loaded picture keeps its own size here. The given 10 x 20 is taller than wide, and the 400
  // x 300 picture ends up upright as 300 x 400.
  view.SetPictureSize(10, 20);
  EXPECT_EQ(view.base_size(), QSize(300, 400));
}

TEST_F(ImageViewTest, DraggedFarAwayThirtyPixelsStayInViewAndOutsideClicksDoNotDrag) {
  ctrls::ImageView view(QStringLiteral("a.jpg"));
  view.resize(800, 600);
  view.SetPicture(Photo(400, 300));
  view.SetZoom(0, 0);
  view.show();
  for (int i = 0; i < 4; ++i) {
    // The place is read again in each round, because the press must hit the picture where the last
    // drag left it. The later rounds start from the limit and check that repeated drags do not
    // push past it.
    const QRect r = view.UpdatePictureRect();
    QTest::mousePress(&view, Qt::LeftButton, {}, r.topLeft() + QPoint(5, 5));
    ASSERT_EQ(view.drag_mode(), ctrls::ImageView::kDragPicture);
    QTest::mouseMove(&view, QPoint(799, 599));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(799, 599));
  }
  const QRect far = view.UpdatePictureRect();
  EXPECT_EQ(far.left(), 800 - 30);
  // The lower limit is higher than the one at the side: the top stops at 430, which keeps 170 rows
  // of the view for the picture, against 30 columns.
  EXPECT_EQ(far.top(), 600 - (2 * 70 + 30));
  view.outside_click = false;
  // The picture now starts at (770, 430), so this press misses it. The flag was cleared just
  // before, so only this press can have set it.
  QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(view.outside_click);
  EXPECT_EQ(view.drag_mode(), ctrls::ImageView::kNoDrag);
  QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(5, 5));
}

TEST_F(ImageViewTest, InfoTextPutsAtLeastOneCharacterOnALine) {
  ctrls::ImageView view(QStringLiteral("a.jpg"));
  // One pixel is too narrow for any character, yet each line must take one, or the split would
  // make no progress. The last character is a surrogate pair of two QChars and must stay whole.
  const QStringList lines = view.InfoLines(QString::fromUtf8("ab\xF0\x9F\x98\x80"), 1);
  EXPECT_EQ(lines, (QStringList{QStringLiteral("a"), QStringLiteral("b"),
                                QString::fromUtf8("\xF0\x9F\x98\x80")}));
}

TEST(ImageSelectTest, GridSizeHitsAndClicks) {
  testing_support::EnsureWidgetApp();
  ctrls::ImageSelect faces;
  std::vector<QImage> images(25, Photo(16, 16));
  QStringList tips;
  for (int i = 0; i < 25; ++i) tips << QStringLiteral("face %1").arg(i);
  faces.Set(images, tips);
  EXPECT_EQ(faces.GetRows(), 3);
  EXPECT_EQ(faces.sizeHint(), QSize(247, 79));
  faces.resize(faces.sizeHint());
  struct Hit {
    QPoint at;
    int index;
  };
  // Cells are 24 pixels wide and start at 3, ten to a row: x 26 is still cell 0 and x 27 is cell
  // 1. Column 4 of row 2 is 2 * 10 + 4 = 24, the last face; the cell after it is empty and gives
  // -1, as do the margins.
  for (const Hit& h : {Hit{{3, 3}, 0}, Hit{{2, 10}, -1}, Hit{{10, 2}, -1}, Hit{{26, 3}, 0},
                       Hit{{27, 3}, 1}, Hit{{3 + 4 * 24 + 1, 3 + 2 * 24 + 1}, 24},
                       Hit{{3 + 5 * 24 + 1, 3 + 2 * 24 + 1}, -1}, Hit{{243, 3}, -1},
                       Hit{{3, 75}, -1}}) {
    EXPECT_EQ(faces.GetIndexAt(h.at.x(), h.at.y()), h.index) << h.at.x() << "," << h.at.y();
  }
  std::vector<int> picked;
  faces.WhenSelect = [&](int i) { picked.push_back(i); };
  faces.show();
  QTest::mouseClick(&faces, Qt::LeftButton, {}, QPoint(3 + 24 + 5, 3 + 24 + 5));
  // This click falls on the empty cell 25, so it must not call WhenSelect; only 11, from row 1 and
  // column 1, is recorded.
  QTest::mouseClick(&faces, Qt::LeftButton, {}, QPoint(3 + 5 * 24 + 5, 3 + 2 * 24 + 5));
  EXPECT_EQ(picked, (std::vector<int>{11}));
  QTest::mouseMove(&faces, QPoint(3 + 24 + 5, 3 + 5));
  EXPECT_EQ(faces.hot(), 1);
  EXPECT_EQ(faces.toolTip(), QStringLiteral("face 1"));
}

TEST(ImageViewScreens, LoadingActualSizeZoomedAndTheFaceGrid) {
  // The first process only starts this test again on a virtual X server and passes on its result;
  // the pictures are taken in that second run.
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  testing_support::EnsureWidgetApp();
  {
    ctrls::ImageView loading(QStringLiteral("http://example.com/p.jpg"));
    loading.resize(640, 480);
    ASSERT_TRUE(testing_support::SaveWindowPng(loading, "image_view_loading"));
  }
  ctrls::ImageView view(QStringLiteral("/home/u/Pictures/湖边.jpg"));
  view.resize(800, 600);
  view.SetPicture(Photo(400, 300));
  view.SetZoom(0, 0);
  ASSERT_TRUE(testing_support::SaveWindowPng(view, "image_view_actual"));
  {
    ui::ManualClock clock;
    for (int i = 0; i < 6; ++i) {
      view.ZoomStep(1, false);
      clock.Advance(20);
    }
    // The loop ends 20 ms after the last notch. These 40 ms complete its three steps, so the zoom
    // is at rest before the clock is destroyed and the picture taken.
    clock.Advance(40);
  }
  ASSERT_TRUE(testing_support::SaveWindowPng(view, "image_view_zoomed"));

  ctrls::ImageSelect faces;
  std::vector<QImage> images;
  for (int i = 0; i < 25; ++i) {
    QImage face(16, 16, QImage::Format_ARGB32);
    face.fill(Qt::transparent);
    QPainter p(&face);
    p.setRenderHint(QPainter::Antialiasing);
    // The highest hue is 24 * 14 = 336, below the limit of 360, so all 25 faces get valid and
    // different colours.
    p.setBrush(QColor::fromHsv(i * 14, 180, 240));
    p.setPen(QColor(120, 80, 0));
    p.drawEllipse(1, 1, 14, 14);
    images.push_back(face);
  }
  faces.Set(images, {});
  faces.resize(faces.sizeHint());
  ASSERT_TRUE(testing_support::SaveWindowPng(faces, "face_grid"));
  const QPointF at(3 + 2 * 24 + 5, 3 + 24 + 5);
  QMouseEvent move(QEvent::MouseMove, at, faces.mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
  QCoreApplication::sendEvent(&faces, &move);
  ASSERT_EQ(faces.hot(), 12);
  ASSERT_TRUE(testing_support::SaveWindowPng(faces, "face_grid_hovered"));
}

}  // namespace
