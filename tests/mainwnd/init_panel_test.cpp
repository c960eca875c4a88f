/*
 * Checks the start panel inside a skinned frame: its size, the settings button and its callback,
 * the connect button's look per language, and dragging the frame by the panel's empty area. Looks
 * come from the skin text below, so each test loads it before building a panel. The two screen
 * tests run twice: the first run starts the same test in a child on Xvfb and returns with its
 * result, and the child does the work.
 */
#include "mainwnd/init_panel.h"

#include "config/config_impl.h"
#include "skin/bind/skin_items.h"
#include "skin/skin_loading.h"
#include "support/qt_widget_app.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

#include <QPainter>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;

// A main-window frame in the client's blue and the settings button's three looks.
constexpr char kSkin[] = R"(
main_frame
{
    has_nc false
    bg "#ff0968cd[8,30,8,8]"
    title_height 30
    borders "[4,4,4,4]"
    closebox { posx right[0,36]
        posy top[0,24]
        SetLabel "x" }
    minbox { posx right[36,28]
        posy top[0,24]
        SetLabel "-" }
    maxbox { posx right[-100,28]
        posy top[-100,24] }
    restorebox { posx right[-100,28]
        posy top[-100,24] }
}
main_setup_btn
{
    look0 "#0968cd"
    look1 "#3d8be0"
    look2 "#064a91"
    look3 "#9bb7d6"
    textcolor0 "#ffffff"
    textcolor1 "#ffffff"
    textcolor2 "#ffffff"
    textcolor3 "#eeeeee"
    SetLabel "S"
}
connect_btn_en { SetLabel "Connect" }
connect_btn { SetLabel "连接" }
)";

void LoadSkin() {
  testing_support::EnsureWidgetApp();
  skin::InstallSkinBindings();
  ASSERT_TRUE(skin::LoadSkinFromText(kSkin, {}));
}

// The window and the owner are declared before the panel, which is given pointers to both, so they
// exist before it and outlive it. The panel is built before the frame gets its skin and size, and
// so has to follow both.
struct Frame {
  explicit Frame(std::function<void()> settings) : panel(std::move(settings), &owner, &window) {
    skin::SetSkin<ctrls::AnimateNcWindow>(&window, "main_frame");
    window.SetTitle(QStringLiteral("Zarn"));
    window.resize(300, 520);
    window.move(40, 40);
  }
  ctrls::AnimateNcWindow window;
  QWidget owner;
  InitPanel panel;
};

TEST(InitPanel, FillsTheFramePlacesTheSettingsButtonAndCallsTheSettings) {
  LoadSkin();
  int settings = 0;
  Frame frame([&] { ++settings; });
  frame.window.show();
  // The panel was made before the resize to 300 by 520, so this holds only if it follows its
  // window.
  EXPECT_EQ(frame.panel.geometry(), frame.window.rect());
  EXPECT_EQ(frame.panel.owner(), &frame.owner);
  // The button is as large as the skin's minbox, 28 by 24, and ends at 207 + 28 = 235 of the 300
  // pixels, which leaves 65 to its right.
  EXPECT_EQ(frame.panel.setup_button().geometry(), QRect(207, 0, 28, 24));
  EXPECT_EQ(frame.panel.setup_button().text(), QStringLiteral("S"));  // its skin item
  QTest::mouseClick(&frame.panel.setup_button(), Qt::LeftButton);
  EXPECT_EQ(settings, 1);
}

TEST(InitPanel, TheConnectButtonLooksFollowTheLanguage) {
  struct Case {
    const char* language;
    const char* item;
  };
  // An empty language counts as English, both Chinese ones share an item, and another language
  // gets no item at all.
  const Case cases[] = {{"", "connect_btn_en"},
                        {"EN-US", "connect_btn_en"},
                        {"ZH-CN", "connect_btn"},
                        {"ZH-TW", "connect_btn"},
                        {"DE-DE", ""}};
  LoadSkin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    EXPECT_EQ(InitPanel::ConnectButtonSkinItem(c.language), c.item);
    // Set before the panel is built, since the constructor chooses the button's item; hence a new
    // panel for each row.
    jwbase::AppConfig().SetValue("main.Language", std::string(c.language));
    InitPanel panel({}, nullptr);
    EXPECT_EQ(skin::GetSkinItemKey(&panel.connect_button()), c.item);
  }
}

TEST(InitPanelScreens, InAThreeHundredPixelFrame) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({}));
    return;
  }
  LoadSkin();
  Frame frame({});
  ASSERT_TRUE(testing_support::SaveWindowPng(frame.window, "init_panel"));
}

// The panel's empty area moves the frame, as the caption does (with a window manager, which
// takes the move over).
TEST(InitPanelScreens, TheEmptyAreaMovesTheFrame) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  LoadSkin();
  Frame frame({});
  frame.window.show();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return frame.window.windowHandle()->isExposed(); }, 10s));
  // The condition is never true, so this just handles events for half a second. The start position
  // is read afterwards, or the window manager's own placing would pass for a part of the drag.
  testing_support::WaitUntilProcessingEvents([] { return false; }, 500ms);  // placed by the WM
  const QPoint start = frame.window.geometry().topLeft();
  const QPoint from = frame.panel.mapToGlobal(QPoint(150, 300));
  ASSERT_TRUE(testing_support::FakePointerMove(from.x(), from.y()));
  ASSERT_TRUE(testing_support::FakeLeftButton(true));
  const QPoint by(50, 40);
  // The window manager takes the move over in its own time: the window follows the pointer,
  // give or take the first step.
  const auto followed = [&] {
    const QPoint shift = frame.window.geometry().topLeft() - start;
    // Four fifths of the way is enough: 40 of 50 pixels across and 32 of 40 down.
    return shift.x() >= by.x() * 8 / 10 && shift.y() >= by.y() * 8 / 10;
  };
  bool moved = false;
  for (int step = 1; step <= 20 && !moved; ++step) {
    // Step 1 moves the pointer by (5, 4) and step 10 by the full (50, 40); later steps stay there
    // and only give the window more time, 100 ms each.
    const QPoint at = from + by * std::min(step, 10) / 10;
    ASSERT_TRUE(testing_support::FakePointerMove(at.x(), at.y()));
    moved = testing_support::WaitUntilProcessingEvents(followed, 100ms);
  }
  ASSERT_TRUE(testing_support::FakeLeftButton(false));
  // A window that lags behind gets 3 more seconds after the button is released; one that has
  // already followed skips the wait.
  moved = moved || testing_support::WaitUntilProcessingEvents(followed, 3s);
  EXPECT_TRUE(moved) << frame.window.geometry().x() << "," << frame.window.geometry().y()
                     << " from " << start.x() << "," << start.y();
}

}  // namespace
}  // namespace jwtalk
