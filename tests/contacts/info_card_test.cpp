// The friend card: when it shows and hides, its fade, its layout, its badge, its portrait and
// its clicks; and the card beside a friend tree on a real X server, as pictures.
#include "appdata/app_images.h"
#include "base/image_routines.h"
#include "contacts/buddy_item.h"
#include "contacts/buddy_tree.h"
#include "contacts/info_card_panel.h"
#include "contacts/signature_ctrl.h"
#include "contacts/status_display.h"
#include "contacts_test_env.h"
#include "ctrls/button.h"
#include "ctrls/user_image.h"
#include "storage/buddy.h"
#include "storage/group.h"
#include "support/screenshot.h"
#include "support/whole_text.h"
#include "ui/rich_text_view.h"
#include "ui/ui_clock.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace contacts {
namespace {

using jwtalk::Buddy;

// A list window with two friends and its card.
struct CardFixture {
  // The list window starts at x 400, while the tests place the card at x 100, so a pointer
  // position can be over one and not the other.
  CardFixture() {
    owner.setGeometry(400, 100, 200, 400);
    owner.show();
    alice = client.Add(1234, "Alice Walker", {"Friends"});
    zhang = client.Add(42, "张三", {"Friends"});
    client.SetPresence(alice, 5);
    client.SetPresence(zhang, 3);
  }
  ui::ManualClock clock;  // moved by Pump: the card's delays do not depend on the machine's load
  TestClient client;
  QWidget owner;
  // Members are destroyed in reverse order of declaration, so the card goes before the owner and
  // the client it was given pointers to.
  InfoCardPanel card{&owner, &client};
  Buddy* alice = nullptr;
  Buddy* zhang = nullptr;
};

// Without a delay of its own, a request waits 400 ms to show a hidden card, 200 ms to move a
// visible one to another friend and 400 ms to hide it.
TEST(InfoCardTest, ScheduleDelaysFollowTheCardsState) {
  CardFixture f;
  // Hidden: a hover shows after 400 ms; the same target again restarts nothing.
  f.card.ShowLater(f.alice, 100, 120);
  EXPECT_EQ(f.card.scheduled_delay_ms(), 400);
  // Friend and position match the pending request, so even the explicit delay of 1 is ignored and
  // 400 stays.
  f.card.ShowLater(f.alice, 100, 120, 1);
  EXPECT_EQ(f.card.scheduled_delay_ms(), 400);
  Pump(500);
  ASSERT_TRUE(f.card.isVisible());
  EXPECT_EQ(f.card.shown_buddy(), f.alice);
  EXPECT_EQ(f.card.pos(), QPoint(100, 120));

  const struct {
    Buddy* buddy;
    int expected_delay;
  } while_shown[] = {{f.zhang, 200}, {nullptr, 400}, {f.zhang, 1}};
  // No time passes inside the loop, so alice stays on the card throughout. The hide request in the
  // second row makes zhang a new target again for the third; asking for him twice in a row would
  // keep the first delay.
  for (const auto& c : while_shown) {
    // The rows that pass -1 leave the delay to the card; the last passes 1 and gets exactly that.
    f.card.ShowLater(c.buddy, c.buddy != nullptr ? 100 : 0, c.buddy != nullptr ? 140 : 0,
                     c.expected_delay == 1 ? 1 : -1);
    EXPECT_EQ(f.card.scheduled_delay_ms(), c.expected_delay);
  }
  // The shown friend where the card is cancels what was scheduled.
  f.card.ShowLater(f.alice, 100, 120);
  // The request for zhang was due after 1 ms, so had it survived, the 500 ms below would have put
  // him on the card.
  EXPECT_FALSE(f.card.IsScheduled());
  Pump(500);
  EXPECT_TRUE(f.card.isVisible());
  EXPECT_EQ(f.card.shown_buddy(), f.alice);
}

// The first request is due at 400 ms. If the repeat at 250 ms restarted the wait, the card would
// be due at 650 ms and still be hidden at the last check, at 550 ms.
TEST(InfoCardTest, TheSameTargetDoesNotRestartTheDelay) {
  CardFixture f;
  f.card.ShowLater(f.zhang, 100, 120);
  Pump(250);
  f.card.ShowLater(f.zhang, 100, 120);
  EXPECT_FALSE(f.card.isVisible());
  Pump(300);  // 550 ms after the first request, 300 after the repeat
  EXPECT_TRUE(f.card.isVisible());
  EXPECT_EQ(f.card.shown_buddy(), f.zhang);
}

TEST(InfoCardTest, MouseIntoTheCardKeepsItLeavingBothClosesIt) {
  CardFixture f;
  f.card.ShowLater(f.alice, 100, 120, 1);
  Pump(30);
  ASSERT_TRUE(f.card.isVisible());
  // The row asks to hide as the mouse leaves it for the card.
  f.card.ShowLater(nullptr, 0, 0);
  QCursor::setPos(f.card.geometry().center());
  // The hover update is called by hand after each pointer move, so the checks that follow do not
  // depend on when enter and leave events arrive.
  f.card.UpdateHover();
  EXPECT_TRUE(f.card.hover());
  EXPECT_FALSE(f.card.IsScheduled()) << "entering the card cancels the hide";
  Pump(500);
  EXPECT_TRUE(f.card.isVisible());

  QCursor::setPos(QPoint(5, 5));  // over neither the card nor the list
  f.card.UpdateHover();
  EXPECT_TRUE(f.card.IsScheduled());
  EXPECT_EQ(f.card.scheduled_delay_ms(), 400);
  Pump(550);
  EXPECT_FALSE(f.card.isVisible());
}

TEST(InfoCardTest, HoverCheckHidesOnceTheListsWindowIsNoLongerActive) {
  CardFixture f;
  f.card.ShowLater(f.alice, 100, 120, 1);
  Pump(30);
  QCursor::setPos(f.owner.geometry().center());
  QApplication::setActiveWindow(&f.owner);
  // Whether a window really becomes active depends on the platform and its window manager, so the
  // first half is checked only if it did.
  const bool active = f.owner.isActiveWindow();
  f.card.CheckHover();
  if (active) {
    EXPECT_FALSE(f.card.IsScheduled()) << "the mouse rests on the active list";
  }
  QApplication::setActiveWindow(nullptr);
  // The pointer still rests on the list, so the inactive window is the one reason left for the
  // hide below. If the window stayed active, that check would prove nothing, hence the assert.
  ASSERT_FALSE(f.owner.isActiveWindow());
  f.card.CheckHover();
  EXPECT_TRUE(f.card.IsScheduled());
  EXPECT_EQ(f.card.scheduled_delay_ms(), 400);
}

// Five steps divide 255 into parts of 51, so the last step lands exactly on full opacity and ends
// the fade. The steps are called directly, without moving the clock.
TEST(InfoCardTest, FadeStepsThroughTheFifths) {
  CardFixture f;
  f.card.StartFade(5, -50);
  EXPECT_EQ(f.card.alpha(), 0);
  std::vector<int> steps;
  for (int i = 0; i < 5; ++i) {
    f.card.FadeStep();
    steps.push_back(f.card.alpha());
  }
  EXPECT_EQ(steps, (std::vector<int>{51, 102, 153, 204, 255}));
  EXPECT_FALSE(f.card.IsFading());
}

TEST(InfoCardTest, LayoutAndNameWidthFitTheCard) {
  CardFixture f;
  f.card.ShowLater(f.alice, 100, 120, 1);
  Pump(30);
  // The height depends on the font of the machine, so it is measured from the shown text; the
  // other rectangles are fixed numbers.
  const int status_height = f.card.status().display().GetTextSize().height();  // fits its text
  const struct {
    const char* part;
    QRect rect;
    QRect expected;
  } parts[] = {
      {"portrait", f.card.portrait().geometry(), {10, 10, 80, 80}},
      {"presence", f.card.presence().geometry(), {115, 10, 20, 20}},
      {"status", f.card.status().geometry(), {115, 34, 252 - 20 - 115, status_height}},
      {"close", f.card.close_button().geometry(), {224, 4, 10, 10}},
      {"note title", f.card.note_title().geometry(), {10, 107, 228, 14}},
      {"note text", f.card.note_text().geometry(), {10, 125, 228, 43}},
      {"album 1", f.card.GetThumbnail(0)->geometry(), {12, 188, 50, 50}},
      {"album 4", f.card.GetThumbnail(3)->geometry(), {192, 188, 50, 50}},
  };
  for (const auto& p : parts) {
    EXPECT_EQ(p.rect, p.expected) << p.part;
  }
  // Valid indexes run from 0 to 3; outside them the result is null, so a caller with a computed
  // index has to test it.
  EXPECT_EQ(f.card.GetThumbnail(4), nullptr);
  EXPECT_EQ(f.card.GetThumbnail(-1), nullptr);
  // The note and album controls already have their places, checked above, although the card is
  // still cut down to the smaller size.
  EXPECT_EQ(f.card.size(), InfoCardPanel::kBareSize) << "no note and no album yet";
  // The name starts where the presence icon ends: 115 + 20 = 135. The next line keeps 20 pixels
  // free to its right, where the badge goes.
  EXPECT_EQ(f.card.name().x(), 135);
  EXPECT_LE(f.card.name().geometry().right() + 2 + 18, f.card.width());
}

TEST(InfoCardTest, TheStatusIsReadOnlyAndAClickShowsItForCopying) {
  CardFixture f;
  // The change is made on a copy and handed to the model. The test goes on using f.alice, so it
  // counts on that pointer staying valid and showing the new status.
  Buddy bob = *f.alice;
  bob.status = "Out for lunch";
  f.client.model->UpdateBuddy(bob);
  f.card.ShowLater(f.alice, 100, 120, 1);
  Pump(30);
  SignatureCtrl& status = f.card.status();
  EXPECT_TRUE(status.read_only());
  EXPECT_EQ(status.display().toPlainText(), "Out for lunch");
  // In a Qt scroll area the viewport is the child that receives mouse events, so the click has to
  // go there and not to the display itself.
  QTest::mouseClick(status.display().viewport(), Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_TRUE(status.editing());
  EXPECT_TRUE(status.edit().isReadOnly());
  EXPECT_EQ(status.edit().toPlainText(), "Out for lunch");
  EXPECT_EQ(status.ok_button().parentWidget(), nullptr) << "nothing to accept";
}

TEST(InfoCardTest, VipValueChoosesTheBadge) {
  const struct {
    int vip;
    bool shown;
    const char* badge;
  } cases[] = {{-3, true, "vip_small_light"},
               {5, true, "vip_small_gray"},
               {0, false, ""},
               {jwtalk::kNoVip, false, ""}};
  for (const auto& c : cases) {
    // A new fixture for each row keeps a badge shown for an earlier value from passing a later
    // check.
    CardFixture f;
    Buddy record = *f.alice;
    record.vip = c.vip;
    f.client.model->UpdateBuddy(record);
    f.card.ShowLater(f.alice, 100, 120, 1);
    Pump(30);
    // isVisibleTo asks whether the badge would show if the card did, so the answer does not depend
    // on the state of the card's window.
    EXPECT_EQ(f.card.vip().isVisibleTo(&f.card), c.shown) << c.vip;
    if (c.shown) {
      EXPECT_EQ(f.card.vip().badge(), c.badge) << c.vip;
      // QRect::right() is x + width - 1, so the 1 gives the true edge and the 2 is the gap. The
      // badge follows the name's width instead of having a fixed place.
      EXPECT_EQ(f.card.vip().x(), f.card.name().geometry().right() + 1 + 2);
    }
  }
}

TEST(InfoCardTest, PortraitComesFromTheDirectoryRecord) {
  CardFixture f;
  // Directory records are keyed by the negated id: alice was added as 1234 and is looked up under
  // -1234.
  f.client.directory[-1234] = "";  // a record without picture
  f.card.ShowLater(f.alice, 100, 120, 1);
  Pump(30);
  // An empty picture falls back to the stock portrait. It is scaled first and rounded after;
  // rounding first would scale the corners too, and the images are compared pixel by pixel.
  const QImage expected = jwbase::RoundCorners(appdata::GetAppImagePortraitNew().scaled(
      80, 80, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  EXPECT_EQ(f.card.portrait().image(), expected);

  // Without a record the portrait stays as it was.
  f.card.ShowLater(f.zhang, 100, 140, 1);
  Pump(30);
  EXPECT_EQ(f.card.shown_buddy(), f.zhang);
  EXPECT_EQ(f.card.portrait().image(), expected);
  EXPECT_EQ(f.card.name().text(), QString::fromUtf8("张三"));
}

TEST(InfoCardTest, NameAndPortraitOpenTheProfileEmptyAlbumsNothing) {
  CardFixture f;
  f.card.ShowLater(f.alice, 100, 120, 1);
  Pump(30);
  QTest::mouseClick(&f.card.name(), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(&f.card.portrait(), Qt::LeftButton, {}, QPoint(40, 40));
  QTest::mouseClick(f.card.GetThumbnail(0), Qt::LeftButton, {}, QPoint(25, 25));
  // Name and portrait each open the same page, hence two equal entries. The thumbnail adds none,
  // since no album has been read.
  EXPECT_EQ(f.client.pages,
            (std::vector<std::string>{"https://www.zarn.test/1234", "https://www.zarn.test/1234"}));
  f.card.OnCloseButton();
  EXPECT_FALSE(f.card.isVisible());
  EXPECT_EQ(f.card.shown_buddy(), nullptr);
  // With the card closed there is no friend whose profile could open, so the count stays at 2.
  f.card.OpenProfile();
  EXPECT_EQ(f.client.pages.size(), 2u);
}

TEST(InfoCardTest, RowHoverAsksTheTreesCardAndLogOutDropsIt) {
  TestClient client;
  Buddy* alice = client.Add(1234, "Alice Walker", {"Friends"});
  client.SetPresence(alice, 5);
  // The group is marked open before the tree gets its client; in a closed group alice would have
  // no line to hover.
  client.config.SetUserValue("main-buddytree-opened-groups-Friends", true);
  BuddyTree tree;
  tree.WhenFilter = [](const Buddy*, const std::string*) { return true; };
  tree.setGeometry(600, 100, 240, 400);
  tree.SetClient(&client);
  tree.show();
  Pump(700);
  ASSERT_NE(tree.info_card(), nullptr);
  const jwtalk::Group* friends = client.model->FindGroup("Friends");
  auto* row = dynamic_cast<BuddyItem*>(tree.FindItem(BuddyKey{alice, &friends->name}));
  ASSERT_NE(row, nullptr);
  // text_rect is relative to the area inside the row's margins, so the line's corner and both
  // margins are added to reach a viewport position.
  const QRect line = tree.GetLineRect(tree.GetNodeLine(row->node()));
  const QPoint on_name = line.topLeft() +
                         QPoint(row->GetMargins().left(), row->GetMargins().top()) +
                         row->text_rect.center();
  QTest::mouseMove(tree.viewport(), on_name);
  // After 20 ms the card is still waiting; the further 600 ms take it past its 400 ms delay.
  Pump(20);
  EXPECT_TRUE(tree.info_card()->IsScheduled());
  Pump(600);
  ASSERT_TRUE(tree.info_card()->isVisible());
  EXPECT_EQ(tree.info_card()->shown_buddy(), alice);
  EXPECT_EQ(tree.info_card()->x() + tree.info_card()->width(), 600 - 4) << "left of the list";
  tree.Detach();
  EXPECT_EQ(tree.info_card(), nullptr);
}

using testing_support::InScreenChild;
using testing_support::RunThisTestOnXvfb;
using testing_support::SaveWindowPng;

TEST(InfoCardScreensRun, BareCardsInEnglishAndChinese) {
  // The first run starts this same test again in a child process on a virtual X server and
  // returns. In the child this condition is false, and the body below runs there.
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  CardFixture f;
  Buddy record = *f.zhang;
  record.vip = -2;
  record.status = "在开会，稍后回复";
  f.client.model->UpdateBuddy(record);
  Buddy bob = *f.alice;
  bob.status = "Reading: The Name of the Wind";  // the demo's longest status
  f.client.model->UpdateBuddy(bob);
  f.client.directory[-1234] = "";
  f.client.directory[-42] = "";
  const struct {
    Buddy* buddy;
    const char* name;
  } shots[] = {{f.alice, "contacts_info_card_en"}, {f.zhang, "contacts_info_card_zh"}};
  // The pointer rests on the card, so that its hover check keeps it for the next friend.
  ASSERT_TRUE(testing_support::FakePointerMove(140, 160));
  for (const auto& s : shots) {
    // The second friend replaces the first on a visible card. The 500 ms let the 1 ms delay pass
    // and the card settle before its picture is taken.
    f.card.ShowLater(s.buddy, 100, 120, 1);
    Pump(500);
    EXPECT_TRUE(SaveWindowPng(f.card, s.name));
    EXPECT_EQ(f.card.shown_buddy(), s.buddy);
    // A name or status too long for the card ends in an ellipsis within it.
    EXPECT_TRUE(testing_support::ShowsItsWholeText(f.card.name()));
    EXPECT_TRUE(testing_support::ShowsItsWholeText(f.card.status().display()));
  }
}

}  // namespace
}  // namespace contacts
