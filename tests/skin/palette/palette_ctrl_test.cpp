/*
 * Drives the skin picker as a user would, with presses on its thumbnails, tabs and prompts, and
 * checks what reaches the skin manager. The fixture writes skins for one account into a temporary
 * home, then builds a manager on that home and a picker over an owner widget, so a test calls Make
 * before it touches either. Delayed effects are tested with a manual clock that the test moves
 * forward itself. The last test saves pictures of the picker in two languages.
 */
#include "skin/palette/palette_ctrl.h"

#include "appdata/translation_catalogue.h"
#include "config/config_impl.h"
#include "ctrls/pic_buttons.h"
#include "palette_test_support.h"
#include "skin/palette/user_skin_database.h"
#include "skin/palette/user_skin_manager.h"
#include "support/builtin_skin.h"
#include "support/screenshot.h"
#include "support/wait_until.h"
#include "ui/ui_clock.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace palette_test;
using namespace std::chrono_literals;
using skin::SkinEntry;

// The owner the picker pops out of, with an account of `count` own skins of distinct colours.
class Picker : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::UseBuiltInSkin();
    // The picker is placed against the right edge of the owner, so this width fixes its position:
    // 320 - 273 puts it at x = 47.
    owner_.resize(320, 480);
  }

  // Fills the database before the manager is created, and gives both the same account, so the
  // manager finds the skins when the picker is built. A count of 0 inserts nothing.
  void Make(int count) {
    skin::UserSkinDatabase skins(home_.app_data());
    skins.SetUser(4711, "4711test-key");
    ASSERT_TRUE(skins.RunLocked([&](SQLite::Database& connection) {
      for (int i = 0; i < count; ++i) {
        SkinEntry entry;
        entry.type = SkinEntry::kUserMade;
        entry.record.name = "own " + std::to_string(i + 1);
        // Spreads the hues evenly over the circle: with 15 skins they are 24 degrees apart, from 0
        // to 336.
        const QColor color = QColor::fromHsv(i * 360 / std::max(count, 1) % 360, 160, 220);
        entry.record.base_color = color;
        entry.record.picture_bytes = PngBytes(40, 20, color);
        entry.record.thumbnail_bytes = PngBytes(33, 38, color);
        skin::UserSkinDatabase::InsertSkin(connection, entry);
      }
    }));
    manager_ = std::make_unique<skin::UserSkinManager>(home_.app_data(), kTestKey);
    manager_->SetUser(4711, "4711test-key");
    palette_ = std::make_unique<skin::PaletteCtrl>(*manager_, owner_);
  }

  int VisibleThumbnails() {
    int visible = 0;
    for (int i = 0; i < palette_->skins_page().item_count(); ++i) {
      // isVisibleTo ignores whether the owner itself is on screen, so the count reflects only what
      // the page shows or hides.
      visible += palette_->skins_page().item(i).isVisibleTo(&owner_) ? 1 : 0;
    }
    return visible;
  }

  // Sends the press without a release, so whatever the tests expect from it has to happen on the
  // press.
  void Press(QWidget& widget, QPoint at) { QTest::mousePress(&widget, Qt::LeftButton, {}, at); }

  // Members are destroyed in reverse order: the picker goes before the manager and the owner it
  // was built on, and the home directory goes last.
  SkinHome home_;
  QWidget owner_;
  std::unique_ptr<skin::UserSkinManager> manager_;
  std::unique_ptr<skin::PaletteCtrl> palette_;
};

TEST_F(Picker, PagesThroughFifteenSkinsAndIgnoresAPressOnTheSelectedOne) {
  Make(15);
  owner_.show();
  palette_->Open();
  EXPECT_EQ(palette_->geometry(), QRect(320 - 273, 41, 273, 166));
  skin::ImageSkinPanel& page = palette_->skins_page();
  EXPECT_EQ(VisibleThumbnails(), 14);
  EXPECT_TRUE(page.next_button().isEnabled());
  EXPECT_FALSE(page.prev_button().isEnabled());
  // Fires the button's signal directly, so paging is tested without the button's own mouse
  // handling.
  page.next_button().WhenAction();
  EXPECT_EQ(manager_->current_page(), 2);
  EXPECT_EQ(VisibleThumbnails(), 1);
  EXPECT_FALSE(page.next_button().isEnabled());
  EXPECT_TRUE(page.prev_button().isEnabled());
  page.prev_button().WhenAction();

  ui::ManualClock clock;
  Press(page.item(2), {10, 30});
  // The selection moves with the press itself, while the manager's current skin is checked once
  // 400 ms have passed on the manual clock.
  EXPECT_EQ(page.selected_index(), 2);
  clock.Advance(400);
  EXPECT_EQ(manager_->GetCurrentSkin().id, page.item(2).GetSkin().id);
  struct Frames : sigslot::has_slots<> {
    void On(QImage, QColor) { ++count; }
    int count = 0;
  } frames;
  // Connected only after the first change has run its course, so a counted frame could come only
  // from the second press, on the thumbnail that is already selected.
  manager_->TransitionFrame.connect(&frames, &Frames::On);
  Press(page.item(2), {10, 30});
  clock.Advance(400);
  EXPECT_EQ(frames.count, 0);
  EXPECT_EQ(page.selected_index(), 2);

  // A skin made current elsewhere (an import) is the one framed.
  manager_->SetCurrentSkin(page.item(5).GetSkin());
  EXPECT_EQ(page.selected_index(), 5);
  EXPECT_FALSE(page.item(2).selected());
}

TEST_F(Picker, TheDeleteMarkAsksAndTheLastSkinIsKept) {
  Make(2);
  owner_.show();
  palette_->Open();
  skin::ImageSkinPanel& page = palette_->skins_page();
  // The id is kept because the remaining skin moves up into slot 0 after the deletion, so the
  // index alone cannot show which one went.
  const int first = page.item(0).GetSkin().id;
  Press(page.item(0), skin::SkinThumbnail::kDeleteMark.center());
  EXPECT_EQ(page.selected_index(), -1);  // the mark never selects
  ASSERT_TRUE(palette_->delete_prompt().isVisibleTo(&owner_));
  EXPECT_FALSE(palette_->last_skin_prompt().isVisibleTo(&owner_));
  palette_->delete_prompt().ok_button().click();
  EXPECT_FALSE(palette_->delete_prompt().isVisibleTo(&owner_));
  EXPECT_EQ(manager_->SkinCount(), 1);
  EXPECT_NE(page.item(0).GetSkin().id, first);
  EXPECT_EQ(VisibleThumbnails(), 1);

  // With one skin left the same press opens the other prompt. It has no OK button, its cancel
  // button serves as the acknowledgement, and the count stays at 1.
  Press(page.item(0), skin::SkinThumbnail::kDeleteMark.center());
  ASSERT_TRUE(palette_->last_skin_prompt().isVisibleTo(&owner_));
  EXPECT_FALSE(palette_->last_skin_prompt().ok_button().isVisibleTo(&owner_));
  EXPECT_EQ(palette_->last_skin_prompt().cancel_button().text(), QStringLiteral("确定"));
  palette_->last_skin_prompt().cancel_button().click();
  EXPECT_FALSE(palette_->last_skin_prompt().isVisibleTo(&owner_));
  EXPECT_EQ(manager_->SkinCount(), 1);
}

TEST_F(Picker, PresetsAndSkinsClearEachOthersSelection) {
  Make(3);
  owner_.show();
  palette_->Open();
  ui::ManualClock clock;
  skin::DefColorsPanel& colors = palette_->colors_page();
  skin::ImageSkinPanel& skins = palette_->skins_page();
  Press(skins.item(1), {10, 30});
  clock.Advance(400);
  EXPECT_EQ(colors.selected_index(), -1);
  // The slider follows the base colour of the chosen skin even though no preset is selected.
  EXPECT_EQ(colors.ramp().slider().GetData(), skins.item(1).GetSkin().record.base_color);

  palette_->tabs().SetActiveTab(1);
  Press(colors.item(4), {10, 10});
  clock.Advance(400);
  EXPECT_EQ(colors.selected_index(), 4);
  EXPECT_EQ(skins.selected_index(), -1);
  EXPECT_EQ(manager_->GetCurrentSkin().record.base_color, manager_->DefaultColors()[4]);
  EXPECT_EQ(colors.ramp().slider().GetData(), manager_->DefaultColors()[4]);
}

TEST_F(Picker, TheSliderSendsItsColourWhileDraggingAndWhenItStops) {
  Make(1);
  ui::ManualClock clock;
  ctrls::ColorSelectSlider& slider = palette_->colors_page().ramp().slider();
  // Each move's red value equals the clock time in ms at which it was made, so the red of a colour
  // that arrives tells which move it came from.
  for (int ms = 0; ms <= 150; ms += 5) {
    slider.SetData(QColor(ms, 0, 0));
    slider.WhenAction();
    clock.Advance(5);
    if (ms == 90) {  // 95 ms after the first move
      // Nothing has been chosen yet, so an invalid base colour means that the slider has sent
      // nothing so far.
      EXPECT_FALSE(manager_->GetCurrentSkin().record.base_color.isValid());
    }
  }
  const QColor during = manager_->GetCurrentSkin().record.base_color;
  EXPECT_TRUE(during.isValid());  // within 100 ms of the first waiting move
  // At 155 ms the manager still holds a colour from an earlier move; the final 150 arrives in the
  // 10 ms that follow.
  EXPECT_LT(during.red(), 150);
  clock.Advance(10);
  EXPECT_EQ(manager_->GetCurrentSkin().record.base_color, QColor(150, 0, 0));
}

TEST_F(Picker, APressIntoTheTopBandCollapsesIt) {
  Make(1);
  owner_.show();
  struct Retracted : sigslot::has_slots<> {
    void On() { ++count; }
    int count = 0;
  } retracted;
  palette_->SignalRetracted.connect(&retracted, &Retracted::On);
  palette_->Open();
  // Tests both sides of the boundary: row 25 lies below the band and leaves the picker open, row
  // 24 is the last one that collapses it.
  Press(*palette_, {100, 25});
  EXPECT_TRUE(palette_->is_open());
  Press(*palette_, {100, 24});
  EXPECT_FALSE(palette_->is_open());
  EXPECT_EQ(retracted.count, 1);
}

TEST_F(Picker, Screens) {
  // The parent process only starts this same test again under Xvfb and returns; the child takes
  // the path below and saves the pictures.
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  for (const auto& [language, code, suffix] :
       {std::tuple<const char*, int, const char*>{"zh_CN", 0x804, "zh"}, {"en_US", 0x409, "en"}}) {
    // The language is set before the skin is loaded and the widgets are built again, so both are
    // made under the new language.
    jwbase::AppConfig().SetValue("main.Language", language);
    appdata::SetCurrentLanguage(code);
    testing_support::UseBuiltInSkin();
    // The picker was built on the manager, so it has to go first when a new round replaces both.
    palette_.reset();
    manager_.reset();
    Make(suffix == std::string("zh") ? 15 : 0);
    QPalette white = owner_.palette();
    white.setColor(QPalette::Window, Qt::white);
    owner_.setPalette(white);
    owner_.setAutoFillBackground(true);
    owner_.show();
    palette_->Open();
    // The condition is never true, so this processes events for the full 500 ms before the first
    // picture is taken.
    testing_support::WaitUntilProcessingEvents([] { return false; }, 500ms);
    if (suffix == std::string("zh")) {
      ASSERT_TRUE(testing_support::SaveWindowPng(owner_, "palette_skins_1_zh"));
      palette_->skins_page().next_button().WhenAction();
      ASSERT_TRUE(testing_support::SaveWindowPng(owner_, "palette_skins_2_zh"));
      palette_->skins_page().prev_button().WhenAction();
      palette_->AskDelete(palette_->skins_page().item(0).GetSkin().id);
      ASSERT_TRUE(testing_support::SaveWindowPng(owner_, "palette_delete_zh"));
      // Closes the open prompt so that it does not cover the colours page in the next picture.
      palette_->ClosePrompts();
    }
    palette_->tabs().SetActiveTab(1);
    ASSERT_TRUE(testing_support::SaveWindowPng(owner_, std::string("palette_colors_") + suffix));
  }
}

}  // namespace
