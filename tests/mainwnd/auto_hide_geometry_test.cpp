// Edge docking and auto-hide on a window and screen of numbers, stepped by hand.

#include "mainwnd/auto_hide_geometry.h"

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

// Stands in for the window and its display. Moves take effect at once and the timer is only a
// flag, so a test decides when each animation step runs.
struct Screen final : AutoHideHost {
  QRect window{200, 0, 300, 400};
  QRect screen{0, 0, 1280, 1024};
  // Away from the default window, which covers x 200 to 499 and y 0 to 399 and touches the top
  // edge, so a first poll with auto-hide on hides it.
  QPoint pointer{900, 700};
  bool left_button = false;
  bool minimized = false;
  bool maximized = false;
  bool top_most = false;
  bool timer = false;
  // Plays a window manager that ignores requests to move the window.
  bool refuse_moves = false;
  bool open = true;
  mutable int display_asked = 0;  // reads of the pointer and its buttons

  QRect WindowRect() const override { return window; }
  QRect VirtualScreen() const override { return screen; }
  QPoint Pointer() const override {
    ++display_asked;
    return pointer;
  }
  bool LeftButtonDown() const override {
    ++display_asked;
    return left_button;
  }
  bool IsOpen() const override { return open; }
  bool IsMinimized() const override { return minimized; }
  bool IsMaximized() const override { return maximized; }
  bool IsTopMost() const override { return top_most; }
  void SetTopMost(bool on) override { top_most = on; }
  void MoveTo(QPoint top_left) override {
    if (!refuse_moves) window.moveTopLeft(top_left);
  }
  void StartAnimationTimer() override { timer = true; }
  void StopAnimationTimer() override { timer = false; }
};

// The geometry keeps working on s, so s is declared first and outlives it.
class AutoHide : public ::testing::Test {
 protected:
  AutoHide() { motion.SetAutoHide(true); }
  // Runs the animation until it stops; answers the tops it passed.
  std::vector<int> Slide() {
    std::vector<int> tops;
    // Ten steps are the limit, so an animation that never stops its timer fails the test's checks
    // instead of hanging it.
    for (int i = 0; i < 10 && s.timer; ++i) {
      motion.AnimateStep();
      tops.push_back(s.window.top());
    }
    return tops;
  }
  Screen s;
  AutoHideGeometry motion{s};
};

TEST_F(AutoHide, HidesAtTheTopInTwoStepsAndComesBackOverTheStrip) {
  motion.Poll();
  // The state changes when the slide starts, not when it ends.
  EXPECT_TRUE(motion.hidden());
  // The window is 400 high and ends at -397, which leaves a strip of 3 pixels. The first step
  // stops 100 short of the goal and the second covers the rest; the way back does the same with
  // -100 and 0.
  EXPECT_EQ(Slide(), (std::vector<int>{-297, -397}));
  EXPECT_TRUE(s.top_most);  // the strip stays reachable
  s.pointer = {300, 1};     // on the strip
  motion.Poll();
  EXPECT_EQ(Slide(), (std::vector<int>{-100, 0}));
  EXPECT_FALSE(motion.hidden());
  EXPECT_FALSE(s.top_most);  // as before hiding
  EXPECT_EQ(s.window.topLeft(), QPoint(200, 0));
}

TEST_F(AutoHide, DockingLinesAndEdges) {
  struct Row {
    const char* name;
    QRect window;
    QRect screen;
    bool docks;
    QPoint hidden_at;
  };
  // An edge docks below a distance of 10. The corner window is nearer to the left edge, 3 against
  // 4, yet the top wins. The right-edge window ends at 975 + 300 = 1275, 5 from the edge, and
  // hides at 1280 - 3 = 1277. On the screen that starts at -200 the hidden top is -200 - 400 + 3 =
  // -597.
  const Row rows[] = {
      {"9 px below the top docks", {200, 9, 300, 400}, {0, 0, 1280, 1024}, true, {200, -397}},
      {"10 px below does not", {200, 10, 300, 400}, {0, 0, 1280, 1024}, false, {}},
      {"the corner goes to the top", {3, 4, 300, 400}, {0, 0, 1280, 1024}, true, {3, -397}},
      {"left edge", {5, 300, 300, 400}, {0, 0, 1280, 1024}, true, {-297, 300}},
      {"right edge", {975, 300, 300, 400}, {0, 0, 1280, 1024}, true, {1277, 300}},
      {"top of a screen to the left of the primary", {-1000, -200, 300, 400},
       {-1280, -200, 2560, 1224}, true, {-1000, -597}},
      {"in the middle nothing", {500, 300, 300, 400}, {0, 0, 1280, 1024}, false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Screen screen;
    screen.window = row.window;
    screen.screen = row.screen;
    // Outside every window in the table, so the pointer never prevents hiding.
    screen.pointer = {2000, 2000};
    AutoHideGeometry geometry(screen);
    geometry.SetAutoHide(true);
    geometry.TryHide();
    EXPECT_EQ(geometry.hidden(), row.docks);
    for (int i = 0; i < 5 && screen.timer; ++i) geometry.AnimateStep();
    if (row.docks) {
      EXPECT_EQ(screen.window.topLeft(), row.hidden_at);
    }
  }
}

TEST_F(AutoHide, NothingWhileTheButtonIsHeldOrMaximised) {
  s.left_button = true;
  motion.Poll();
  EXPECT_FALSE(motion.hidden());
  s.left_button = false;
  // The window still touches the top edge and the button is up, so only the maximised state holds
  // it back.
  s.maximized = true;
  motion.Poll();
  EXPECT_FALSE(motion.hidden());
}

TEST_F(AutoHide, AForcedShowHoldsUntilThePointerWasOverIt) {
  motion.Poll();
  Slide();
  // True marks a show on request. It suspends hiding until the pointer has been reported over the
  // window, otherwise the next poll would take the window away again.
  motion.Unhide(true);
  Slide();
  EXPECT_EQ(s.window.top(), 0);
  motion.Poll();  // the pointer is away, but the window was shown on request
  EXPECT_FALSE(motion.hidden());
  // Only the report is made and the pointer itself stays away, so the very next poll may hide the
  // window.
  motion.PointerSeen();
  motion.Poll();
  EXPECT_TRUE(motion.hidden());
}

TEST_F(AutoHide, AMoveMidSlideAbandonsIt) {
  motion.Poll();
  motion.AnimateStep();
  s.window.moveTopLeft({600, 300});  // the user drags it
  // The step finds the window somewhere the slide did not put it and gives up, leaving it where
  // the user dragged it.
  motion.AnimateStep();
  EXPECT_FALSE(s.timer);
  EXPECT_FALSE(motion.hidden());
  EXPECT_FALSE(motion.animating());
  EXPECT_EQ(s.window.topLeft(), QPoint(600, 300));
}

TEST_F(AutoHide, ARefusedPlaceEndsTheSlideWithTheWindowUsable) {
  motion.Poll();  // docked where it is
  s.refuse_moves = true;
  s.window.moveTopLeft({200, 24});  // the window manager keeps it below its panel
  Slide();
  // Slide also returns after ten steps with the timer still running, so this check is what shows
  // that the animation ended by itself.
  EXPECT_FALSE(s.timer);
  EXPECT_FALSE(motion.hidden());
  EXPECT_FALSE(motion.animating());
}

TEST_F(AutoHide, SwitchingOffWhileHiddenBringsItBackAtOnce) {
  s.top_most = true;  // the user keeps the window on top
  motion.Poll();
  Slide();
  motion.SetAutoHide(false);
  // No animation step runs in between: switching off moves the window back within the call, since
  // nothing would slide it out later.
  EXPECT_EQ(s.window.topLeft(), QPoint(200, 0));
  EXPECT_FALSE(motion.hidden());
  EXPECT_TRUE(s.top_most);
  EXPECT_FALSE(s.timer);
}

// Top-most is put back only after a hide that changed it. This window never hid, so there is no
// earlier value to restore and the user's choice must stay.
TEST_F(AutoHide, SwitchingOffAShownWindowKeepsItsTopMost) {
  s.top_most = true;
  motion.SetAutoHide(false);
  EXPECT_TRUE(s.top_most);
}

// The owner polls only while a poll can change anything; a poll that cannot asks nothing of
// the pointer.
TEST_F(AutoHide, APollThatCanChangeNothingAsksNothingOfThePointerAndIsNotNeeded) {
  struct Row {
    const char* name;
    bool auto_hide;
    QRect window;
    bool asks;
    bool needed;
    bool open = true;
    bool maximized = false;
  };
  // A window reaching past an edge counts as being at it: 1100 + 300 = 1400 lies 120 beyond the
  // screen's right side. The closed and maximised rows touch the top edge and still need no poll.
  const Row rows[] = {
      {"auto-hide off, at the top edge", false, {200, 0, 300, 400}, false, false},
      {"away from every edge", true, {400, 300, 300, 400}, false, false},
      {"at the top edge", true, {400, 5, 300, 400}, true, true},
      {"at the right edge", true, {975, 300, 300, 400}, true, true},
      {"partly off the screen", true, {1100, 300, 300, 400}, true, true},
      {"closed, at the top edge", true, {400, 5, 300, 400}, false, false, false},
      {"maximized", true, {0, 0, 1280, 1024}, false, false, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Screen screen;
    screen.window = row.window;
    screen.open = row.open;
    screen.maximized = row.maximized;
    screen.pointer = row.window.center();  // over the window: nothing hides
    AutoHideGeometry geometry{screen};
    geometry.SetAutoHide(row.auto_hide);
    geometry.Poll();
    // The host counts each read of the pointer or the button, so zero means that the poll returned
    // before asking for either.
    EXPECT_EQ(screen.display_asked > 0, row.asks);
    EXPECT_EQ(geometry.PollNeeded(), row.needed);
    EXPECT_FALSE(geometry.hidden());
  }
}

// Both coordinates are corrected in one poll, from (-50, -30) to the screen's corner, although the
// pointer over the window rules out hiding.
TEST_F(AutoHide, AWindowPulledAboveTheScreenIsPutBack) {
  s.window = {-50, -30, 300, 400};
  s.pointer = {0, 100};  // over it: no hiding
  motion.Poll();
  EXPECT_EQ(s.window.topLeft(), QPoint(0, 0));
}

}  // namespace
}  // namespace jwtalk
