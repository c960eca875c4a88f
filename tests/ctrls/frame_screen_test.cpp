// Framed windows on a real X server: what they look like, and drags with and without a
// window manager.
#include "ctrls/compositor.h"
#include "ctrls/nc_window.h"
#include "frame_fixture.h"
#include "support/qt_widget_app.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

#include <QGuiApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include <thread>

namespace {

using testing_support::InScreenChild;
using testing_support::RunThisTestOnXvfb;

ctrls::NcCtrlBase::Style ScreenStyle(int shadow) {
  ctrls::NcCtrlBase::Style s = ctrls_test::FixtureFrameStyle(shadow);
  s.borders = QRect(QPoint(8, 8), QPoint(8, 8));
  s.title_height = 26;
  s.title_color_nofocus = QColor(220, 220, 220);
  s.title_pos = {{ui::PosAxis::Align::kSize, 14, 96}, {ui::PosAxis::Align::kLeft, 14, 20}};
  QFont font = s.font;
  font.setBold(true);
  s.font = font;
  return s;
}

// A window of the client's kind: a framed window with some content.
struct SampleWindow {
  explicit SampleWindow(const ctrls::NcCtrlBase::Style& style, const QString& title) {
    window.SetStyle(&style);
    window.SetTitle(title);
    window.resize(380, 240);
    window.move(120, 100);
    box_style.look = {ui::Look(QColor(0x2f, 0x5d, 0x8c)), ui::Look(QColor(0x4a, 0x86, 0xc5)),
                      ui::Look(QColor(0x1d, 0x3f, 0x63)), ui::Look(QColor(0x80, 0x80, 0x80))};
    box_style.textcolor = {QColor(Qt::white), QColor(Qt::white), QColor(Qt::white),
                           QColor(200, 200, 200)};
    const QString glyphs[] = {QStringLiteral("\u2013"), QStringLiteral("\u25a1"),
                              QStringLiteral("\u2750"), QStringLiteral("\u00d7")};
    int i = 0;
    for (ctrls::Button* box : window.boxes()) {
      box->SetStyle(&box_style);
      box->setText(glyphs[i++]);
    }
    auto* text = new QLabel(QStringLiteral("Hello. 你好，这是一个测试窗口。"), &window);
    text->setGeometry(24, 60, 330, 60);
    text->setWordWrap(true);
  }
  skin::ButtonStyle box_style;
  ctrls::NcWindow window;
};

bool WaitFor(const std::function<bool()>& done) {
  return testing_support::WaitUntilProcessingEvents(done, std::chrono::seconds(10));
}

TEST(FrameScreens, SoftEdgeAndDropShadowOnACompositedDesktop) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({.window_manager = true, .compositor = true}));
    return;
  }
  testing_support::EnsureWidgetApp();
  ASSERT_TRUE(ctrls::CompositorActive());
  for (int shadow : {8, -1}) {
    const ctrls::NcCtrlBase::Style style = ScreenStyle(shadow);
    SampleWindow sample(style, QStringLiteral("Zarn — 聊天窗口 with a title long enough to be cut"));
    EXPECT_TRUE(sample.window.frame().translucent());
    ASSERT_TRUE(testing_support::SaveWindowPng(
        sample.window, "frame_composited_shadow" + std::to_string(shadow == -1 ? 0 : shadow)));
  }
}

TEST(FrameScreens, BareServerShowsTheOpaqueMaskedFrame) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({}));
    return;
  }
  testing_support::EnsureWidgetApp();
  ASSERT_FALSE(ctrls::CompositorActive());
  const ctrls::NcCtrlBase::Style style = ScreenStyle(8);
  SampleWindow sample(style, QStringLiteral("Zarn"));
  EXPECT_FALSE(sample.window.frame().translucent());
  ASSERT_TRUE(testing_support::SaveWindowPng(sample.window, "frame_bare_shadow8"));
}

// Presses the left button at `from` (global), moves towards `to` and keeps the pointer there
// until `done` (the window manager takes the drag over in its own time), then releases.
bool Drag(QPoint from, QPoint to, const std::function<bool()>& done) {
  if (!testing_support::FakePointerMove(from.x(), from.y())) return false;
  QCoreApplication::processEvents();
  if (!testing_support::FakeLeftButton(true)) return false;
  WaitFor([] { return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0; });
  int step = 0;
  const bool during = testing_support::WaitUntil(done, std::chrono::seconds(3), [&] {
    step = std::min(step + 1, 8);
    const QPoint p = from + (to - from) * step / 8;
    (void)testing_support::FakePointerMove(p.x(), p.y());
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  });
  (void)testing_support::FakeLeftButton(false);
  WaitFor([] { return (QGuiApplication::mouseButtons() & Qt::LeftButton) == 0; });
  // A window manager may apply the last step only when the button goes up.
  return during || WaitFor(done);
}

void CheckDrags(ctrls::NcWindow& window) {
  // A window manager places a new window in its own time: start from where it settled.
  QRect start = window.geometry();
  int same = 0;
  WaitFor([&] {
    QGuiApplication::sync();
    same = window.geometry() == start ? same + 1 : 0;
    start = window.geometry();
    return same >= 5;
  });
  // The caption band moves the window.
  const QPoint caption = window.mapToGlobal(QPoint(200, 20));
  EXPECT_TRUE(Drag(caption, caption + QPoint(60, 40), [&] {
    return window.geometry().topLeft() == start.topLeft() + QPoint(60, 40);
  })) << "at " << window.geometry().x() << "," << window.geometry().y() << " from " << start.x() << "," << start.y();
  // The grip resizes it: a point of the grip inside the window's shape (the soft edge's faint
  // pixels are not the window's).
  const QRect moved = window.geometry();
  QPoint inside(window.width() - 1, window.height() - 1);
  while (!window.mask().isEmpty() && !window.mask().contains(inside)) inside -= QPoint(1, 1);
  const QPoint grip = window.mapToGlobal(inside);
  EXPECT_TRUE(Drag(grip, grip + QPoint(50, 30),
                   [&] { return window.size() == moved.size() + QSize(50, 30); }))
      << "size " << window.width() << "x" << window.height();
}

// Shows a sample window on the server and drags it by its caption and its grip.
void ShowAndDrag() {
  testing_support::EnsureWidgetApp();
  const ctrls::NcCtrlBase::Style style = ScreenStyle(8);
  SampleWindow sample(style, QStringLiteral("Drag me"));
  sample.window.show();
  ASSERT_TRUE(WaitFor([&] { return sample.window.windowHandle()->isExposed(); }));
  CheckDrags(sample.window);
}

TEST(FrameScreens, DragsMoveAndResizeThroughTheWindowManager) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({.window_manager = true, .compositor = true}));
    return;
  }
  ShowAndDrag();
}

TEST(FrameScreens, DragsFollowTheMouseWithoutAWindowManager) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({}));
    return;
  }
  ShowAndDrag();
}

}  // namespace
