// Picture buttons, the slide button and the mix-ins, with the timing on the manual clock.
#include "ctrls/mixins.h"
#include "ctrls/pic_buttons.h"
#include "ctrls/slip_button.h"
#include "support/qt_widget_app.h"
#include "ui/ui_clock.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class Buttons : public testing::Test {
 protected:
  void SetUp() override { testing_support::EnsureWidgetApp(); }
  // Part of the fixture, so it exists before a test's widgets and outlives them. Time moves only
  // when a test calls Advance, which makes the step counts exact.
  ui::ManualClock clock;
};

// Sends the enter and leave notices the desktop would send.
void Enter(QWidget& w) {
  // Sent directly, so the handler has run when this returns and the real pointer plays no part.
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), w.mapToGlobal(QPointF(2, 2)));
  QCoreApplication::sendEvent(&w, &enter);
}
void Leave(QWidget& w) {
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&w, &leave);
}

// The order of the looks matters: the fade on entering and leaving runs between the first and the
// second, black and light grey.
skin::ButtonStyle ColourButtons() {
  skin::ButtonStyle s;
  s.look = {ui::Look(QColor(0, 0, 0)), ui::Look(QColor(200, 200, 200)),
            ui::Look(QColor(100, 0, 0)), ui::Look(QColor(50, 50, 50))};
  return s;
}

TEST_F(Buttons, PressAndReleaseInsideClicksOnceAndEndsHotAfterThreeSteps) {
  // The button gets a pointer to the style, so the style is declared first and is destroyed last.
  const skin::ButtonStyle style = ColourButtons();
  ctrls::AnimatePicButton button;
  button.SetStyle(&style);
  button.resize(40, 20);
  int clicks = 0;
  button.WhenAction = [&] { ++clicks; };
  Enter(button);
  EXPECT_EQ(button.fade_state(), ctrls::AnimatePicButton::kToHot);
  std::vector<int> fades;
  // The value is read before each step: 25 directly on entering, then 50 and 75. The third step of
  // 50 ms ends the fade.
  for (int i = 0; i < 3; ++i) {
    fades.push_back(button.fade());
    clock.Advance(50);
  }
  EXPECT_EQ(fades, (std::vector<int>{25, 50, 75}));
  EXPECT_EQ(button.fade_state(), ctrls::AnimatePicButton::kHotStill);
  // The middle of a fade blends the two looks.
  Leave(button);
  clock.Advance(50);
  const QColor mid(button.grab().toImage().pixel(20, 10));
  // Half way between 0 and 200 in each channel is 100.
  EXPECT_EQ(mid, QColor(100, 100, 100));
  clock.Advance(200);
  EXPECT_EQ(button.fade_state(), ctrls::AnimatePicButton::kStill);

  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
  // A press shows at once, without a fade.
  EXPECT_EQ(button.fade_state(), ctrls::AnimatePicButton::kPressedStill);
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(clicks, 1);
  // Three steps of 50 ms. After a release inside, the button comes to rest in its hot look, and
  // after one outside in its normal look.
  clock.Advance(150);
  EXPECT_EQ(button.fade_state(), ctrls::AnimatePicButton::kHotStill);

  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
  // The button is 40 wide, so x = 90 is well outside.
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(90, 5));  // outside: no click
  EXPECT_EQ(clicks, 1);
  clock.Advance(150);
  EXPECT_EQ(button.fade_state(), ctrls::AnimatePicButton::kStill);
}

TEST_F(Buttons, IconBlendWithoutATotalShowsIconA) {
  ctrls::AnimateIconButton button;
  button.resize(20, 20);
  button.icon_a = QImage(8, 8, QImage::Format_ARGB32_Premultiplied);
  button.icon_a.fill(Qt::red);
  button.icon_b = QImage(8, 8, QImage::Format_ARGB32_Premultiplied);
  button.icon_b.fill(Qt::blue);
  // At (6, 6) the 8 by 8 icon covers pixels 6 to 13, so the pixel read at (9, 9) lies within it.
  button.icon_pos = QPoint(6, 6);
  struct Case {
    int total, position;
    QColor at_icon;
  };
  // A total of zero or less can't give a ratio, so icon A shows whatever the position. With 4 of 4
  // icon B shows alone; 1 of 2 splits 255 into 128 red and 127 blue.
  for (const Case& c : std::vector<Case>{{0, 0, Qt::red}, {-5, 3, Qt::red}, {4, 0, Qt::red},
                                         {4, 4, Qt::blue}, {2, 1, QColor(128, 0, 127)}}) {
    button.blend_total = c.total;
    button.blend_position = c.position;
    EXPECT_EQ(QColor(button.grab().toImage().pixel(9, 9)), c.at_icon) << c.total << "/" << c.position;
  }
}

TEST_F(Buttons, SlipButtonSlidesOutAndIn) {
  QWidget companion;
  companion.setGeometry(0, 0, 100, 40);
  jwtalk::SlipButton button(&companion);
  button.companion = &companion;
  button.setGeometry(0, 0, 100, 40);
  std::vector<int> tops;
  // Notes the position before each 30 ms step, so 180 ms gives six readings, the first being the
  // starting place.
  const auto record = [&](int ms) {
    for (int t = 0; t < ms; t += 30) {
      tops.push_back(button.y());
      clock.Advance(30);
    }
  };
  QCursor::setPos(companion.mapToGlobal(QPoint(500, 500)));  // away from the panel
  button.SlideOut();
  record(180);
  // The height of 40 is covered in five steps of 8 pixels, the last of them ending the slide.
  EXPECT_EQ(tops, (std::vector<int>{0, -8, -16, -24, -32, -40}));
  EXPECT_FALSE(button.sliding());
  button.SlideOut();  // already out of sight: nothing
  EXPECT_FALSE(button.sliding());

  tops.clear();
  button.SlideIn();
  record(180);
  EXPECT_EQ(tops, (std::vector<int>{-40, -32, -24, -16, -8, 0}));

  // Half way in, a slide-out takes two steps from where the button is.
  button.setGeometry(0, -20, 100, 40);
  tops.clear();
  button.SlideOut();
  record(90);
  EXPECT_EQ(tops, (std::vector<int>{-20, -30, -40}));
  // A slide-in during a slide-out starts from the hidden place.
  button.setGeometry(0, 0, 100, 40);
  button.SlideOut();
  clock.Advance(30);
  button.SlideIn();
  // No time passes after SlideIn, so the jump to -40 happens in the call itself.
  EXPECT_EQ(button.y(), -40);
}

TEST_F(Buttons, ClickTrackingAndKeyCallbacks) {
  ctrls::ClickTrackingCtrl<QWidget> area;
  area.resize(50, 50);
  int clicks = 0;
  area.WhenClick = [&] { ++clicks; };
  QTest::mouseClick(&area, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mousePress(&area, Qt::LeftButton, {}, QPoint(10, 10));
  // The area is 50 wide: releasing at x = 60 adds no click to the one above.
  QTest::mouseRelease(&area, Qt::LeftButton, {}, QPoint(60, 10));
  EXPECT_EQ(clicks, 1);

  ctrls::KeyCallbackCtrl<QLineEdit> edit;
  std::vector<uint32_t> keys;
  int enters = 0;
  edit.WhenKey = [&](uint32_t k) { keys.push_back(k); };
  edit.WhenEnter = [&] { ++enters; };
  bool editor_saw_enter = false;
  // returnPressed is the editor's own reaction to the key, so its absence shows that the callback
  // used the key up.
  QObject::connect(&edit, &QLineEdit::returnPressed, [&] { editor_saw_enter = true; });
  QTest::keyClick(&edit, Qt::Key_Return);
  // 13 is the carriage return code.
  EXPECT_EQ(keys, std::vector<uint32_t>{13});
  EXPECT_EQ(enters, 1);
  EXPECT_FALSE(editor_saw_enter);

  ctrls::EditKeyMouseCallBack<QLineEdit> editor;
  editor.setText(QStringLiteral("abc"));
  // Between "a" and "b", so a jump to either end would show as 0 or 3.
  editor.setCursorPosition(1);
  QTest::keyClick(&editor, Qt::Key_Up);
  QTest::keyClick(&editor, Qt::Key_Down);
  EXPECT_EQ(editor.cursorPosition(), 1);
}

// A monitor whose mouse position the test decides.
struct Monitor : ctrls::MouseMonitor<QWidget> {
  bool inside = false;
  std::vector<std::string> events;
  bool IsMouseIn() const override { return inside; }
  void MouseIn() override { events.push_back("in"); }
  void MouseOut() override { events.push_back("out"); }
};

TEST_F(Buttons, MouseMonitorNoticesLeavingWithinAPollWithoutALeaveEvent) {
  Monitor monitor;
  monitor.show();
  // Set before the enter event, so that the monitor's own question about the mouse agrees with the
  // event.
  monitor.inside = true;
  Enter(monitor);
  EXPECT_EQ(monitor.events, std::vector<std::string>{"in"});
  monitor.inside = false;  // onto a pop-up: no leave event comes
  // The poll comes after 100 ms: at 99 nothing has been noticed, and one millisecond later the
  // mouse is found gone.
  clock.Advance(99);
  EXPECT_EQ(monitor.events.size(), 1u);
  clock.Advance(1);
  EXPECT_EQ(monitor.events, (std::vector<std::string>{"in", "out"}));
  clock.Advance(1000);  // the poll stopped with the hover
  EXPECT_EQ(monitor.events.size(), 2u);
}

TEST_F(Buttons, TimeAccumulatorCountsClosedPeriodsOnly) {
  QString key;
  uint32_t reported = 0;
  {
    // The total is reported when the window is destroyed, so the block ends its life and the
    // results are kept outside.
    ctrls::TimeAccumulateUserEvent<QWidget> window;
    window.stat_name = QStringLiteral("100187");
    window.WhenStat = [&](const QString& k, uint32_t ms) {
      key = k;
      reported = ms;
    };
    window.accumulator().Touch();
    clock.Advance(9000);
    window.accumulator().Touch();
    clock.Advance(10000);  // idle: the period ends 10 s after the last touch
    window.accumulator().Touch();
    clock.Advance(3000);  // still open when the window goes
  }
  EXPECT_EQ(key, QStringLiteral("stat.100187"));
  // The touches at 0 and 9 s form one period that ends 10 s after the second: 9000 + 10000 =
  // 19000. The touch at 19 s opens another, whose 3 s are left out.
  EXPECT_EQ(reported, 19000u);

  bool called = false;
  {
    // With neither a name nor a touch, its destruction reports nothing.
    ctrls::TimeAccumulateUserEvent<QWidget> nameless;
    nameless.WhenStat = [&](const QString&, uint32_t) { called = true; };
  }
  EXPECT_FALSE(called);
}

}  // namespace
