// The toast's timeline on the manual clock: fades, slides, the rests and the close.

#include "config/config_impl.h"
#include "notify/toast_timeline.h"
#include "ui/ui_clock.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using jwtalk::ToastTimeline;

// The window side as data: the pages, the pointer and the focus, and what the timeline did.
class Pages final : public jwtalk::ToastPages {
 public:
  explicit Pages(int count) : count(count) {}

  int PageCount() const override { return count; }
  int CurrentPage() const override { return current; }
  bool IsPriorityOnView() const override { return priority_pages.count(current) != 0; }
  bool IsMouseInside() override { return mouse_inside; }
  bool HasFocusInside() const override {
    // Counting the calls shows how often the timeline polls the focus; the counter is mutable
    // because the query is const.
    ++focus_checks;
    return focused;
  }
  bool IsBusy() const override { return busy; }
  // Turning the page reports back to the timeline, which measures later slides from that moment.
  // `timeline` must therefore be set before the clock reaches a slide.
  void ShowPage(int index) override {
    current = index;
    shown.push_back({ui::ManualClock::Installed()->now(), index});
    timeline->OnPageShown(index);
  }
  void SetOpacity(int alpha) override {
    opacity.push_back({ui::ManualClock::Installed()->now(), alpha});
  }
  // Notes the time and stops the timeline, so that no timer runs on after the close.
  void CloseToast() override {
    closed_at = ui::ManualClock::Installed()->now();
    timeline->Stop();
  }

  int count;
  int current = 0;
  std::set<int> priority_pages;
  bool mouse_inside = false;
  bool focused = false;
  bool busy = false;
  mutable int focus_checks = 0;
  ToastTimeline* timeline = nullptr;
  std::vector<std::pair<uint32_t, int>> shown;    // (time, page)
  std::vector<std::pair<uint32_t, int>> opacity;  // (time, alpha)
  // Zero stands for "not closed", which works because no test lets a toast close at time 0.
  uint32_t closed_at = 0;
};

// A toast on the manual clock, started at time 0.
struct Toast {
  // The parameter hides the member of the same name, so `this->pages` is needed to hand the
  // timeline the object and not the number. The two point at each other, so a Toast must not be
  // copied or moved.
  explicit Toast(int pages) : pages(pages), timeline(this->pages, ToastTimeline::Timing{}) {
    this->pages.timeline = &timeline;
    timeline.OnPageShown(0);
    timeline.Start();
  }
  // The order of these members matters: the clock must be in place before the timeline starts its
  // timers, and the timeline takes a reference to `pages`, which has to exist by then.
  ui::ManualClock clock{0};
  Pages pages;
  ToastTimeline timeline;
};

using Steps = std::vector<std::pair<uint32_t, int>>;

TEST(ToastTimeline, OneRecordFadesInWaitsFiveSecondsAndFadesOutToAClose) {
  Toast toast(1);
  toast.clock.Advance(5499);
  EXPECT_EQ(toast.pages.closed_at, 0u);
  toast.clock.Advance(1);
  // Three steps share 255, so each is 85. The wait of 5000 ms starts at 300 when the toast is
  // opaque, and the first step down falls on its end at 5300, so the close comes at 5500 and not
  // 5600.
  EXPECT_EQ(toast.pages.opacity,
            (Steps{{0, 0}, {100, 85}, {200, 170}, {300, 255}, {5300, 170}, {5400, 85}, {5500, 0}}));
  EXPECT_EQ(toast.pages.closed_at, 5500u);
  EXPECT_TRUE(toast.timeline.stopped());
  toast.clock.Advance(60000);  // nothing runs after the close
  EXPECT_EQ(toast.pages.opacity.size(), 7u);
}

TEST(ToastTimeline, SlidesTwoSecondsAfterTheFadeInAndEveryTwoSecondsThenFadesOut) {
  Toast toast(3);
  toast.clock.Advance(12000);
  EXPECT_EQ(toast.pages.shown, (Steps{{2300, 1}, {4300, 2}}));
  // The slide that finds the last page starts the wait: 6300 + 5000, then three steps.
  EXPECT_EQ(toast.pages.closed_at, 11500u);
}

TEST(ToastTimeline, WhatKeepsTheToastUp) {
  struct Case {
    const char* name;
    int pages;
    std::set<int> priority;
    bool mouse_inside, busy;
    Steps shown;
  };
  const std::vector<Case> cases = {
      {"a priority record stops the slide on it", 3, {1}, false, false, {{2300, 1}}},
      {"the mouse over the window", 3, {}, true, false, {}},
      {"a busy control", 3, {}, false, true, {}},
      {"a busy control on the last page", 1, {}, false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::ManualClock clock{0};
    Pages pages(c.pages);
    pages.priority_pages = c.priority;
    pages.mouse_inside = c.mouse_inside;
    pages.busy = c.busy;
    ToastTimeline timeline(pages, ToastTimeline::Timing{});
    pages.timeline = &timeline;
    timeline.Start();
    // A minute is far more than the 11.5 s in which three pages slide through and close when
    // nothing holds them.
    clock.Advance(60000);
    EXPECT_EQ(pages.shown, c.shown);
    EXPECT_EQ(pages.closed_at, 0u);
    // The last opacity set is that of the finished fade-in, so no fade-out had even begun.
    EXPECT_EQ(pages.opacity.back().second, 255);
  }
}

TEST(ToastTimeline, ARecordAddedDuringTheFadeOutMakesTheToastOpaqueAndSlidesToIt) {
  Toast toast(1);
  toast.clock.Advance(5400);
  ASSERT_EQ(toast.pages.opacity.back(), std::make_pair(5400u, 85));
  toast.pages.count = 2;
  toast.timeline.OnRecordAdded();
  EXPECT_EQ(toast.pages.opacity.back(), std::make_pair(5400u, 255));
  // Shown 5.4 s ago, longer than the 5 s of a new record: the slide is due at once.
  toast.clock.Advance(0);
  EXPECT_EQ(toast.pages.shown, (Steps{{5400, 1}}));
  toast.clock.Advance(20000);
  // The slide at 5400 shows the last page, and the next one, 2000 ms on, finds nothing further.
  // Then come the wait of 5000 and 200 for the two steps after the first: 12600 in all.
  EXPECT_EQ(toast.pages.closed_at, 5400u + 2000 + 5200);  // slide, then the wait and the steps
}

TEST(ToastTimeline, TheFirstSlideAfterAnAddCountsFromWhenThePageWasShown) {
  // Each pair is the time of the add and the time the slide is expected: 5000 ms after the page
  // was shown, or at once if that has passed, as with 6000.
  for (const auto& [added_at, slide_at] : Steps{{200, 5000}, {1200, 5000}, {4999, 5000}, {6000, 6000}}) {
    SCOPED_TRACE(added_at);
    ui::ManualClock clock{0};
    Pages pages(1);
    ToastTimeline timeline(pages, ToastTimeline::Timing{});
    pages.timeline = &timeline;
    // Start is left out on purpose of the case at 6000: a started toast with one page would have
    // closed at 5500, before the add.
    timeline.OnPageShown(0);
    clock.Advance(added_at);
    pages.count = 2;
    timeline.OnRecordAdded();
    clock.Advance(6000);
    EXPECT_EQ(pages.shown, (Steps{{static_cast<uint32_t>(slide_at), 1}}));
  }
}

TEST(ToastTimeline, AddingWithTheMouseInsideArmsNoSlideAndAFarAddLeavesTheSlideAlone) {
  Toast toast(3);
  toast.clock.Advance(300);  // faded in; the slide is due at 2300
  toast.pages.mouse_inside = true;
  toast.pages.count = 4;
  toast.timeline.OnRecordAdded();
  EXPECT_TRUE(toast.timeline.IsSlideArmed());  // the pending one stays; a new one is not armed
  toast.clock.Advance(10000);
  EXPECT_TRUE(toast.pages.shown.empty());  // the slide found the mouse inside
  toast.pages.mouse_inside = false;
  toast.timeline.OnMouseLeave();
  toast.clock.Advance(2000);
  // The mouse leaves at 10300 and the slide comes 2000 ms later, not the 5000 that an added record
  // gets.
  EXPECT_EQ(toast.pages.shown, (Steps{{12300, 1}}));
}

TEST(ToastTimeline, FocusOnTheLastPageRechecksEvery300MsInsteadOfFading) {
  Toast toast(1);
  toast.pages.focused = true;
  toast.clock.Advance(300);
  const int at_fade_in = toast.pages.focus_checks;
  toast.clock.Advance(3000);
  // The check made at 300, when the fade-in ends, is already in `at_fade_in`; those from 600 to
  // 3300 make the ten.
  EXPECT_EQ(toast.pages.focus_checks - at_fade_in, 10);
  toast.clock.Advance(20000);
  EXPECT_EQ(toast.pages.closed_at, 0u);
  toast.pages.focused = false;  // at 23300; the checks run at 300 + 300 k
  toast.clock.Advance(6000);
  // The first check after the focus has gone is at 23400 (300 + 77 x 300). The full wait starts
  // only there, then the fade-out.
  EXPECT_EQ(toast.pages.closed_at, 23400u + 5200);
}

TEST(ToastTimeline, TheMouseEnteringStopsTheFadeAndLeavingStartsItAgain) {
  Toast toast(1);
  // At 5300 the first step down has just been taken, so the mouse arrives at an opacity of 170 and
  // has to bring it back to 255.
  toast.clock.Advance(5300);
  toast.timeline.OnMouseEnter();
  EXPECT_EQ(toast.pages.opacity.back(), std::make_pair(5300u, 255));
  toast.clock.Advance(60000);
  EXPECT_EQ(toast.pages.closed_at, 0u);
  toast.timeline.OnMouseLeave();
  toast.clock.Advance(5200);
  EXPECT_EQ(toast.pages.closed_at, 65300u + 5200);
}

TEST(ToastTimeline, TheUserPagingStopsTheSlide) {
  Toast toast(3);
  toast.clock.Advance(1000);
  // The page is set directly and not through ShowPage, so `shown` stays empty and would reveal any
  // slide the timeline made by itself.
  toast.pages.current = 1;
  toast.timeline.OnUserPaged();
  toast.clock.Advance(30000);
  EXPECT_TRUE(toast.pages.shown.empty());
  EXPECT_EQ(toast.pages.closed_at, 0u);
}

TEST(ToastTimeline, SettingsBelowOneMeanTheDefaults) {
  auto& config = jwbase::AppConfig();
  struct Case {
    const char* key;
    int value;
    // A pointer to member lets each row name the field it checks. Two rows share
    // "notify.auto-slide" because that one setting feeds both first-slide delays, whose defaults
    // differ: 5000 after an add and 2000 after the mouse leaves.
    int ToastTimeline::Timing::*field;
    int expected;
  };
  const std::vector<Case> cases = {
      {"notify.fade-in-step", 0, &ToastTimeline::Timing::fade_steps, 3},
      {"notify.fade-in-step", 5, &ToastTimeline::Timing::fade_steps, 5},
      {"notify.fade-in-delay", -1, &ToastTimeline::Timing::fade_delay_ms, 100},
      {"notify.fadeout-delay", 7, &ToastTimeline::Timing::fade_out_wait_s, 7},
      {"notify.auto-slide", 3000, &ToastTimeline::Timing::first_slide_after_add_ms, 3000},
      {"notify.auto-slide", 3000, &ToastTimeline::Timing::first_slide_after_leave_ms, 3000},
      {"notify.slide-interval", 0, &ToastTimeline::Timing::slide_interval_ms, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + std::to_string(c.value));
    config.SetValue(c.key, c.value);
    EXPECT_EQ(ToastTimeline::Timing::FromSettings().*c.field, c.expected);
    // The settings are shared by the whole process, so the key is removed before the next row; the
    // checks after the loop count on finding none of them.
    config.RemoveBranch(c.key);
  }
  const ToastTimeline::Timing absent = ToastTimeline::Timing::FromSettings();
  EXPECT_EQ(absent.first_slide_after_add_ms, 5000);
  EXPECT_EQ(absent.first_slide_after_leave_ms, 2000);
  // With no setting present, the argument gives the seconds to wait before the fade-out.
  EXPECT_EQ(ToastTimeline::Timing::FromSettings(12).fade_out_wait_s, 12);
}

TEST(ToastTimeline, FiveFadeStepsGiveFiftyOneEach) {
  jwbase::AppConfig().SetValue("notify.fade-in-step", 5);
  ui::ManualClock clock{0};
  Pages pages(1);
  ToastTimeline timeline(pages, ToastTimeline::Timing::FromSettings());
  // FromSettings has read the key by now, so it can go at once and does not reach other tests.
  jwbase::AppConfig().RemoveBranch("notify.fade-in-step");
  pages.timeline = &timeline;
  timeline.Start();
  clock.Advance(500);
  EXPECT_EQ(pages.opacity, (Steps{{0, 0}, {100, 51}, {200, 102}, {300, 153}, {400, 204}, {500, 255}}));
}

}  // namespace
