// GIF, animation, fade and progress controls and the step timer, on the manual clock.
#include "ctrls/anim_ctrls.h"
#include "support/fixtures.h"
#include "support/qt_widget_app.h"
#include "ui/ui_clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// The clock is a fixture member, so it exists before the controls made in the test bodies and
// outlives them.
class AnimCtrls : public testing::Test {
 protected:
  void SetUp() override { testing_support::EnsureWidgetApp(); }
  ui::ManualClock clock;
};

// Transparent pixels compare equal whatever colour they carry.
bool SamePicture(const QImage& a_in, const QImage& b_in, QString* where) {
  // Both images are brought to one unpremultiplied format, so a difference in storage format alone
  // does not count.
  const QImage a = a_in.convertToFormat(QImage::Format_ARGB32);
  const QImage b = b_in.convertToFormat(QImage::Format_ARGB32);
  // The size is checked first because the loops use a's bounds to read b as well.
  if (a.size() != b.size()) {
    *where = QStringLiteral("size");
    return false;
  }
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (qAlpha(p) == 0 && qAlpha(q) == 0) continue;
      if (p != q) {
        *where = QStringLiteral("%1,%2: %3 vs %4").arg(x).arg(y).arg(p, 8, 16).arg(q, 8, 16);
        return false;
      }
    }
  }
  return true;
}

// Each reference image is a whole picture, so a file that stores only the changed part of a frame
// passes only if the control draws it over the earlier ones.
TEST_F(AnimCtrls, GifFramesPaintLikeTheCoalescedFramesOfTheImageTools) {
  for (auto [name, frames] : std::vector<std::pair<std::string, int>>{
           {"interlaced", 1}, {"local_table", 3}, {"optimised", 4}}) {
    SCOPED_TRACE(name);
    ctrls::GifCtrl gif;
    gif.show();
    ASSERT_TRUE(gif.Load(testing_support::FixturePath("ctrls/" + name + ".gif").string()));
    for (int i = 0; i < frames; ++i) {
      const QImage expected(QString::fromStdString(
          testing_support::FixturePath("ctrls/" + name + "_coalesced_" + std::to_string(i) + ".png")
              .string()));
      QString where;
      EXPECT_TRUE(SamePicture(gif.picture(), expected, &where)) << "frame " << i << " " << where.toStdString();
      clock.Advance(100);  // the files' frames last 10 hundredths
    }
  }
}

// A failed load leaves the control free for another try, whereas a successful one is final: the
// later call returns false and the 20x20 picture stays.
TEST_F(AnimCtrls, GifThatCannotBeOpenedLeavesTheControlIdleAndASecondLoadChangesNothing) {
  ctrls::GifCtrl gif;
  EXPECT_FALSE(gif.Load("/nonexistent/x.gif"));
  EXPECT_TRUE(gif.picture().isNull());
  ASSERT_TRUE(gif.Load(testing_support::FixturePath("ctrls/optimised.gif").string()));
  EXPECT_FALSE(gif.Load(testing_support::FixturePath("ctrls/interlaced.gif").string()));
  EXPECT_EQ(gif.picture().size(), QSize(20, 20));
}

TEST_F(AnimCtrls, AHiddenGifHoldsItsFrameAndGoesOnWhenShownAgain) {
  ctrls::GifCtrl gif;
  gif.show();
  ASSERT_TRUE(gif.Load(testing_support::FixturePath("ctrls/optimised.gif").string()));
  EXPECT_EQ(gif.frame_index(), 1);  // the next frame: the first is on show
  clock.Advance(100);
  EXPECT_EQ(gif.frame_index(), 2);
  gif.hide();
  clock.Advance(1000);
  EXPECT_EQ(gif.frame_index(), 2) << "a hidden animation went on";
  gif.show();
  // Showing the control moves it on at once, without any clock time. The file has four frames, so
  // the index after 3 is 0.
  EXPECT_EQ(gif.frame_index(), 3);
  clock.Advance(100);
  EXPECT_EQ(gif.frame_index(), 0);
}

TEST_F(AnimCtrls, AnimationShowsEachFrameForItsOwnDelay) {
  ctrls::AnimationCtrl animation;
  QImage red(4, 4, QImage::Format_ARGB32_Premultiplied);
  red.fill(Qt::red);
  animation.AddFrame(red, 30);
  animation.AddFrame(red, 70);
  animation.Start();
  std::vector<int> seen;
  // Samples at 0, 10 and 20 ms fall in the first frame's 30 ms, those from 30 to 90 in the
  // second's 70. At 100 ms the round starts again. Unlike the GIF control's, this index is the
  // frame on show.
  for (int t = 0; t < 200; t += 10) {
    seen.push_back(animation.frame_index());
    clock.Advance(10);
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}));
  animation.Stop();  // at 200 ms: the first frame again
  clock.Advance(500);
  EXPECT_EQ(animation.frame_index(), 0);
  EXPECT_TRUE(animation.isHidden());
}

TEST_F(AnimCtrls, FadeRisesHoldsFallsAndClosesAt1650) {
  // Held by a guarded pointer because the control deletes itself after closing. The alpha goes up
  // by 150 / 10 = 15 a step. Ten steps of 50 ms up, 700 ms of hold and nine steps down make 500 +
  // 700 + 450 = 1650 ms.
  QPointer<ctrls::FadeCtrl> fade = new ctrls::FadeCtrl(700, 50, 10, 150);
  std::vector<int> alphas;
  uint32_t closed_at = 0;
  fade->WhenAlpha = [&](int alpha) { alphas.push_back(alpha); };
  // The clock has not moved before Start, so taking off its starting value of 1000 gives the time
  // since then.
  fade->WhenClose = [&] { closed_at = clock.now() - 1000; };
  fade->Start();
  clock.Advance(3000);
  EXPECT_EQ(alphas, (std::vector<int>{0, 15, 30, 45, 60, 75, 90, 105, 120, 135, 150, 135, 120,
                                      105, 90, 75, 60, 45, 30, 15}));
  EXPECT_EQ(closed_at, 1650u);
  // No event loop runs here, so the deferred deletion has to be carried out by hand before the
  // pointer can become null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(fade.isNull());
}

TEST_F(AnimCtrls, ProgressBarWidth) {
  ctrls::ProgressCtrl progress;
  progress.resize(200, 10);
  // The width is rounded down: 200 * 1 / 3 gives 66. A total of 0 counts as complete and fills the
  // bar instead of dividing by zero.
  for (auto [position, total, width] : std::vector<std::tuple<int, int, int>>{
           {0, 100, 0}, {50, 100, 100}, {1, 3, 66}, {1, 0, 200}, {100, 100, 200}}) {
    progress.Set(position, total);
    EXPECT_EQ(progress.BarWidth(), width) << position << "/" << total;
  }
  const QImage shot = progress.grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(10, 5)), QColor(0, 0, 128));
  // With a width of 0 the same pixel shows the background.
  progress.Set(0, 1);
  EXPECT_EQ(QColor(progress.grab().toImage().pixel(10, 5)), QColor(Qt::white));
}

TEST_F(AnimCtrls, StepTimerRunsEveryStepAndSkipsLateOnes) {
  ctrls::StepTimer timer;
  std::vector<std::pair<int, int>> calls;
  timer.Start([&](int step, int steps) { calls.emplace_back(step, steps); }, 0, 100);
  clock.Advance(1000);
  // Two steps mean three calls, since both step 0 and the last step are reported.
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));
  EXPECT_FALSE(timer.IsRunning());

  calls.clear();
  timer.Start([&](int step, int) { calls.emplace_back(step, 0); }, 7, -500);
  clock.Advance(500);
  // Step 1 ran at 500 ms, and the jump leads to 2200. The step follows from the time, 2200 / 500 =
  // 4, so 2 and 3 are dropped instead of being run late.
  clock.Skip(1700);  // the UI thread was busy for three ticks
  // Lets the overdue tick run without moving the time any further.
  clock.Advance(0);
  clock.Advance(5000);
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}}));

  calls.clear();
  timer.Start([&](int step, int steps) { calls.emplace_back(step, steps); }, 5, -100);
  // No time has passed: step 0 comes without waiting for a tick, and stopping with true jumps
  // straight to the last step, leaving out 1 to 4.
  timer.Stop(true);
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 5}, {5, 5}}));
}

}  // namespace
