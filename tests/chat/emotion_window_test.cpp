// The emoticon pop-up: its hit test, what selects and what does not, the hover animation on the
// manual clock, the pictures' rescaling and where it opens.

#include "base/image_routines.h"
#include "chat/emotion_window.h"
#include "chat/face_set.h"
#include "support/qt_widget_app.h"
#include "ui/ui_clock.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jwtalk {
namespace {

// A chequer of blocks three pixels wide and two high: pixel (3, 0) gives 1 + 0 and is red, (3, 2)
// gives 1 + 1 and is white. Its many edges make smooth scaling and sharpening change pixels, which
// a flat colour would hide from the image comparisons below.
QImage Pattern(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      image.setPixelColor(x, y, ((x / 3 + y / 2) % 2) != 0 ? QColor(200, 30, 30) : Qt::white);
    }
  }
  return image;
}

Face FaceOf(const std::u16string& code, std::vector<std::pair<QImage, int>> frames) {
  Face face;
  face.code = code;
  face.frames = std::move(frames);
  return face;
}

// 21 one-frame emoticons ":0" ... ":20", the first with three frames of 50, 0 and 70 ms.
FaceSet Faces() {
  FaceSet set;
  set.Add(FaceOf(u":0", {{Pattern(16, 16), 50}, {Pattern(16, 16), 0}, {Pattern(16, 16), 70}}));
  // Starts at 1 because ":0" is already in the set. The number in a code then equals its index, so
  // a picked code tells which cell was hit.
  for (int i = 1; i < EmotionWindow::kCells; ++i) {
    std::u16string code = u":" + QString::number(i).toStdU16String();
    set.Add(FaceOf(code, {{Pattern(16, 16), 0}}));
  }
  return set;
}

// The widget point of a grid point (the frame is one pixel).
QPoint AtGrid(int x, int y) { return {x + 1, y + 1}; }

// Delivers the move straight to the widget, so the hover is up to date on return. The real cursor
// is not involved.
void Move(QWidget& w, QPoint p) {
  QMouseEvent move(QEvent::MouseMove, p, w.mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&w, &move);
}

// An object given to deleteLater goes when its deferred-delete event is handled, and no test here
// runs an event loop to do that. The null receiver means the events of all objects.
void DeleteClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class EmotionWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::EnsureWidgetApp(); }
  void SetUp() override {
    popup = new EmotionWindow(Faces());
    popup->WhenSelect = [this](const std::u16string& code) { picks.push_back(code); };
    popup->PopUp(nullptr, 40, 40, 128, 215, true);
  }
  void TearDown() override {
    // The QPointer is null when the pop-up has already deleted itself, and deleting null does
    // nothing. A plain pointer would be deleted a second time here.
    delete popup.data();
    DeleteClosed();
  }

  QPointer<EmotionWindow> popup;
  std::vector<std::u16string> picks;
};

// HitTest takes grid points, without the frame. Columns start every 30 pixels and rows every 29,
// both from 3, and a cell spans 25: x 3 to 27 is column 0, 28 is gap, 33 begins column 1. The
// index is row * 7 + column, so (183, 61) is column 6 of row 2 and gives 2 * 7 + 6 = 20.
TEST_F(EmotionWindowTest, HitTestLeavesTheGapsAndMarginsToNoCell) {
  const struct {
    QPoint p;
    int index;
  } cases[] = {
      {{2, 10}, -1},    {{10, 2}, -1},    {{3, 3}, 0},    {{27, 27}, 0},   {{28, 10}, -1},
      {{33, 3}, 1},     {{10, 28}, -1},   {{10, 32}, 7},  {{63, 32}, 9},   {{183, 61}, 20},
      {{213, 61}, -1},  {{10, 90}, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(popup->HitTest(c.p), c.index) << c.p.x() << "," << c.p.y();
  }
  // With five entries the grid still has places for more: x 153 is column 5 and y 32 begins row 1
  // (index 7), and both must miss because no entry stands there.
  FaceSet five;
  for (int i = 0; i < 5; ++i) {
    five.Add(FaceOf(u"x" + QString::number(i).toStdU16String(), {{Pattern(16, 16), 0}}));
  }
  const EmotionWindow small(five);
  EXPECT_EQ(small.HitTest({123, 10}), 4);
  EXPECT_EQ(small.HitTest({153, 10}), -1) << "past the last entry";
  EXPECT_EQ(small.HitTest({10, 32}), -1) << "a second row it does not have";
}

TEST_F(EmotionWindowTest, AClickOnACellPicksItOnceAndCloses) {
  // x 75 lies in column 2 and y 44 in row 1, hence cell 1 * 7 + 2 = 9.
  Move(*popup, AtGrid(75, 44));
  EXPECT_EQ(popup->hover(), 9);
  EXPECT_EQ(popup->toolTip().toStdU16String(), u":9");
  QTest::mouseClick(popup, Qt::LeftButton, {}, AtGrid(75, 44));
  EXPECT_EQ(picks, std::vector<std::u16string>{u":9"});
  // Must be asked before DeleteClosed: until then the closed pop-up still exists, afterwards the
  // pointer is null.
  EXPECT_FALSE(popup->IsOpen());
  DeleteClosed();
  EXPECT_TRUE(popup.isNull()) << "the pop-up deletes itself once closed";
}

TEST_F(EmotionWindowTest, AClickInAGapKeepsItOpen) {
  QTest::mouseClick(popup, Qt::LeftButton, {}, AtGrid(28, 10));
  EXPECT_TRUE(picks.empty());
  EXPECT_TRUE(popup->IsOpen());
}

TEST_F(EmotionWindowTest, EveryOtherWayOfClosingSelectsNothing) {
  const std::vector<std::pair<const char*, std::function<void(EmotionWindow&)>>> ways = {
      {"Escape", [](EmotionWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
      {"Enter", [](EmotionWindow& w) { QTest::keyClick(&w, Qt::Key_Return); }},
      {"Alt", [](EmotionWindow& w) { QTest::keyClick(&w, Qt::Key_Alt); }},
      {"deactivation",
       [](EmotionWindow& w) {
         QEvent deactivate(QEvent::WindowDeactivate);
         QApplication::sendEvent(&w, &deactivate);
       }},
      // What Qt does on a click outside a pop-up.
      {"click outside", [](EmotionWindow& w) { w.close(); }},
  };
  for (const auto& [name, close] : ways) {
    SCOPED_TRACE(name);
    // The way tried before has closed and deleted the pop-up, so each later round needs a new one.
    // The first round uses the fixture's.
    if (popup.isNull()) {
      popup = new EmotionWindow(Faces());
      popup->WhenSelect = [this](const std::u16string& code) { picks.push_back(code); };
      popup->PopUp(nullptr, 40, 40, 128, 215, true);
    }
    // Puts the hover on cell 0, so that there is an emoticon a wrong close could pick.
    Move(*popup, AtGrid(10, 10));
    ASSERT_EQ(popup->hover(), 0);
    close(*popup);
    EXPECT_TRUE(picks.empty());
    EXPECT_FALSE(popup->IsOpen());
    DeleteClosed();
  }
}

TEST_F(EmotionWindowTest, TheHoveredEmoticonCyclesItsFramesWithTheirOwnDelays) {
  ui::ManualClock clock;
  Move(*popup, AtGrid(40, 10));  // a one-frame emoticon: no animation
  EXPECT_EQ(popup->hover(), 1);
  EXPECT_TRUE(popup->stopped());
  Move(*popup, AtGrid(10, 10));
  ASSERT_FALSE(popup->stopped());
  // Frame 0 lasts its 50 ms, up to 50 ms in all. Frame 1 has a delay of 0 and is shown for 100 ms,
  // until 150; frame 2 lasts 70 ms, until 220, and then the cycle begins again. Each change is
  // checked one millisecond before it and on it.
  const struct {
    uint32_t advance;
    int frame;
  } steps[] = {{49, 0}, {1, 1}, {99, 1}, {1, 2}, {69, 2}, {1, 0}, {50, 1}};
  uint32_t at = 0;
  for (const auto& step : steps) {
    clock.Advance(step.advance);
    at += step.advance;
    EXPECT_EQ(popup->frame(), step.frame) << at << " ms";
  }
  Move(*popup, AtGrid(28, 10));
  EXPECT_EQ(popup->hover(), -1);
  EXPECT_TRUE(popup->stopped());
  EXPECT_TRUE(popup->toolTip().isEmpty());
}

TEST(EmotionWindowPictures, LargerPicturesAreScaledToTheBoxAndMuchLargerOnesSharpened) {
  testing_support::EnsureWidgetApp();
  const QImage small = Pattern(16, 16);
  const QImage medium = Pattern(25, 25);
  const QImage wide = Pattern(40, 10);
  FaceSet set;
  set.Add(FaceOf(u"a", {{small, 0}}));
  set.Add(FaceOf(u"b", {{medium, 0}}));
  set.Add(FaceOf(u"c", {{wide, 0}}));
  // The pictures are compared without a PopUp, so their scaling must not depend on the window
  // being opened.
  const EmotionWindow w(set);
  const auto picture = [&](int i) { return w.faces().Get(i)->frames[0].first; };
  EXPECT_EQ(picture(0), small);
  const auto scaled = [](const QImage& image) {
    return image.scaled(20, 20, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  };
  EXPECT_EQ(picture(1), scaled(medium));
  EXPECT_EQ(picture(2).size(), QSize(20, 20));
  // First shows that plain scaling is not the whole result, so the sharpened comparison after it
  // cannot pass by chance. The 25 pixel picture above is scaled without being sharpened.
  EXPECT_NE(picture(2), scaled(wide));
  EXPECT_EQ(picture(2), jwbase::SharpenImage(scaled(wide), 40));
  EXPECT_EQ(set.Get(1)->frames[0].first, medium) << "the source set stays as it was";
}

TEST(EmotionWindowPlacement, OpensUnderTheAnchorTopOrAboveItWhenTheWorkAreaEnds) {
  testing_support::EnsureWidgetApp();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  auto* below = new EmotionWindow(Faces());
  below->PopUp(nullptr, area.left() + 10, area.top() + 100, area.top() + 188, 215, true);
  EXPECT_EQ(below->geometry(), QRect(area.left() + 10, area.top() + 100, 215, 90));
  auto* above = new EmotionWindow(Faces());
  // A height of 90 from here would pass the bottom of the work area, so the window goes above
  // instead: from top - 90 to top - 1, ending right over the anchor's top.
  const int top = area.bottom() - 40;
  above->PopUp(nullptr, area.left() + 10, top, top + 88, 215, false);
  EXPECT_EQ(above->geometry(), QRect(area.left() + 10, top - 90, 215, 90));
  delete below;
  delete above;
}

}  // namespace
}  // namespace jwtalk
