/*
 * Checks the pictures and colours that the application picks by fixed rules: a presence icon for a
 * show value, palette colours that no skin may change, and application images at fixed indexes.
 * The first two tests load a small skin from text before they look at the result. That skin is
 * shared state, so each of them loads its own and does not count on what another test left behind.
 */
#include "appdata/app_images.h"
#include "appdata/image_lists.h"
#include "appdata/presence_icons.h"
#include "appdata/text_colors_and_menu.h"
#include "skin/framework_colors.h"
#include "skin/skin_loading.h"

#include <QApplication>
#include <QPalette>
#include <gtest/gtest.h>

// The suite's QApplication comes from menu_cmd_test.cpp's environment.
namespace {

// Makes a square picture whose size serves as its identity, so a width is enough to tell which one
// was chosen.
skin::NamedImage Picture(const std::string& name, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::green);
  return {name, ui::SpotImage{image, {0, 0}, {0, 0}}};
}

TEST(PresenceIcons, PictureOfEachShowValue) {
  ASSERT_TRUE(skin::LoadSkinFromText(
      "state_offline1 \"@state_offline.png\"\nstate_hide1 \"@state_hide.png\"\n"
      "state_leave1 \"@state_leave.png\"\nstate_busy1 \"@state_busy.png\"\n"
      "state_online1 \"@state_online.png\"\nstate_web \"@web_login.png\"\n"
      "state_nodisturb1 \"@state_nodisturb.png\"\n",
      {Picture("state_offline", 10), Picture("state_hide", 11), Picture("state_leave", 12),
       Picture("state_busy", 13), Picture("state_online", 14), Picture("web_login", 15),
       Picture("state_nodisturb", 16)}));
  struct Case {
    int show;
    const char* kind;
    int size;  // 0: the empty image
  };
  // Only show value 5 looks at the kind, and the match is exact: webpage gives the 15-pixel web
  // picture, while Webpage gives the 14-pixel online one. Values without a picture, such as 2 and
  // -1, give a null image of width 0.
  const Case cases[] = {{0, "", 10},         {1, "jwtalk", 11},  {3, "", 12},
                        {4, "", 13},         {5, "webpage", 15}, {5, "jwtalk", 14},
                        {5, "Webpage", 14},  {2, "", 0},         {6, "", 0},
                        {-1, "webpage", 0},  {7, "", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.show << " " << c.kind);
    const QImage image = appdata::GetPresenceIconName(c.show, c.kind);
    EXPECT_EQ(image.width(), c.size);  // no show value reaches the 16-pixel do-not-disturb one
  }
}

TEST(TextColors, FixedAfterEverySkinsColours) {
  appdata::InstallTextColorsAndMenuStyle();
  appdata::InstallTextColorsAndMenuStyle();  // once only
  // The two skins have different base colours, so a palette colour taken from the skin would
  // differ between the passes.
  for (const char* info : {"BaseColor \"#0968cd\"\n", "BaseColor \"#20a040\"\nColorMark \"#ff0000\"\n"}) {
    SCOPED_TRACE(info);
    ASSERT_TRUE(skin::LoadSkinFromText(info, {}));
    // The palette is read only after this call, since this is the step that could replace the
    // installed colours.
    skin::ApplyFrameworkColors();
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(palette.color(QPalette::Text), QColor(0x33, 0x33, 0x33));
    EXPECT_EQ(palette.color(QPalette::WindowText), QColor(0x33, 0x33, 0x33));
    EXPECT_EQ(palette.color(QPalette::Highlight), QColor(0x3C, 0x59, 0x98));
  }
}

TEST(AppImages, FixedIndexesGiveTheirPictures) {
  struct Case {
    int index;
    const char* name;
    int size;
  };
  // Callers ask by number, so a picture inserted at index 20 would push portrait_new to 21 and
  // fail here on its name.
  for (const Case& c : {Case{31, "tray_opening", 16}, Case{21, "portrait30", 30},
                        Case{20, "portrait_new", 70}, Case{60, "msg_notifybox1", 16}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(appdata::ApplicationRes().Item(c.index).name, c.name);
    EXPECT_EQ(appdata::GetAppImage(c.index).size(), QSize(c.size, c.size));
  }
  EXPECT_EQ(appdata::GetAppImagePortrait30().size(), QSize(30, 30));
  EXPECT_EQ(appdata::GetAppImagePortraitNew().size(), QSize(70, 70));
}

}  // namespace
