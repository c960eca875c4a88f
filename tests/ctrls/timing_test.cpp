// The manual clock, delayed calls and animators: all timing driven by hand.
#include "ctrls/animator.h"
#include "ctrls/delay_call.h"
#include "support/qt_widget_app.h"
#include "ui/time_callback.h"
#include "ui/ui_clock.h"

#include <QScrollBar>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class Timing : public testing::Test {
 protected:
  void SetUp() override { testing_support::EnsureWidgetApp(); }
  ui::ManualClock clock;
};

TEST_F(Timing, ClockRunsCallbacksInDueOrderAndRepeatsLateOnce) {
  QObject owner;
  std::vector<std::pair<char, uint32_t>> runs;
  ui::SetTimeCallback(&owner, 30, [&] { runs.emplace_back('a', clock.now()); }, 1);
  ui::SetTimeCallback(&owner, -20, [&] { runs.emplace_back('r', clock.now()); }, 2);
  clock.Advance(50);
  const uint32_t t0 = 1000;
  EXPECT_EQ(runs, (std::vector<std::pair<char, uint32_t>>{
                      {'r', t0 + 20}, {'a', t0 + 30}, {'r', t0 + 40}}));
  runs.clear();
  clock.Skip(100);  // the UI thread was busy: one late run, then the period again
  clock.Advance(0);
  clock.Advance(19);
  EXPECT_EQ(runs, (std::vector<std::pair<char, uint32_t>>{{'r', t0 + 150}}));
  ui::KillTimeCallback(&owner, 2);
  clock.Advance(100);
  EXPECT_EQ(runs.size(), 1u);
  EXPECT_FALSE(ui::ExistsTimeCallback(&owner, 2));
}

TEST_F(Timing, DelayCallCoalescesBursts) {
  struct Case {
    const char* name;
    int post_every;  // 0: a single post
    int run_for;
    std::vector<uint32_t> expected;  // times of the runs, from the first post
  };
  const std::vector<Case> cases = {
      {"single post runs after the quiet delay", 0, 600, {50}},
      {"posts every 30 ms run once per maximum delay", 30, 1100, {500, 1010}},
      {"posts every 60 ms run after each quiet delay", 60, 130, {50, 110}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctrls::DelayCall call;
    const uint32_t begin = clock.now();
    std::vector<uint32_t> runs;
    for (int t = 0; t < c.run_for; t += 10) {
      if (t == 0 || (c.post_every > 0 && t % c.post_every == 0)) {
        call.Post(50, 500, [&] { runs.push_back(clock.now() - begin); });
      }
      clock.Advance(10);
    }
    EXPECT_EQ(runs, c.expected);
  }
}

TEST_F(Timing, DelayCallDestroyedWhilePendingNeverRuns) {
  bool ran = false;
  {
    ctrls::DelayCall call;
    call.Post(50, 500, [&] { ran = true; });
  }
  clock.Advance(1000);
  EXPECT_FALSE(ran);
}

TEST(Easing, SeriesOfTheTwoEasings) {
  std::vector<int> in_out, motion, motion_back;
  for (int s = 0; s <= 8; ++s) {
    in_out.push_back(ctrls::EaseInOut(0, 100, s, 8));
    motion.push_back(ctrls::EaseMotion(0, 100, s, 8));
    motion_back.push_back(ctrls::EaseMotion(100, 0, s, 8));
  }
  EXPECT_EQ(in_out, (std::vector<int>{0, 3, 12, 28, 50, 72, 88, 97, 100}));
  EXPECT_EQ(motion, (std::vector<int>{0, 8, 32, 68, 92, 100, 104, 102, 100}));
  EXPECT_EQ(motion_back[6], -4);
  EXPECT_EQ(motion_back[7], -2);
}

// Records what an animator reports, and when.
struct Trace {
  std::vector<std::string> events;
  void Attach(ctrls::Animator& a, ui::ManualClock& clock) {
    a.WhenStart = [this, &clock] { events.push_back("start@" + std::to_string(clock.now())); };
    a.WhenStep = [this, &clock](QWidget*, int step, int steps) {
      events.push_back(std::to_string(step) + "/" + std::to_string(steps) + "@" +
                       std::to_string(clock.now()));
    };
    a.WhenFinish = [this, &clock] { events.push_back("finish@" + std::to_string(clock.now())); };
  }
};

TEST_F(Timing, AnimatorStepsOnTimeAndDeletesItself) {
  QWidget control;
  Trace trace;
  QPointer<ctrls::Animator> a = new ctrls::Animator(&control);
  a->SetParams(0, 0);  // 100 ms, one step
  trace.Attach(*a, clock);
  a->Start();
  clock.Advance(250);
  EXPECT_EQ(trace.events, (std::vector<std::string>{"start@1000", "0/1@1000", "finish@1100"}));
  EXPECT_TRUE(a.isNull());
}

TEST_F(Timing, AnimatorCatchesUpOnLateTicks) {
  QWidget control;
  Trace trace;
  QPointer<ctrls::Animator> a = new ctrls::Animator(&control);
  a->SetParams(100, 8);
  trace.Attach(*a, clock);
  a->Start();
  clock.Advance(100);  // step 1 on time
  clock.Skip(250);     // the next tick comes 3.5 periods after the start of step 1
  clock.Advance(0);
  clock.Skip(1000);  // far past the end: finishes instead of stepping
  clock.Advance(0);
  EXPECT_EQ(trace.events, (std::vector<std::string>{"start@1000", "0/8@1000", "1/8@1100",
                                                    "3/8@1350", "finish@2350"}));
  EXPECT_TRUE(a.isNull());
}

TEST_F(Timing, AnimatorWithoutAutoDeleteGoesIdle) {
  QWidget control;
  auto* a = new ctrls::Animator(&control);
  a->SetParams(50, 3);
  a->SetAutoDelete(false);
  a->Start();
  clock.Advance(200);
  EXPECT_EQ(a->step(), -1);
  EXPECT_FALSE(a->IsRunning());
  a->Start();  // can run again
  EXPECT_EQ(a->step(), 0);
  // The control's destruction deletes it (checked by ASan on the next tick).
}

TEST_F(Timing, DestroyingTheControlMidAnimationDeletesItsAnimators) {
  auto control = std::make_unique<QWidget>();
  QPointer<ctrls::MotionAnimator> a = new ctrls::MotionAnimator(control.get(), ctrls::EaseInOut);
  a->target = QRect(100, 100, 50, 50);
  a->SetParams(30, 8);
  int steps = 0;
  a->WhenStep = [&](QWidget*, int, int) { ++steps; };
  a->Start();
  clock.Advance(60);
  EXPECT_EQ(steps, 3);
  control.reset();
  EXPECT_TRUE(a.isNull());
  clock.Advance(500);
  EXPECT_EQ(steps, 3);
}

TEST_F(Timing, MotionAnimatorMovesTheControlAndSkipsAStillTarget) {
  QWidget control;
  control.setGeometry(0, 0, 10, 10);
  auto* still = new ctrls::MotionAnimator(&control, ctrls::EaseMotion);
  bool started = false;
  still->WhenStart = [&] { started = true; };
  still->Start();
  EXPECT_FALSE(started);  // deleted on its first tick
  EXPECT_TRUE(ctrls::AnimatorsOf(&control).empty());

  auto* grow = new ctrls::MotionAnimator(&control, ctrls::EaseMotion);
  grow->target = QRect(0, 0, 110, 10);
  grow->SetParams(30, 8);
  std::vector<int> widths;
  grow->WhenStep = [&](QWidget* c, int, int) { widths.push_back(c->width()); };
  grow->Start();
  clock.Advance(300);
  widths.push_back(control.width());
  // Each width is the one of the step before: WhenStep runs before the step moves the control.
  EXPECT_EQ(widths, (std::vector<int>{10, 10, 18, 42, 78, 102, 110, 114, 112}));
  EXPECT_EQ(control.width(), 112);  // the finish leaves the last step's place
}

TEST_F(Timing, ScrollBarAnimatorGlidesOnceThenStopsOnASecondScroll) {
  QScrollBar bar(Qt::Vertical);
  bar.setRange(0, 1000);
  auto* first = new ctrls::ScrollBarPosAnimator(&bar, ctrls::EaseInOut);
  QPointer<ctrls::ScrollBarPosAnimator> a = new ctrls::ScrollBarPosAnimator(&bar, ctrls::EaseInOut);
  EXPECT_EQ(ctrls::AnimatorsOf(&bar), std::vector<ctrls::Animator*>{a.data()});
  (void)first;
  a->SetParams(30, 8);
  a->SetAutoDelete(false);
  a->Bind();
  clock.Advance(1000);
  bar.setValue(400);  // the user scrolls: the bar goes back and glides
  EXPECT_EQ(bar.value(), 0);
  clock.Advance(90);
  EXPECT_EQ(bar.value(), ctrls::EaseInOut(0, 400, 3, 8));
  clock.Advance(60);
  bar.setValue(700);  // 150 ms later: the glide ends where the user put the bar
  EXPECT_EQ(bar.value(), 700);
  clock.Advance(300);
  EXPECT_EQ(bar.value(), 700);
  ASSERT_FALSE(a.isNull());
}

}  // namespace
