// The main panel's colourise button and the skin picker in the main window: what a press does,
// and pictures of the window with the picker open, recoloured and with a picture skin.

#include "config/config_impl.h"
#include "ctrls/colorize.h"
#include "fake_main_wnd_client.h"
#include "mainwnd/main_panel.h"
#include "mainwnd/main_window.h"
#include "skin/colorize_hook.h"
#include "skin/palette/palette_ctrl.h"
#include "skin/palette/skin_choice.h"
#include "skin/palette/user_skin_database.h"
#include "skin/palette/user_skin_manager.h"
#include "support/builtin_skin.h"
#include "support/screenshot.h"
#include "support/wait_until.h"
#include "ui/ui_clock.h"

#include <QBuffer>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using mainwnd_test::FakeMainWndClient;

// Encodes in memory: the buffer writes into the byte array it points at, and the returned string
// holds raw PNG bytes, so its length counts and not a terminating zero.
std::string Png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// A banner of soft bands, as a user's own picture might be.
QImage Banner(const QColor& color) {
  QImage image(320, 96, QImage::Format_RGB32);
  QPainter painter(&image);
  // Eight bands of 40 pixels fill the 320 of the width. Even bands, the first included, take the
  // lighter shade and odd ones the colour itself.
  for (int band = 0; band < 8; ++band) {
    painter.fillRect(band * 40, 0, 40, 96, band % 2 ? color : color.lighter(150));
  }
  return image;
}

// The signed-in main window with the account's skin manager and a few skins of its own.
class ColorizeButton : public ::testing::Test {
 protected:
  // The skins must be in the database before the manager is set to the same folder, user and key,
  // because the picker test counts on finding exactly these three. The client gets the manager
  // only once the skin choice has been restored.
  void SetUp() override {
    testing_support::UseBuiltInSkin();
    (void)client_.config.SetUser("4711");
    const std::string app_data = (client_.home.path() / "data" / "Zarn").string();
    skin::UserSkinDatabase skins(app_data);
    skins.SetUser(4711, "4711key");
    ASSERT_TRUE(skins.RunLocked([&](SQLite::Database& connection) {
      for (const QColor& color : {QColor(194, 0, 0), QColor(30, 137, 42), QColor(119, 0, 179)}) {
        skin::SkinEntry entry;
        entry.type = skin::SkinEntry::kUserMade;
        entry.record.name = "own";
        entry.record.base_color = color;
        entry.record.picture_bytes = Png(Banner(color));
        // The cut of 33 by 38 lies inside the first band, which is 40 wide, so each thumbnail is
        // one plain lighter shade of its skin's colour.
        entry.record.thumbnail_bytes = Png(Banner(color).copy(0, 0, 33, 38));
        skin::UserSkinDatabase::InsertSkin(connection, entry);
      }
    }));
    manager_ = std::make_unique<skin::UserSkinManager>(app_data, "stock-key");
    manager_->SetUser(4711, "4711key");
    choice_ = std::make_unique<skin::SkinChoice>(*manager_);
    choice_->Restore(&client_.config);
    client_.skin_manager = manager_.get();
    client_.state = 1;
  }
  // The colorization is reached through a free function and not through the fixture, so a colour
  // chosen in one test would last into the next. The callbacks run after the reset so that
  // listeners see the cleared value.
  void TearDown() override {
    ctrls::CurrentColorization() = {};
    skin::RunCallbacks(skin::WhenColorizeChanged());
  }

  FakeMainWndClient client_;
  std::unique_ptr<skin::UserSkinManager> manager_;
  // Holds on to the manager by reference, so it is declared after it and destroyed before it.
  std::unique_ptr<skin::SkinChoice> choice_;
};

TEST_F(ColorizeButton, OpensThePickerAtTheTopRightAndAPressElsewhereClosesIt) {
  // Stored as 1 first, so that the "0" read after the press can only come from the press.
  jwbase::AppConfig().SetValue("main.notify-colorize", 1);
  MainWindow window(client_, 0, 0);
  window.OnLogin("4711@chat.zarn.im");
  window.show();
  auto* panel = dynamic_cast<MainPanel*>(window.content());
  ASSERT_NE(panel, nullptr);
  MainPanelColorize& colorize = panel->colorize();
  ASSERT_TRUE(colorize.button().isVisibleTo(panel));
  // The picker is made by the first press; until then there is no object to ask for.
  EXPECT_EQ(colorize.palette(), nullptr);
  colorize.button().click();
  ASSERT_NE(colorize.palette(), nullptr);
  EXPECT_EQ(jwbase::AppConfig().GetString("main.notify-colorize"), "0");
  // Flush with the panel's right edge: in a panel 400 wide the picker would start at x = 127 and
  // end at 400.
  EXPECT_EQ(colorize.palette()->geometry(), QRect(panel->width() - 273, 41, 273, 166));
  EXPECT_EQ(manager_->SkinCount(), 3);
  // The press lands on the tabs, outside the picker. Closing keeps the picker object, which is why
  // it can still be asked whether it is open and why the next press opens it again.
  QTest::mousePress(&panel->main_tabs(), Qt::LeftButton, {}, {20, 200});
  EXPECT_FALSE(colorize.palette()->is_open());
  colorize.button().click();
  EXPECT_TRUE(colorize.palette()->is_open());
}

TEST_F(ColorizeButton, Screens) {
  // Outside the screen child the test only starts itself again on an X server with a window
  // manager and passes on the result. The pictures are taken in that second run.
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  MainWindow window(client_, 0, 0);
  window.OnLogin("4711@chat.zarn.im");
  window.show();
  auto* panel = dynamic_cast<MainPanel*>(window.content());
  ASSERT_NE(panel, nullptr);
  // The condition never holds, so this handles events for the full 700 ms and lets the window
  // finish drawing before the press.
  testing_support::WaitUntilProcessingEvents([] { return false; }, 700ms);
  panel->colorize().button().click();
  testing_support::WaitUntilProcessingEvents([] { return false; }, 300ms);
  ASSERT_TRUE(testing_support::SaveWindowPng(window, "mainwindow_palette"));

  // The colour is set while the picker is still open; the picker is then collapsed and given time
  // to go before the picture is taken.
  manager_->SetColor(manager_->DefaultColors()[1]);
  panel->colorize().palette()->Collapse();
  testing_support::WaitUntilProcessingEvents([] { return false; }, 500ms);
  ASSERT_TRUE(testing_support::SaveWindowPng(window, "mainwindow_colour"));

  manager_->Reload();
  // The item is fetched after the reload, so it comes from the list as it now stands.
  manager_->SetCurrentSkin(manager_->GetItem(1));
  testing_support::WaitUntilProcessingEvents([] { return false; }, 500ms);
  ASSERT_TRUE(testing_support::SaveWindowPng(window, "mainwindow_picture_skin"));
}

}  // namespace
}  // namespace jwtalk
