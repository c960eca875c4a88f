// Screen clipping: the hit-test and cursor tables, the drags that replace the rectangle
// tracker, the information box, and on an X server of its own a real grab whose crop reaches
// the clipboard exactly, also at twice the scale.

#include "chat/clip_screen.h"
#include "support/pattern_window.h"
#include "support/qt_widget_app.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace jwtalk {
namespace {

using Sel = ClipScreen::Selection;
using testing_support::InScreenChild;
using testing_support::RunThisTestOnXvfb;

// Delivers the event synchronously and straight to the widget, so the widget need not be shown. Qt
// reports the buttons held after the event, hence none on a release. A move with LeftButton is
// part of a drag; with NoButton it is plain hovering.
void Mouse(QWidget& w, QEvent::Type type, QPoint p, Qt::MouseButton button) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
  QMouseEvent event(type, p, w.mapToGlobal(p), button, held, Qt::NoModifier);
  QApplication::sendEvent(&w, &event);
}

void Drag(QWidget& w, QPoint from, QPoint to) {
  Mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
  // The stop halfway makes the tracker handle more than one move per drag, so a step applied twice
  // would show in the final rectangle.
  Mouse(w, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
  Mouse(w, QEvent::MouseMove, to, Qt::LeftButton);
  Mouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton);
}

// Each axis is judged separately: 1 is the left or top edge, 2 the right or bottom, 3 between them
// and 0 outside. The grips are uneven: the left edge at 100 catches x 98 to 101, the right edge at
// 200 catches 199 to 202. A 0 on either axis gives the bitmap cursor, even level with the
// selection as at (97, 100).
TEST(ClipScreenTables, HitTestAndCursors) {
  const Sel s{100, 50, 200, 150};
  const struct {
    QPoint p;
    int tx;
    int ty;
    Qt::CursorShape cursor;
  } cases[] = {
      {{98, 48}, 1, 1, Qt::SizeFDiagCursor},   {{101, 51}, 1, 1, Qt::SizeFDiagCursor},
      {{199, 149}, 2, 2, Qt::SizeFDiagCursor}, {{202, 152}, 2, 2, Qt::SizeFDiagCursor},
      {{199, 50}, 2, 1, Qt::SizeBDiagCursor},  {{100, 149}, 1, 2, Qt::SizeBDiagCursor},
      {{100, 100}, 1, 3, Qt::SizeHorCursor},   {{200, 100}, 2, 3, Qt::SizeHorCursor},
      {{150, 50}, 3, 1, Qt::SizeVerCursor},    {{150, 150}, 3, 2, Qt::SizeVerCursor},
      {{102, 52}, 3, 3, Qt::SizeAllCursor},    {{198, 148}, 3, 3, Qt::SizeAllCursor},
      {{97, 100}, 0, 3, Qt::BitmapCursor},     {{203, 100}, 0, 3, Qt::BitmapCursor},
      {{150, 47}, 3, 0, Qt::BitmapCursor},     {{10, 10}, 0, 0, Qt::BitmapCursor},
  };
  for (const auto& c : cases) {
    // -1 is no valid result, so an output that HitTest leaves unset fails the comparison.
    int tx = -1;
    int ty = -1;
    ClipScreen::HitTest(s, c.p, tx, ty);
    EXPECT_EQ(std::pair(tx, ty), std::pair(c.tx, c.ty)) << c.p.x() << "," << c.p.y();
    EXPECT_EQ(ClipScreen::CursorShapeFor(tx, ty), c.cursor) << c.p.x() << "," << c.p.y();
  }
}

class ClipScreenTest : public ::testing::Test {
 protected:
  // Runs before the first fixture object is built, so the application exists by the time the
  // ClipScreen member, a widget, is constructed.
  static void SetUpTestSuite() { testing_support::EnsureWidgetApp(); }
  void SetUp() override { clip.resize(800, 600); }
  ClipScreen clip;
};

// The selection carries over from drag to drag, so the order matters. The first press makes {300,
// 200, 302, 202}, and the drag by (100, 60) takes its lower right corner to (402, 262).
TEST_F(ClipScreenTest, DragsDrawMoveAndResizeTheSelection) {
  Drag(clip, {300, 200}, {400, 260});
  EXPECT_EQ(clip.selection(), (Sel{300, 200, 402, 262})) << "a new 2 x 2 that grows";
  Drag(clip, {350, 230}, {370, 240});
  EXPECT_EQ(clip.selection(), (Sel{320, 210, 422, 272})) << "moved whole";
  // x 421 is one left of the edge at 422, so it grips that edge. The drag adds 29 to it, and the
  // 60 downwards is ignored.
  Drag(clip, {421, 240}, {450, 300});
  EXPECT_EQ(clip.selection(), (Sel{320, 210, 451, 272})) << "only the right edge";
  Drag(clip, {330, 240}, {500, 240});
  EXPECT_EQ(clip.selection(), (Sel{490, 210, 621, 272})) << "moved whole again";
  // The press starts {20, 20, 22, 22}; dragging its lower right corner by (-10, -5) gives (12,
  // 17), past the upper left corner, so the sides are swapped.
  Drag(clip, {20, 20}, {10, 15});
  EXPECT_EQ(clip.selection(), (Sel{12, 17, 20, 20})) << "outside: a new one, normalised";
}

TEST_F(ClipScreenTest, EndingsRunTheCloseCallbackOnceAndOnlyConfirmationsCrop) {
  int closes = 0;
  clip.WhenClose = [&] { ++closes; };
  // Known text on the clipboard shows whether an ending without a crop overwrites it.
  QGuiApplication::clipboard()->setText("kept");
  QTest::keyClick(&clip, Qt::Key_Return);
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(clip.GetImage().isNull()) << "Enter without a selection";
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
  Drag(clip, {100, 100}, {200, 200});
  QTest::mouseDClick(&clip, Qt::LeftButton, {}, QPoint(400, 400));
  EXPECT_EQ(closes, 1) << "a double click outside the selection does nothing";
  Mouse(clip, QEvent::MouseButtonPress, {5, 5}, Qt::RightButton);
  Mouse(clip, QEvent::MouseButtonRelease, {5, 5}, Qt::RightButton);
  EXPECT_EQ(closes, 2);
  QTest::keyClick(&clip, Qt::Key_Escape);
  EXPECT_EQ(closes, 3);
  EXPECT_TRUE(clip.GetImage().isNull());
}

TEST_F(ClipScreenTest, TheInfoBoxGetsOutOfThePointersWay) {
  clip.info().setGeometry(10, 10, ClipScreen::kInfoWidth, ClipScreen::kInfoHeight);
  Mouse(clip, QEvent::MouseMove, {400, 300}, Qt::NoButton);
  EXPECT_EQ(clip.info().x(), 10);
  // The box ends at x 184 and y 157, so the pointer is 6 and 13 pixels away. The box jumps to the
  // other upper corner, and the next move, close to it there, sends it back.
  Mouse(clip, QEvent::MouseMove, {190, 170}, Qt::NoButton);  // within 20 px of its corner
  EXPECT_EQ(clip.info().geometry(), QRect(800 - 10 - 174, 10, 174, 147));
  Mouse(clip, QEvent::MouseMove, {790, 20}, Qt::NoButton);
  EXPECT_EQ(clip.info().geometry(), QRect(10, 10, 174, 147));
  EXPECT_EQ(clip.info_text(),
            "\n\n\n\n[b40 光标位置(790,20)&][b40 区域大小(0,0)&][b40 当前颜色(0, 0, 0)&]")
      << "nothing frozen: no pixel to read";
}

// Must run in the child process that has its own X server. The pattern has to be on the screen
// before Start, and the overlay exposed before it is dragged on.
void GrabAndCropThePattern(const std::string& png) {
  testing_support::EnsureWidgetApp();
  testing_support::PatternWindow pattern;
  // Without a frame, no decoration shifts the pattern, so its corner stays at (200, 150) as the
  // pixel checks expect.
  pattern.setWindowFlags(Qt::FramelessWindowHint);
  pattern.setGeometry(200, 150, 240, 160);
  ASSERT_TRUE(testing_support::SaveWindowPng(pattern, png + "_source"));
  ClipScreen clip;
  int closes = 0;
  clip.WhenClose = [&] { ++closes; };
  ASSERT_TRUE(clip.Start());
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return clip.windowHandle() != nullptr && clip.windowHandle()->isExposed(); },
      std::chrono::seconds(10)));
  // From the white corner into the blue and yellow half.
  Drag(clip, {200, 150}, {318, 268});
  ASSERT_EQ(clip.selection(), (Sel{200, 150, 320, 270}));
  Mouse(clip, QEvent::MouseMove, {203, 153}, Qt::NoButton);
  EXPECT_EQ(clip.info_text(),
            "\n\n\n\n[b40 光标位置(203,153)&][b40 区域大小(120,120)&][b40 当前颜色(255, 255, "
            "255)&]");
  ASSERT_TRUE(testing_support::SavePng(clip.grab().toImage(), png + "_selecting"));
  QTest::keyClick(&clip, Qt::Key_Return);
  EXPECT_EQ(closes, 1);
  const qreal ratio = clip.frozen().devicePixelRatio();
  const QImage crop = clip.GetImage();
  ASSERT_EQ(crop.size(), QSize(120, 120) * ratio);
  const QImage board = QGuiApplication::clipboard()->image();
  ASSERT_EQ(board.size(), crop.size());
  // QImage equality also compares formats, and the clipboard may hand back another one than the
  // crop has, so both are converted first.
  EXPECT_EQ(board.convertToFormat(QImage::Format_RGB32), crop.convertToFormat(QImage::Format_RGB32));
  // Takes points relative to the crop in logical pixels; at twice the scale (60, 40) reads device
  // pixel (120, 80).
  const auto at = [&](int x, int y) { return crop.pixelColor(int(x * ratio), int(y * ratio)); };
  EXPECT_EQ(at(2, 2), QColor(Qt::white));
  EXPECT_EQ(at(60, 40), QColor(200, 0, 0));
  EXPECT_EQ(at(60, 100), QColor(0, 0, 220));
  EXPECT_EQ(at(20 + 100 - 1, 100), QColor(0, 0, 220)) << "the crop ends at x 319";
}

TEST(ClipScreenScreens, GrabsTheScreenAndPutsExactlyTheCropOnTheClipboard) {
  // The parent only starts this same test again on a virtual screen and reports its result; the
  // child takes the path below.
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({}));
    return;
  }
  GrabAndCropThePattern("clip_screen");
}

TEST(ClipScreenScreens, CropsInDevicePixelsAtTwiceTheScale) {
  if (!InScreenChild()) {
    setenv("QT_SCALE_FACTOR", "2", 1);
    const bool passed = RunThisTestOnXvfb({});
    // Unset before the assertion, because a failing ASSERT_TRUE returns at once and would leave
    // the scale set for later tests.
    unsetenv("QT_SCALE_FACTOR");
    ASSERT_TRUE(passed);
    return;
  }
  // Makes sure the variable reached the child; otherwise this would merely repeat the unscaled
  // test.
  ASSERT_EQ(qgetenv("QT_SCALE_FACTOR"), "2");
  GrabAndCropThePattern("clip_screen_scale2");
}

}  // namespace
}  // namespace jwtalk
