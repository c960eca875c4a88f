/*
 * Checks that the chosen colour or picture skin recolours the interface, is written to the user's
 * configuration and comes back after a restart. A SkinChoice sits between a UserSkinManager, whose
 * changes it follows, and the configuration handed to Restore. The resulting colourisation is
 * process-wide state, so the fixture resets it around each test.
 */
#include "skin/palette/skin_choice.h"

#include "config/user_config_manager.h"
#include "ctrls/colorize.h"
#include "palette_test_support.h"
#include "skin/colorize_hook.h"
#include "skin/data_loader.h"
#include "skin/palette/user_skin_manager.h"
#include "support/builtin_skin.h"

#include <gtest/gtest.h>

namespace {

using namespace palette_test;
using skin::SkinEntry;

// Asks the loader anew on each call, so the result shows the colourisation of that moment. The
// fixed pixel format makes two looks comparable, and an unknown key gives a null image.
QImage Look(const char* key) {
  return jwbase::GetDataLoader()
      .Get<ui::SpotImage>(key, ui::SpotImage{})
      .image.convertToFormat(QImage::Format_ARGB32);
}

class SkinChoices : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::UseBuiltInSkin();
    ctrls::CurrentColorization() = {};
    // The callbacks must run after the reset, so that whatever depends on the colourisation is
    // refreshed from the cleared value.
    skin::RunCallbacks(skin::WhenColorizeChanged());
    (void)config_.SetUser("4711");  // a new account: no file yet
  }
  void TearDown() override {
    ctrls::CurrentColorization() = {};
    skin::RunCallbacks(skin::WhenColorizeChanged());
  }

  SkinHome home_;
  jwtalk::UserConfigManager config_;
};

TEST_F(SkinChoices, APresetRecoloursTheSkinButTheBuiltInColourAndNoColouriseKeysStay) {
  EXPECT_NE(skin::GetColorizeFunctions().color, nullptr);  // installed with the skin system
  const QImage start = Look("main_start.look0");
  const QImage button = Look("main_colorizingbtn.look0");
  ASSERT_FALSE(start.isNull());
  ASSERT_FALSE(button.isNull());

  skin::UserSkinManager manager(home_.app_data(), kTestKey);
  skin::SkinChoice choice(manager);
  choice.Restore(&config_);
  EXPECT_EQ(Look("main_start.look0"), start);  // the built-in colour is no colourisation

  manager.SetColor(manager.DefaultColors()[1]);
  EXPECT_NE(Look("main_start.look0"), start);
  EXPECT_EQ(Look("main_colorizingbtn.look0"), button);
  EXPECT_EQ(config_.GetString("skin.color2"), "#e60072");
  // A plain colour has no database row, which is stored as id -1.
  EXPECT_EQ(config_.GetString("skin.local_id"), "-1");

  manager.SetColor(skin::kBuiltInSkinColor);
  EXPECT_EQ(Look("main_start.look0"), start);
}

// The inner scope plays the first run: its manager and choice are destroyed at its end, while
// config_ and the database files live on for the second run.
TEST_F(SkinChoices, ARestartRestoresThePictureSkinOrTheColour) {
  {
    skin::UserSkinManager manager(home_.app_data(), kTestKey);
    manager.SetUser(4711, "4711test-key");
    skin::SkinChoice choice(manager);
    choice.Restore(&config_);
    SkinEntry own;
    own.type = SkinEntry::kUserMade;
    own.record.name = "forest";
    own.record.base_color = QColor(30, 137, 42);
    own.record.picture_bytes = PngBytes(60, 20, QColor(30, 137, 42));
    own.record.thumbnail_bytes = PngBytes(33, 38, QColor(30, 137, 42));
    ASSERT_TRUE(manager.database().RunLocked([&](SQLite::Database& connection) {
      own.id = skin::UserSkinDatabase::InsertSkin(connection, own);
    }));
    manager.Reload();
    // The row was inserted behind the manager's back, so it is looked up by id to get an entry
    // with a decoded picture.
    manager.SetCurrentSkin(manager.FindSkin(own.id));
    EXPECT_EQ(config_.GetString("skin.local_id"), std::to_string(own.id));
    EXPECT_EQ(ctrls::CurrentColorization().texture.size(), QSize(60, 20));
  }
  // Clears what the first run left in the global state, so the texture checked below can come only
  // from Restore.
  ctrls::CurrentColorization() = {};
  skin::UserSkinManager again(home_.app_data(), kTestKey);
  again.SetUser(4711, "4711test-key");
  skin::SkinChoice choice(again);
  choice.Restore(&config_);
  EXPECT_EQ(again.GetCurrentSkin().record.name, "forest");
  EXPECT_EQ(ctrls::CurrentColorization().texture.size(), QSize(60, 20));
  EXPECT_NE(ctrls::CurrentColorization().hue, 0);

  // With the id at -1 Restore falls back to the colour text: #ffaa00 is (255, 170, 0), and the
  // texture of the picture skin must go.
  config_.SetUserValue("skin.local_id", int64_t{-1});
  config_.SetUserValue("skin.color2", std::string("#ffaa00"));
  choice.Restore(&config_);
  EXPECT_EQ(again.GetCurrentSkin().record.base_color, QColor(255, 170, 0));
  EXPECT_TRUE(ctrls::CurrentColorization().texture.isNull());
  choice.Restore(nullptr);  // signed out: the built-in look
  EXPECT_EQ(ctrls::CurrentColorization().hue, 0);
  EXPECT_EQ(ctrls::CurrentColorization().saturation, 0);
}

}  // namespace
