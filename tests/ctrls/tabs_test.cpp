// The tab control: current tab bookkeeping, the strip geometry on every side, scrolling with
// the repeat buttons and the glide, timed on the manual clock.
#include "ctrls/tabs_ctrl.h"
#include "support/qt_widget_app.h"
#include "support/screenshot.h"
#include "ui/ctrl_pos.h"
#include "ui/ui_clock.h"

#include <QGridLayout>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using skin::LayoutDirection;

// The clock is a fixture member, so every test starts with a fresh one and it outlives the
// controls a test makes on its stack. Code that waits for a repeat or a glide must call Advance,
// since no real time is slept.
class Tabs : public testing::Test {
 protected:
  void SetUp() override { testing_support::EnsureWidgetApp(); }
  ui::ManualClock clock;
};

// The stock style: strip 30 high, 36 px margins at both ends, tabs 100 to 300 long.
ctrls::TabsCtrl& Filled(ctrls::TabsCtrl& tabs, int count, int width = 472) {
  // The default width of 472 leaves 472 - 2 * 36 = 400 px for the tabs, the figure the expected
  // lengths are worked out from.
  tabs.resize(width, 200);
  for (int i = 0; i < count; ++i) {
    // On a control that starts empty, index i equals the number of tabs so far, so each insert
    // appends.
    tabs.InsertTab(i)->setText(QStringLiteral("Tab %1").arg(i));
  }
  return tabs;
}

// Follows the current tab through insert, select and remove, counting the WhenSet notices to tell
// real changes from repeated ones.
TEST_F(Tabs, FirstTabBecomesCurrentAndRemovingTheCurrentLastMovesToTheNewLast) {
  ctrls::TabsCtrl tabs;
  int sets = 0;
  tabs.WhenSet = [&] { ++sets; };
  QWidget* page0 = new QWidget(&tabs.page_area());
  QWidget* page1 = new QWidget(&tabs.page_area());
  ctrls::TabsBase::Tab* first = tabs.InsertTab(0);
  first->page = page0;
  // The first insert selects the tab by itself, before it has a page, which is why the notice
  // count is already 1 here.
  EXPECT_EQ(tabs.current(), first);
  EXPECT_EQ(sets, 1);
  ctrls::TabsBase::Tab* second = tabs.InsertTab(1);
  second->page = page1;
  // A later insert leaves the current tab alone and sends no notice.
  EXPECT_EQ(sets, 1);
  // A child widget counts as visible only when its ancestors are shown, so the page checks below
  // need the control on show.
  tabs.show();
  tabs.SetActiveTab(1);
  EXPECT_EQ(sets, 2);
  EXPECT_EQ(tabs.previous(), first);
  EXPECT_FALSE(page0->isVisible());
  EXPECT_TRUE(page1->isVisible());
  EXPECT_EQ(tabs.FindTab(page1), 1);
  // The control itself is no tab's page, so the search gives -1.
  EXPECT_EQ(tabs.FindTab(&tabs), -1);
  tabs.SetActiveTab(1);  // already current: no notice
  EXPECT_EQ(sets, 2);

  // Removing the current last tab falls back to the tab now last and counts as a change, so the
  // notices go from 2 to 3.
  tabs.RemoveTab(1);
  EXPECT_EQ(page1->parentWidget(), nullptr);
  // The removed page has no parent any more, so no widget will delete it and the test has to.
  delete page1;
  EXPECT_EQ(tabs.current(), first);
  EXPECT_EQ(tabs.GetCount(), 1);
  EXPECT_EQ(sets, 3);
  tabs.RemoveTab(0);
  EXPECT_EQ(tabs.current(), nullptr);
  EXPECT_EQ(tabs.previous(), nullptr);
}

TEST_F(Tabs, FiveTabsInA400PixelStripScrollByOneTabLength) {
  ctrls::TabsCtrl tabs;
  Filled(tabs, 5);
  // An equal share would be 400 / 5 = 80, which is raised to the smallest length, 100.
  EXPECT_EQ(tabs.tab_length(), 100);
  // The excess is the strip less all the tabs: 400 - 5 * 100 = -100. Negative means the tabs do
  // not fit, and it is also the lowest offset scrolling can reach.
  EXPECT_EQ(tabs.excess(), -100);
  EXPECT_FALSE(tabs.prev_button().isHidden());
  EXPECT_FALSE(tabs.next_button().isHidden());
  EXPECT_FALSE(tabs.prev_button().isEnabled());
  EXPECT_TRUE(tabs.next_button().isEnabled());
  // The current tab overlaps by 12, the others by 8; the tab cut by the strip's end collapses.
  EXPECT_EQ(tabs.GetTab(0)->geometry(), QRect(36 - 12, 0, 124, 30));
  // Slot 1 starts at 36 + 100 = 136; 8 px more on both sides give x 128 and width 116.
  EXPECT_EQ(tabs.GetTab(1)->geometry(), QRect(136 - 8, 0, 116, 30));
  // Slot 4 starts at 36 + 4 * 100 = 436, exactly where the strip ends (472 - 36), so nothing of it
  // can be shown.
  EXPECT_EQ(tabs.GetTab(4)->size(), QSize(0, 0));
  EXPECT_EQ(tabs.prev_button().geometry(), QRect(0, 0, 16, 30));
  EXPECT_EQ(tabs.next_button().geometry(), QRect(456, 0, 16, 30));

  tabs.ScrollNext();
  EXPECT_EQ(tabs.offset(), -100);
  EXPECT_FALSE(tabs.next_button().isEnabled());
  EXPECT_TRUE(tabs.prev_button().isEnabled());
  // At offset -100 slot 0 starts at 36 - 100 = -64, before the strip, so now the first tab
  // collapses and the last one appears.
  EXPECT_EQ(tabs.GetTab(0)->size(), QSize(0, 0));
  EXPECT_EQ(tabs.GetTab(4)->geometry(), QRect(336 - 8, 0, 116, 30));
  tabs.ScrollNext();  // already at the end
  EXPECT_EQ(tabs.offset(), -100);
  tabs.ScrollPrev();
  EXPECT_EQ(tabs.offset(), 0);
  EXPECT_FALSE(tabs.prev_button().isEnabled());

  ctrls::TabsCtrl fits;
  Filled(fits, 3);
  // 400 / 3 is cut to 133. The three tabs take 399 px, so nothing needs scrolling and the buttons
  // are hidden.
  EXPECT_EQ(fits.tab_length(), 133);
  EXPECT_TRUE(fits.prev_button().isHidden());
}

TEST_F(Tabs, HeldScrollButtonRepeatsEvery200MsWhileDown) {
  ctrls::TabsCtrl tabs;
  // Ten tabs make the excess 400 - 1000 = -600, so the offsets checked below stop because of the
  // timing and not at the end of the strip.
  Filled(tabs, 10);
  tabs.show();
  QTest::mousePress(&tabs.next_button(), Qt::LeftButton, {}, QPoint(8, 15));
  // The press scrolls at once; the first repeat comes a full 200 ms later, as the 199 + 1 split
  // shows.
  EXPECT_EQ(tabs.offset(), -100);
  clock.Advance(199);
  EXPECT_EQ(tabs.offset(), -100);
  clock.Advance(1);
  EXPECT_EQ(tabs.offset(), -200);
  // Two more periods, so two more tabs: -200 becomes -400.
  clock.Advance(400);
  EXPECT_EQ(tabs.offset(), -400);
  QTest::mouseRelease(&tabs.next_button(), Qt::LeftButton, {}, QPoint(8, 15));
  // Five periods' worth of time after the release must not move the strip.
  clock.Advance(1000);
  EXPECT_EQ(tabs.offset(), -400);
}

TEST_F(Tabs, EveryDirectionPutsTheStripOnItsSide) {
  struct Case {
    LayoutDirection dir;
    bool opposite;
    QRect first_tab;
    QRect page;
  };
  // 300 x 200 control, two tabs; margins as the stock style but along the strip's own axis:
  // 228 / 2 across, 128 / 2 (raised to the smallest, 100) down.
  for (const Case& c : std::vector<Case>{
           {LayoutDirection::kTop, false, QRect(36, 0, 114, 30), QRect(0, 30, 300, 170)},
           {LayoutDirection::kBottom, false, QRect(36, 170, 114, 30), QRect(0, 0, 300, 170)},
           {LayoutDirection::kLeft, false, QRect(0, 36, 30, 100), QRect(30, 0, 270, 200)},
           {LayoutDirection::kRight, false, QRect(270, 36, 30, 100), QRect(0, 0, 270, 200)},
           {LayoutDirection::kTop, true, QRect(150, 0, 114, 30), QRect(0, 30, 300, 170)},
       }) {
    // The style is declared before the control that gets its address, so it is destroyed after it.
    skin::TabsCtrlStyle style = skin::TabsCtrlStyle::StyleDefault();
    style.dir = c.dir;
    style.opposite_heading = c.opposite;
    const bool horizontal = c.dir == LayoutDirection::kTop || c.dir == LayoutDirection::kBottom;
    // These rectangles carry four margins, not an area. The two-point constructor stores left,
    // top, right and bottom as given, whereas one taking a size would derive right and bottom.
    style.tab_sel_margin = style.tab_margin = QRect(QPoint(0, 0), QPoint(0, 0));
    style.tabs_margin = horizontal ? QRect(QPoint(36, 0), QPoint(36, 0))
                                   : QRect(QPoint(0, 36), QPoint(0, 36));
    ctrls::TabsCtrl tabs;
    tabs.SetStyle(&style);
    tabs.resize(300, 200);
    tabs.InsertTab(0);
    tabs.InsertTab(1);
    // With the opposite heading tab 0 is laid from the far end: 300 - 36 - 114 = 150.
    EXPECT_EQ(tabs.GetTab(0)->geometry(), c.first_tab) << int(c.dir) << c.opposite;
    EXPECT_EQ(tabs.page_area().geometry(), c.page) << int(c.dir);
  }
}

// Tab lengths follow the label widths here. Expected values are computed from measured widths, so
// the test does not depend on a particular font.
TEST_F(Tabs, LengthsFromTheTextsShareTheStrip) {
  skin::TabsCtrlStyle style = skin::TabsCtrlStyle::StyleDefault();
  style.different_width = true;
  style.tab_min_size = 10;
  style.tab_max_size = 1000;
  style.tab_sel_margin = style.tab_margin = QRect(QPoint(0, 0), QPoint(0, 0));
  style.tabs_margin = QRect(QPoint(0, 0), QPoint(0, 0));
  struct Case {
    int strip;
    std::vector<int> label_chars;
  };
  for (const Case& c : std::vector<Case>{{600, {2, 10, 30}}, {60, {2, 10, 30}}, {90, {1, 1, 1}}}) {
    ctrls::TabsCtrl tabs;
    tabs.SetStyle(&style);
    tabs.resize(c.strip, 100);
    std::vector<int> natural;
    for (size_t i = 0; i < c.label_chars.size(); ++i) {
      ctrls::TabsBase::Tab* tab = tabs.InsertTab(static_cast<int>(i));
      tab->setText(QString(c.label_chars[i], QLatin1Char('m')));
      // Measured with the tab's own font, since another font would give other widths than the
      // layout sees.
      natural.push_back(QFontMetrics(tab->font()).horizontalAdvance(tab->text()));
    }
    // Lays out again once all the texts are set, so the widths read below come from the final
    // labels.
    tabs.LayoutTabs();
    int total = 0;
    for (int n : natural) total += n;
    int sum = 0;
    for (int i = 0; i < tabs.GetCount(); ++i) {
      const int w = tabs.GetTab(i)->width();
      sum += w;
      // The branch is taken by measurement, not by case: the same labels may fit one strip and not
      // another.
      if (total < c.strip) {
        // Room to spare: each keeps its text and gets an equal share of the rest.
        EXPECT_EQ(w, natural[i] + (c.strip - total) / 3) << c.strip << " tab " << i;
      } else if (i > 0) {
        // Too narrow: never longer than a longer text's tab.
        EXPECT_LE(tabs.GetTab(i - 1)->width(), w) << c.strip;
      }
      if (i > 0) {  // slots follow each other
        // QRect::right() is x + width - 1, so the next slot starts one past it.
        EXPECT_EQ(tabs.GetTab(i)->x(), tabs.GetTab(i - 1)->geometry().right() + 1);
      }
    }
    EXPECT_LE(sum, c.strip + 2) << c.strip;
  }
}

TEST_F(Tabs, NoTabsOrANarrowStripWithNoSmallestLengthLayOutSafely) {
  skin::TabsCtrlStyle style = skin::TabsCtrlStyle::StyleDefault();
  style.tab_min_size = 0;
  ctrls::TabsCtrl tabs;
  tabs.SetStyle(&style);
  tabs.resize(60, 100);  // the strip margins leave nothing
  tabs.LayoutTabs();
  // With no tabs there is no count to divide by, and the length is 0.
  EXPECT_EQ(tabs.tab_length(), 0);
  Filled(tabs, 3, 60);
  // The strip is 60 - 72 = -12 px and the smallest length is 0, yet with tabs present the length
  // stays at 1, so it is never zero or negative here.
  EXPECT_EQ(tabs.tab_length(), 1);
  tabs.ScrollNext();
  tabs.ScrollPrev();
  EXPECT_LE(tabs.offset(), 0);
}

TEST_F(Tabs, GlidesEndExactlyInPlace) {
  ctrls::TabsCtrl tabs;
  // Set before the tabs go in, so that the inserts glide too.
  tabs.animate = true;
  // 372 - 72 = 300 px, so three tabs get exactly 100 each. A fourth would get 75, raised to 100,
  // and the slots keep their places.
  Filled(tabs, 3, 372);
  clock.Advance(600);
  EXPECT_EQ(tabs.GetTab(1)->geometry(), QRect(136 - 8, 0, 116, 30));
  tabs.InsertTab(0)->setText(QStringLiteral("new"));  // the others move one slot on
  clock.Advance(250);
  // The tab that was at index 1 is now at 2 and travels from x 128 to 228. After 250 ms it must
  // still be on its way; after 550 ms it must be exactly there.
  EXPECT_NE(tabs.GetTab(2)->geometry(), QRect(236 - 8, 0, 116, 30));
  clock.Advance(300);
  EXPECT_EQ(tabs.GetTab(2)->geometry(), QRect(236 - 8, 0, 116, 30));
  // The new tab overlaps by 8 and not 12: inserting before the current tab does not make the new
  // one current.
  EXPECT_EQ(tabs.GetTab(0)->geometry(), QRect(36 - 8, 0, 116, 30));
}

TEST_F(Tabs, LeftDragRunsWhenDragOnceAndPressMakesCurrent) {
  ctrls::TabsCtrl tabs;
  Filled(tabs, 3);
  tabs.show();
  ctrls::TabsBase::Tab* dragged = nullptr;
  int drags = 0;
  tabs.WhenDrag = [&](ctrls::TabsBase::Tab* tab) {
    dragged = tab;
    ++drags;
  };
  ctrls::TabsBase::Tab* tab = tabs.GetTab(2);
  QTest::mousePress(tab, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_EQ(tabs.current(), tab);
  // A move event names no changed button; the held one is in the buttons argument. One pixel from
  // the press is below the drag distance, so no drag may start.
  QMouseEvent small(QEvent::MouseMove, QPointF(21, 10), tab->mapToGlobal(QPointF(21, 10)),
                    Qt::NoButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(tab, &small);
  EXPECT_EQ(drags, 0);
  // The first move passes the drag distance and starts the drag; the second, with the button still
  // down, must not start another.
  for (int x : {60, 80}) {
    QMouseEvent move(QEvent::MouseMove, QPointF(x, 10), tab->mapToGlobal(QPointF(x, 10)),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(tab, &move);
  }
  EXPECT_EQ(drags, 1);
  EXPECT_EQ(dragged, tab);
  QTest::mouseRelease(tab, Qt::LeftButton, {}, QPoint(80, 10));
}

TEST(TabScreens, TabsOnFourSidesWithScrollButtons) {
  if (!testing_support::InScreenChild()) {
    // The parent process only starts this same test again on a virtual display and reports its
    // outcome. The part below runs in that child.
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  testing_support::EnsureWidgetApp();
  QWidget window;
  auto* grid = new QGridLayout(&window);
  std::vector<skin::TabsCtrlStyle> styles(4, skin::TabsCtrlStyle::StyleDefault());
  const QStringList names = {QStringLiteral("Contacts"), QStringLiteral("群组"),
                             QStringLiteral("Recent"), QStringLiteral("Feeds"),
                             QStringLiteral("最近联系人")};
  for (int d = 0; d < 4; ++d) {
    styles[d].dir = static_cast<LayoutDirection>(d);
    // From 2 on the strip runs down the side, so the margins move to the vertical axis and the
    // buttons span the 80 px strip width.
    if (d >= 2) {
      styles[d].tabs_height = 80;
      styles[d].tab_min_size = 40;
      styles[d].tabs_margin = QRect(QPoint(0, 20), QPoint(0, 20));
      styles[d].tab_sel_margin = QRect(QPoint(0, -3), QPoint(0, -3));
      styles[d].tab_margin = QRect(QPoint(0, -1), QPoint(0, -1));
      styles[d].prev_pos = {{ui::PosAxis::Align::kLeft, 0, 80}, {ui::PosAxis::Align::kLeft, 0, 18}};
      styles[d].next_pos = {{ui::PosAxis::Align::kLeft, 0, 80},
                            {ui::PosAxis::Align::kRight, 0, 18}};
    }
    auto* tabs = new ctrls::TabsCtrl(&window);
    tabs->SetStyle(&styles[d]);
    tabs->setMinimumSize(340, 200);
    for (int i = 0; i < 5; ++i) {
      ctrls::TabsBase::Tab* tab = tabs->InsertTab(i);
      tab->setText(names[i]);
      auto* page = new QLabel(QStringLiteral("Page of %1").arg(names[i]), &tabs->page_area());
      page->setAlignment(Qt::AlignCenter);
      ui::Pos(*page).SizePos();
      // Pages are attached after the insert, so their first visibility is set by hand to agree
      // with the tab selected below.
      page->setVisible(i == 1);
      tab->page = page;
    }
    tabs->SetActiveTab(1);
    grid->addWidget(tabs, d / 2, d % 2);
  }
  window.resize(720, 440);
  ASSERT_TRUE(testing_support::SaveWindowPng(window, "tabs_four_sides"));
}

}  // namespace
