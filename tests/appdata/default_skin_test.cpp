/*
 * Checks the built-in skin as a whole: the description text, the pictures it names, and the looks,
 * colours and menu style made from them. Some tests parse the description themselves; the others
 * call RegisterDefaultSkinImages and then ask the shared data loader or GetSkinImage by dotted
 * key. Loader, colours and menu style are process-wide, so a test that needs the built-in skin
 * registers it itself and does not rely on what ran before. Pictures are compared by their pixels
 * with the entries of SkinDefault and ApplicationRes.
 */
#include "appdata/default_skin.h"

#include "appdata/app_images.h"
#include "appdata/image_lists.h"
#include "appdata/presence_icons.h"
#include "appdata/text_colors_and_menu.h"
#include "base/hsi_color.h"
#include "skin/data_loader.h"
#include "skin/framework_colors.h"
#include "skin/framework_styles.h"
#include "skin/skin_loading.h"
#include "support/fixtures.h"

#include <QApplication>
#include <QPalette>

#include <boost/property_tree/info_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

// The suite's QApplication comes from menu_cmd_test.cpp's environment.
namespace appdata {
namespace {

// Parses the text with Boost's INFO reader, apart from the data loader. A property tree keeps its
// children in order and allows equal names, so repeated or misplaced items stay visible to the
// tests. Malformed text throws, which fails the calling test.
boost::property_tree::ptree DescriptionTree() {
  std::istringstream in(DefaultSkinDescription());
  boost::property_tree::ptree tree;
  boost::property_tree::read_info(in, tree);
  return tree;
}

// True as soon as one pixel is not fully transparent. An image without pixels gives false, because
// the loops do not run.
bool HasVisiblePixel(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) != 0) return true;
    }
  }
  return false;
}

TEST(DefaultSkinDescription, HoldsTheTopLevelItemsInOrderEachOnce) {
  // Holds one item name per line, in the order the description must have.
  std::ifstream list(testing_support::FixturePath("skin/default_skin_items.txt"));
  std::vector<std::string> expected;
  for (std::string name; std::getline(list, name);) {
    expected.push_back(name);
  }
  // Stops here if the list could not be read: a missing file gives 0 names, and the comparison
  // below would say little.
  ASSERT_EQ(expected.size(), 483u);
  std::vector<std::string> found;
  // Visits the top level only; nested keys such as "NcWindow.closebox" are not counted.
  for (const auto& [name, node] : DescriptionTree()) {
    found.push_back(name);
  }
  EXPECT_EQ(found, expected);
  // The set drops repeats, so equal sizes mean that each name occurs once. The comparison above
  // would not notice a name that is doubled in the fixture as well.
  EXPECT_EQ(std::set<std::string>(found.begin(), found.end()).size(), found.size());
}

TEST(DefaultSkinDescription, GeneralItemsAndValues) {
  // The loader is shared by all tests, and one of them loads a skin of a single item, so the
  // built-in skin is registered again before it is read.
  RegisterDefaultSkinImages();
  jwbase::DataLoader& loader = jwbase::GetDataLoader();
  struct Case {
    const char* key;
    const char* text;
  };
  // GetText returns the text as written: "@" references and spot brackets are not resolved, so
  // "NcWindow" gives "@NcCtrlBase" and not the contents of that item.
  const Case cases[] = {
      {"Text.normal", "#000000"},
      {"Text.disabled-nocolorize", "true"},
      {"Link.normal", "#005EAC"},
      {"Button.look0", "reply_btn1.png[4,4]"},
      {"Button.look3", "reply_btn1.png[4,4]"},
      {"Button.textcolor2", "#ffffff"},
      {"Button.textcolor2-nocolorize", "true"},
      {"Button.transparent", "true"},
      {"Button.focusmargin", "2"},
      {"Button.pressoffset", "[1,2]"},
      {"NcCtrlBase.bg", "@init_window_new.png[360,60][595,280]"},
      {"NcCtrlBase.borders", "[4,4,4,4]"},
      {"NcCtrlBase.title_height", "18"},
      {"NcCtrlBase.logo", "null"},
      {"NcCtrlBase.logo_pos", "[-100,-100]"},
      {"NcCtrlBase.title_color_nofocus", "#808080"},
      {"NcWindow", "@NcCtrlBase"},
      {"NcWindow.closebox", "@Button"},
      {"NcWindow.closebox.posx", "right[0,37]"},
      {"NcWindow.closebox.look2", "@btn_close3.png"},
      {"NcWindow.closebox.look1-nocolorize", "true"},
      {"NcWindow.maxbox.posx", "right[37,28]"},
      {"NcWindow.restorebox.look1", "@btn_revert2.png"},
      {"NcWindow.minbox.posx", "right[65,28]"},
      {"NcWindow.minbox.look3", "@btn_min1.png"},
      {"EditField.edge3", "@ef_edge4.png[3,3]"},
      {"EditField.paper", "#ffffff"},
      {"EditField.activeedge", "true"},
      {"ScrollBar.nocolorize-item", "true"},
      {"ScrollBar.barsize", "9"},
      {"ScrollBar.thumbmin", "32"},
      {"ScrollBar.vthumb3", "@sb1.png[3,3]"},
      {"ScrollBar.vupper0", "@sb_bg.png"},
      {"ScrollBar.up.look2", "@sb_up3.png[3,3]"},
      {"ScrollBar.down.look3", "@sb_dn1.png[3,3]"},
      {"ToolBar.buttonstyle.look0", "t.png"},
      {"ToolBar.buttonstyle.look5", "tb_btn3.png[3,3]"},
      {"ToolBar.arealook", "bar.png[4,4][5,5]"},
      {"Menu.shadow", "-1"},
      {"Menu.item", "@menubar_item.png[2,1][26,21]"},
      {"Menu.itemtext-nocolorize", "true"},
      {"Menu.breaksep.l1", "@menubar_separator_v_l1.png"},
      {"Menu.popupframe", "@menubar_frame.png[2,2][120,83]"},
      {"Menu.popupbody", "@menubar_body.png[0,0][121,85]"},
      {"Menu.separator.l2", "@menubar_separator_l2.png"},
      {"Menu.leftgap", "25"},
      {"MultiButton.edge0", "@ef_edge1.png[3,3]"},
      {"Option.selected3", "@option_selected4.png"},
      {"Option.text", "Text"},
      {"Switch.unpressed3", "@switch1.png"},
      {"Switch.pressed1", "@switch4.png"},
      {"Splitter.look2", "null"},
      {"BaseColor", "#0968cd"},
      {"ColorMenu", "#ffff80"},
      {"ColorMark", "#3B5888"},
      {"ColorMark-nocolorize", "true"},
      {"ItemHover", "item_hover.png[4,4]"},
      {"ItemSelected", "item_selected.png[4,4]"},
      {"PanelLook", "@panel.png[3,3]"},
      {"skincolor1", "#114d6f"},
      {"skincolor10", "#6ab0c5"},
      {"state_online1", "@state_online.png"},
      {"state_nodisturb1", "@state_nodisturb.png"},
      {"state_web", "@web_login.png"},
      {"main_setup_btn", "@Button"},
      {"main_setup_btn.look3", "@btn_setup1.png"},
      {"main_transparentbtn.textcolor0", "#333333"},
      {"main_transparentbtn.textcolor3", "#808080"},
      {"main_start.animate-colorize", "true"},
      {"main_start.focusmargin", "0"},
      {"main_start.posx", "left[8,47]"},
      {"main_start.posy", "bottom[4,29]"},
      {"main_start.look2", "main_start3.png"},
      {"connect_btn.look1", "@login_btn2.png"},
      {"connect_btn_en.look0", "@login_en_btn1.png"},
      {"notepad_window", "@NcWindow"},
      {"notepad_window.bg", "prompt_window_mask.png[20,40][306,85]"},
      {"notepad_window.title_height", "0"},
      {"notepad_window.maxbox.posx", "right[-51,28]"},
      {"notepad_window.minbox.look3", "@wmin4.png"},
      {"notepad_iectrl.posy", "size[26,22]"},
      {"notepad_iectrl.frame0", "notepad_frame.png[5,8]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(loader.GetText(c.key), c.text) << c.key;
  }
  EXPECT_FALSE(loader.HasKey("ColorFace"));
  // HasKey is also true for an item that serves as a parent of others, so it suits checks where no
  // single text is expected.
  EXPECT_TRUE(loader.HasKey("Layout"));
}

TEST(DefaultSkinDescription, ColorizeFlagsAndLanguageVariants) {
  RegisterDefaultSkinImages();
  std::set<std::string> animated;
  std::set<std::string> fixed;
  for (const auto& [name, node] : DescriptionTree()) {
    if (skin::IsAnimateColorizeItem(name)) animated.insert(name);
    if (skin::IsNoColorizeItem(name)) fixed.insert(name);
  }
  // The animated items are compared as a full set, so one more or one less fails. For the larger
  // set below the test checks the number and some samples.
  EXPECT_EQ(animated, (std::set<std::string>{"window_main_cn", "window_main_tw", "window_main_en",
                                             "main_start"}));
  EXPECT_EQ(fixed.size(), 96u);
  for (const char* name :
       {"ScrollBar", "window_init_cn", "window_init_tw", "window_init_en", "window_login_cn",
        "window_login_tw", "window_login_en", "main_tabs", "main_soundbtn"}) {
    EXPECT_TRUE(fixed.count(name)) << name;
  }
  jwbase::DataLoader& loader = jwbase::GetDataLoader();
  // Four stems with three languages make 12 keys, for example "window_main_cn".
  for (const char* stem : {"window_main_", "window_init_", "window_login_", "window_waiting_"}) {
    for (const char* language : {"cn", "tw", "en"}) {
      EXPECT_TRUE(loader.HasKey(std::string(stem) + language)) << stem << language;
    }
  }
  // These items have a plain name next to "_en" and "_tw", and no "_cn" is looked for: two stems
  // with three endings make 6 keys.
  for (const char* stem : {"all_empty", "image_close1"}) {
    for (const char* ending : {"", "_en", "_tw"}) {
      EXPECT_TRUE(loader.HasKey(std::string(stem) + ending)) << stem << ending;
    }
  }
}

TEST(DefaultSkinDescription, NamesOnlyBuiltInPictures) {
  // The regex iterators point into this string, so it has to stay alive for the whole loop.
  const std::string& text = DefaultSkinDescription();
  // The group catches the picture's name alone: "@btn_close3.png[3,3]" would give "btn_close3",
  // with the "@" and the spots left outside.
  const std::regex file_image(R"(([A-Za-z0-9_]+)\.png)");
  int count = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), file_image);
       it != std::sregex_iterator(); ++it, ++count) {
    // Find returns the index in the list, so a negative result means that there is no such
    // picture.
    EXPECT_GE(SkinDefault().Find((*it)[1].str()), 0) << (*it)[1].str();
  }
  // Guards against a pattern that matches nothing, in which case the loop would pass without a
  // check. Mentions are counted, so a picture named twice counts twice.
  EXPECT_GT(count, 400);
}

TEST(DefaultSkinImages, EachPictureHasItsListedSizeAndIsDrawn) {
  // Pictures that are empty by design: faces of buttons and tabs at rest on their own ground.
  const std::set<std::string> clear = {
      "feed_starred1",       "feed_tab1",          "t", "tab", "tabs1", "tb_btn1", "thirdtab1",
      "transparent_button0", "transparent_button5"};
  const ImageList& list = SkinDefault();
  ASSERT_EQ(DefaultSkinImages().size(), 661u);
  // The two lists run in parallel: index i must mean the same picture in both, which the
  // comparison of names confirms before sizes are compared.
  for (int i = 0; i < list.GetCount(); ++i) {
    const ImageItem& item = list.Item(i);
    const skin::NamedImage& named = DefaultSkinImages()[static_cast<size_t>(i)];
    SCOPED_TRACE(named.name);
    EXPECT_EQ(named.name, item.name);
    EXPECT_EQ(named.image.image.size(), QSize(item.width, item.height));
    // The pictures themselves carry no spot. Spots are written in the description, as in
    // "reply_btn1.png[4,4]".
    EXPECT_EQ(named.image.hot_spot, QPoint());
    // Works both ways: a picture listed as clear must have no visible pixel, and each other one
    // must have at least one.
    EXPECT_EQ(HasVisiblePixel(named.image.image), !clear.count(named.name));
  }
  // The three masks of one shape share their pixels.
  EXPECT_EQ(list.Get("notify_panel_mask"), list.Get("prompt_window_mask"));
  EXPECT_EQ(list.Get("update_promptwnd"), list.Get("prompt_window_mask"));
  // The masks are opaque to the corners: a window masked by one (the notepad's) keeps its
  // whole rectangle, the part beyond the picture taking the bottom-right pixel, the frame's.
  const QImage mask = list.Get("prompt_window_mask");
  // Pixel indexes start at 0, so the last column is width - 1 and the last row height - 1.
  for (const QPoint at : {QPoint(0, 0), QPoint(mask.width() - 1, 0), QPoint(0, mask.height() - 1),
                          QPoint(mask.width() - 1, mask.height() - 1)}) {
    EXPECT_EQ(qAlpha(mask.pixel(at)), 255) << at.x() << "," << at.y();
  }
  // The bottom-right pixel is the one repeated beyond the picture, so it has to equal the frame
  // colour found at the top left.
  EXPECT_EQ(mask.pixel(mask.width() - 1, mask.height() - 1), mask.pixel(0, 0));
  EXPECT_EQ(qAlpha(mask.pixel(mask.width() / 2, mask.height() / 2)), 255);
}

TEST(DefaultSkinImages, FileImagesComeFromTheListWithoutAnyFile) {
  RegisterDefaultSkinImages();  // the skin folder is empty now: a file read would find nothing
  // The key leads to a file name in the description, and that name without its ending is looked up
  // in the built-in list: here "btn_close1".
  const ui::SpotImage& close = jwbase::GetSkinImage("NcWindow.closebox.look0");
  EXPECT_EQ(close.image.size(), QSize(37, 24));
  EXPECT_EQ(close.image, SkinDefault().Get("btn_close1"));
  const ui::SpotImage& button = jwbase::GetSkinImage("Button.look0");  // spots from the text
  EXPECT_EQ(button.image.size(), QSize(74, 26));
  // The first bracket of the text "reply_btn1.png[4,4]" becomes the hot spot.
  EXPECT_EQ(button.hot_spot, QPoint(4, 4));
  EXPECT_EQ(jwbase::GetSkinImage("main_start.look0").image.size(), QSize(47, 29));
  // The chat history tool bar's pictures are plain images.
  EXPECT_EQ(jwbase::GetSkinImage("chat_bar_history").image, SkinDefault().Get("chat_history1"));
  // Key and picture have different names here, so the result shows that the description was
  // followed and not the key.
  EXPECT_EQ(jwbase::GetSkinImage("chat_toorbar_bg").image, SkinDefault().Get("toolbar_chat"));
}

TEST(DefaultSkinImages, ApplicationPicturesAreDrawnAtTheirSizes) {
  const ImageList& list = ApplicationRes();
  for (int i = 0; i < list.GetCount(); ++i) {
    const ImageItem& item = list.Item(i);
    SCOPED_TRACE(std::string(item.name));
    EXPECT_EQ(GetAppImage(i).size(), QSize(item.width, item.height));
    // "empty16" is the one picture that must be blank; a visible pixel in it fails the test just
    // as a blank picture elsewhere does.
    EXPECT_EQ(HasVisiblePixel(GetAppImage(i)), item.name != "empty16");
  }
  // GetAppImage takes a position in this list, so inserting or moving an entry changes what an
  // index yields. Two positions are pinned here.
  EXPECT_EQ(list.Item(31).name, "tray_opening");
  EXPECT_EQ(list.Item(5).hot_spot, QPoint(3, 2));  // hsv_panel
}

TEST(DefaultSkinImages, PresencePicturesUnderTheBuiltInSkin) {
  RegisterDefaultSkinImages();
  struct Case {
    int show;
    const char* kind;
    const char* picture;  // nullptr: the empty image
  };
  // The kind matters for show 5, where the exact text "webpage" selects web_login; "Webpage" with
  // a capital gets state_online like "jwtalk". Show 2 and 6 have no picture.
  const Case cases[] = {{0, "", "state_offline"},
                        {1, "", "state_hide"},
                        {3, "", "state_leave"},
                        {4, "", "state_busy"},
                        {5, "webpage", "web_login"},
                        {5, "jwtalk", "state_online"},
                        {5, "Webpage", "state_online"},
                        {2, "", nullptr},
                        {6, "", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.show << " " << c.kind);
    const QImage image = GetPresenceIconName(c.show, c.kind);
    if (c.picture == nullptr) {
      EXPECT_TRUE(image.isNull());
    } else {
      EXPECT_EQ(image, SkinDefault().Get(c.picture));
    }
  }
  // The offline and hidden pictures differ in size, 10 and 11 pixels square, so code that draws
  // them cannot assume one fixed size.
  EXPECT_EQ(GetPresenceIconName(0, "").size(), QSize(10, 10));
  EXPECT_EQ(GetPresenceIconName(1, "").size(), QSize(11, 11));
  // No show value reaches the do-not-disturb picture.
  const QImage nodisturb = SkinDefault().Get("state_nodisturb");
  // Goes one step beyond the table at either end, from -1 to 7. A null image differs from the
  // picture as well, so values without a picture pass.
  for (int show = -1; show <= 7; ++show) {
    for (const char* kind : {"", "webpage"}) {
      EXPECT_NE(GetPresenceIconName(show, kind), nodisturb);
    }
  }
}

TEST(DefaultSkin, StartLooksRegisterTheirColourIndexes) {
  RegisterDefaultSkinImages();
  // The start looks are named by skin keys, so the skin is registered first.
  RegisterStartLooks();
  const QColor tint(200, 40, 40);
  for (const char* key : {"main_start.look0", "main_start.look1", "main_start.look2"}) {
    const QImage look = jwbase::GetSkinImage(key).image;
    // TintCachedImage returns the picture unchanged when no colour index is registered for it, so
    // a different result proves the registration.
    EXPECT_NE(jwbase::TintCachedImage(look, tint), look) << key;  // tinting needs the index
  }
  // Look 3 is look 0's picture, registered through look 0; a picture of the skin that is no
  // start look stays unregistered.
  const QImage other = jwbase::GetSkinImage("Button.look0").image;
  // The counterpart of the loop: without an index the tinted picture equals the original.
  EXPECT_EQ(jwbase::TintCachedImage(other, tint), other);
}

TEST(DefaultSkin, TextColoursAndMenuStyleAfterTheColoursAreApplied) {
  // Called before the skin is registered and the colours are applied; the values checked below are
  // those after ApplyFrameworkColors.
  InstallTextColorsAndMenuStyle();
  RegisterDefaultSkinImages();
  skin::ApplyFrameworkColors();
  // A reference to the shared style, so the last check of this test sees what a later
  // ApplyFrameworkColors does to it.
  const skin::MenuBarStyle& menu = skin::MenuBarStyle::StyleDefault();
  // An ASSERT, because the next line follows the pointer.
  ASSERT_NE(menu.item.image(), nullptr);
  EXPECT_EQ(menu.item.image()->image, SkinDefault().Get("menubar_item"));
  // Comes from the description's "Menu.leftgap", the text "25", by now converted to a number.
  EXPECT_EQ(menu.leftgap, 25);
  EXPECT_EQ(menu.itemtext, QColor(0xFF, 0xFF, 0xFF));
  ASSERT_NE(menu.popupbody.image(), nullptr);
  // The text "@menubar_body.png[0,0][121,85]" has two brackets, and the second one becomes
  // second_spot.
  EXPECT_EQ(menu.popupbody.image()->second_spot, QPoint(121, 85));
  // The description gives Text.normal as #000000, yet the palette's text colour has to be #333333
  // once the colours are applied.
  EXPECT_EQ(QApplication::palette().color(QPalette::Text), QColor(0x33, 0x33, 0x33));
  // A skin without "Menu" leaves the menu style as the built-in skin left it.
  ASSERT_TRUE(skin::LoadSkinFromText("BaseColor \"#20a040\"\n", {}));
  // Applied again with a skin that holds nothing but BaseColor. This is the moment when missing
  // "Menu" keys could reset the style, so the gap of 25 and the item picture are checked once
  // more.
  skin::ApplyFrameworkColors();
  EXPECT_EQ(skin::MenuBarStyle::StyleDefault().leftgap, 25);
  EXPECT_EQ(menu.item.image()->image, SkinDefault().Get("menubar_item"));
}

}  // namespace
}  // namespace appdata
