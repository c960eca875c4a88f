// The built-in skin on a real X server, for a person to look at: its pictures on contact
// sheets, a frame window with its caption buttons in each state, a sampler of bound controls
// and an open popup menu.
#include "appdata/default_skin.h"
#include "appdata/image_lists.h"
#include "ctrls/anim_ctrls.h"
#include "ctrls/button.h"
#include "ctrls/color_slider.h"
#include "ctrls/edit_field.h"
#include "ctrls/menu_bar.h"
#include "ctrls/multi_button.h"
#include "ctrls/nc_window.h"
#include "ctrls/option.h"
#include "ctrls/pic_buttons.h"
#include "ctrls/prompt.h"
#include "ctrls/scroll_bar.h"
#include "ctrls/splitter_frame.h"
#include "ctrls/static_text.h"
#include "ctrls/switch_ctrl.h"
#include "ctrls/tree_ctrl.h"
#include "ctrls/user_image.h"
#include "skin/bind/skin_items.h"
#include "support/builtin_skin.h"
#include "support/qt_widget_app.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

using testing_support::InScreenChild;
using testing_support::RunThisTestOnXvfb;

using testing_support::UseBuiltInSkin;

// Every picture of a list on a grey ground, in list order, row by row.
QImage ContactSheet(const appdata::ImageList& list, int width) {
  // Works in two passes: the first finds a place for each picture, because the sheet's height is
  // known only after the last row is laid out; the second paints. Pictures stand 6 pixels apart
  // and 6 from the edges.
  const int gap = 6;
  int x = gap, y = gap, row = 0;
  std::vector<QPoint> places;
  for (int i = 0; i < list.GetCount(); ++i) {
    const appdata::ImageItem& item = list.Item(i);
    // Starts a new row when the picture and the gap to its right no longer fit. With width 100 and
    // two pictures 50 wide, the first stands at x = 6; the next would need 62 + 50 + 6 = 118, so
    // it goes back to x = 6, below the tallest picture of the row before.
    if (x + item.width + gap > width) {
      x = gap;
      y += row + gap;
      row = 0;
    }
    places.emplace_back(x, y);
    x += item.width + gap;
    row = std::max(row, item.height);
  }
  // row still holds the height of the last row, which no wrap has added to y, so it is added here.
  // An empty list gives a blank sheet 6 + 0 + 6 = 12 pixels high.
  QImage sheet(width, y + row + gap, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(QColor(0xC8, 0xC8, 0xC8));
  QPainter painter(&sheet);
  for (int i = 0; i < list.GetCount(); ++i) {
    painter.drawImage(places[static_cast<size_t>(i)], list.Get(i));
  }
  return sheet;
}

// Needs no screen child: the pictures are painted into images and saved, and no window is shown.
TEST(DefaultSkinScreens, ContactSheets) {
  testing_support::EnsureWidgetApp();
  EXPECT_TRUE(testing_support::SavePng(ContactSheet(appdata::SkinDefault(), 1400),
                                       "default_skin_pictures"));
  EXPECT_TRUE(testing_support::SavePng(ContactSheet(appdata::ApplicationRes(), 700),
                                       "default_skin_application_pictures"));
}

// Takes pictures of a prompt window of type W at rest, under the pointer and with the close box
// held down. It must run in the screen child, because it moves the X pointer. The three states
// follow from each other, so the order of move, wait and press matters. An ASSERT leaves this
// function at the first step that fails.
template <class W>
void ShootCaptionStates(const std::string& name) {
  UseBuiltInSkin();
  W window;
  skin::SetSkin<W>(&window, "window_prompt");
  window.SetTitle(QStringLiteral("提示 Prompt"));
  window.resize(324, 124);
  window.move(60, 60);
  ASSERT_TRUE(testing_support::SaveWindowPng(window, name + "_normal"));
  // The built-in skin's close box: the 37 x 24 picture at the top-right corner.
  EXPECT_EQ(window.close_box.geometry(), QRect(324 - 37, 0, 37, 24));
  // The box is a member of the window whatever the skin says, so its absence is checked by place:
  // its rectangle must not touch the window's.
  EXPECT_FALSE(window.rect().intersects(window.max_box.geometry()));
  const QPoint centre = window.close_box.mapToGlobal(window.close_box.rect().center());
  ASSERT_TRUE(testing_support::FakePointerMove(centre.x(), centre.y()));
  // Moving the pointer is a round trip through the X server; the picture is taken once Qt has seen
  // the pointer over the box, or the test fails after 10 seconds.
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return window.close_box.underMouse(); }, std::chrono::seconds(10)));
  ASSERT_TRUE(testing_support::SaveWindowPng(window, name + "_hover"));
  ASSERT_TRUE(testing_support::FakeLeftButton(true));
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return window.close_box.isDown(); },
                                                         std::chrono::seconds(10)));
  ASSERT_TRUE(testing_support::SaveWindowPng(window, name + "_pressed"));
  // A release over the box would be a click and close the window. Moving 200 pixels left and 200
  // down first puts the release outside the box, so the window has to be visible afterwards.
  ASSERT_TRUE(testing_support::FakePointerMove(centre.x() - 200, centre.y() + 200));
  ASSERT_TRUE(testing_support::FakeLeftButton(false));
  EXPECT_TRUE(window.isVisible());
}

TEST(DefaultSkinScreens, FrameWindowCaptionStates) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({}));
    return;
  }
  ShootCaptionStates<ctrls::NcWindow>("default_skin_ncwindow");
}

TEST(DefaultSkinScreens, AnimatedFrameWindowCaptionStates) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({}));
    return;
  }
  ShootCaptionStates<ctrls::AnimateNcWindow>("default_skin_animatencwindow");
}

// A frame window of the prompt's skin holding a sampler of controls.
void DressSamplerWindow(ctrls::NcWindow& window, const QString& title, QSize size) {
  skin::SetSkin<ctrls::NcWindow>(&window, "window_prompt");
  window.SetTitle(title);
  window.resize(size);
  window.move(40, 40);
}

TEST(DefaultSkinScreens, SamplerOfBoundControls) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({}));
    return;
  }
  UseBuiltInSkin();
  ctrls::NcWindow window;
  DressSamplerWindow(window, QStringLiteral("控件样本 Sampler"), {360, 250});
  auto* reply = new ctrls::Button(&window);
  reply->setText(QStringLiteral("回复 Reply"));
  reply->setGeometry(20, 50, 90, 26);
  skin::ApplySkin<ctrls::Button>(reply, "reply_button");
  auto* prompt = new ctrls::Button(&window);
  prompt->setText(QStringLiteral("确定 OK"));
  prompt->setGeometry(120, 50, 90, 26);
  skin::ApplySkin<ctrls::Button>(prompt, "prompt_button");
  auto* setup = new ctrls::Button(&window);
  setup->setGeometry(220, 50, 28, 24);
  skin::ApplySkin<ctrls::Button>(setup, "main_setup_btn");
  auto* option = new ctrls::Option(&window);
  option->setText(QStringLiteral("记住密码 Remember me"));
  option->setGeometry(20, 90, 240, 20);
  skin::ApplySkin<ctrls::Option>(option, "Option");
  option->SetData(1);
  auto* link = new ctrls::StaticText(&window);
  link->setText(QStringLiteral("链接文字 Link text"));
  link->setGeometry(20, 120, 300, 20);
  skin::ApplySkin<ctrls::StaticText>(link, "link_text");
  auto* bar = new ctrls::ProgressCtrl(&window);
  bar->setGeometry(20, 150, 246, 13);
  skin::ApplySkin<ctrls::ProgressCtrl>(bar, "update_progress");
  bar->Set(60, 100);
  auto* scroll = new ctrls::ScrollBar(Qt::Vertical, &window);
  scroll->setRange(0, 300);
  scroll->setPageStep(100);
  skin::ApplySkin<ctrls::ScrollBar>(scroll, "ScrollBar");
  scroll->setGeometry(330, 40, 9, 190);
  auto* framed = new QWidget(&window);
  framed->setGeometry(20, 176, 60, 59);
  skin::ApplySkin<QWidget>(framed, "main_myhead_overlayer");
  auto* off = new ctrls::Option(&window);
  off->setObjectName(QStringLiteral("option_off"));
  off->setText(QStringLiteral("自动登录 Sign in"));
  off->setGeometry(100, 218, 200, 20);
  skin::ApplySkin<ctrls::Option>(off, "Option");
  option->setObjectName(QStringLiteral("option_on"));
  // Both marks take the key button_vip; they differ in the number given to the constructor, 5 here
  // and -3 below.
  auto* vip = new jwtalk::BigVipMark(5, &window);
  vip->setObjectName(QStringLiteral("vip_level_5"));
  vip->setGeometry(100, 190, 60, 22);
  skin::ApplySkin<ctrls::Button>(vip, "button_vip");
  auto* lapsed = new jwtalk::BigVipMark(-3, &window);
  lapsed->setObjectName(QStringLiteral("vip_lapsed"));
  lapsed->setGeometry(170, 190, 60, 22);
  skin::ApplySkin<ctrls::Button>(lapsed, "button_vip");
  ASSERT_TRUE(testing_support::SaveWindowPng(window, "default_skin_sampler"));
  // The controls are looked up by object name, so a name set above and its entry in this list have
  // to change together.
  EXPECT_TRUE(testing_support::NamedControlsAreDrawn(
      window, {"option_on", "option_off", "vip_level_5", "vip_lapsed"}));
}

// A prompt with its check box, its buttons in the prompt look, and the colour strip's OK and
// Cancel, which take the same look.
TEST(DefaultSkinScreens, PromptAndColourStripButtons) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  UseBuiltInSkin();
  ctrls::SetPromptDefaults(1, 0, 1, 72, 20, -1);
  // Joins a widget that can be shown with PromptOwner; with no member overridden, the base
  // classes' behaviour applies.
  struct Owner : QWidget, ctrls::PromptOwner {
  } owner;
  owner.setGeometry(100, 100, 400, 300);
  owner.show();
  bool checked = false;
  // The call that shows the prompt blocks until it is answered, so the checks are queued first and
  // run from the prompt's own event loop, when it is the active modal widget.
  QTimer::singleShot(0, [&] {
    QWidget* prompt = QApplication::activeModalWidget();
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(testing_support::SaveWindowPng(*prompt, "default_skin_prompt"));
    for (const char* name : {"prompt_button1", "prompt_button2"}) {
      const auto* button = prompt->findChild<ctrls::Button*>(QString::fromLatin1(name));
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(skin::GetSkinItemKey(button), "prompt_button") << name;
      EXPECT_NE(&button->button_style(), &skin::ButtonStyle::StyleNormal()) << name;
    }
    EXPECT_TRUE(testing_support::NamedControlsAreDrawn(
        *prompt, {"prompt_icon", "prompt_button1", "prompt_button2", "prompt_option"}));
    // Set after the ASSERTs, which leave just the lambda when they fail; the check after the
    // blocking call then shows that the lambda got this far.
    checked = true;
    // Clicking a button closes the prompt and lets the blocked call below return.
    prompt->findChild<ctrls::Button*>(QStringLiteral("prompt_button2"))->click();
  });
  (void)ctrls::ShowPromptYesNoRemember(
      &owner, "main.screen-test",
      QStringLiteral("The status has not being published, are you sure to close the window?"));
  EXPECT_TRUE(checked);

  ctrls::NcWindow window;
  DressSamplerWindow(window, QStringLiteral("颜色 Colour"), {360, 90});
  auto* strip = new ctrls::PromptCtrl(&window);
  strip->SetText(QStringLiteral("应用这个颜色？ Apply it?"), 8, 3, 170, 24);
  strip->SetButtons("prompt_button", /*animated=*/true);
  strip->setGeometry(5, 40, 350, 27);
  ASSERT_TRUE(testing_support::SaveWindowPng(window, "default_skin_colour_strip"));
  // Counts the visible buttons, since findChildren also returns hidden ones: OK and Cancel have to
  // make exactly 2.
  int shown = 0;
  for (const ctrls::Button* button : strip->findChildren<ctrls::Button*>()) {
    if (button->isVisibleTo(strip)) {
      ++shown;
      // SetButtons was asked for animated buttons, so the visible ones must be of the animated
      // class and not just carry its style.
      EXPECT_NE(dynamic_cast<const ctrls::AnimatePicButton*>(button), nullptr);
      EXPECT_EQ(skin::GetSkinItemKey(button), "prompt_button");
      EXPECT_NE(&button->button_style(), &skin::ButtonStyle::StyleNormal());
    }
  }
  EXPECT_EQ(shown, 2);
}

// The framework's controls as the windows use them, each bound to its default node (the
// splitter to the chat window's).
TEST(DefaultSkinScreens, SamplerOfFrameworkControls) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({}));
    return;
  }
  UseBuiltInSkin();
  ctrls::NcWindow window;
  DressSamplerWindow(window, QStringLiteral("框架控件 Framework controls"), {420, 400});
  auto* menu = new ctrls::MenuBar(&window);
  menu->addMenu(QStringLiteral("文件 File"))->addAction(QStringLiteral("退出 Quit"));
  menu->addMenu(QStringLiteral("帮助 Help"));
  menu->setGeometry(8, 32, 404, 24);
  skin::ApplySkin<ctrls::MenuBar>(menu, "Menu");
  auto* tools = new ctrls::ToolBar(&window);
  tools->addAction(QStringLiteral("新建 New"));
  // The action has to be checkable before the next line can check it; actions().back() is this
  // one, as it was added last.
  tools->addAction(QStringLiteral("打开 Open"))->setCheckable(true);
  tools->actions().back()->setChecked(true);
  tools->setGeometry(8, 58, 404, 30);
  skin::ApplySkin<ctrls::ToolBar>(tools, "ToolBar");
  auto* field = new ctrls::EditField(&window);
  field->setText(QStringLiteral("编辑框 Edit field"));
  field->setGeometry(20, 96, 180, 24);
  skin::ApplySkin<ctrls::EditField>(field, "EditField");
  auto* name = new ctrls::EditString(&window);
  name->setPlaceholderText(QStringLiteral("不能为空 Not empty"));
  name->setGeometry(210, 96, 190, 24);
  skin::ApplySkin<ctrls::EditString>(name, "EditField");
  // The field holds no text, and a placeholder does not count as text, so this call makes the
  // field invalid: the picture is taken in that state and the last check of the test expects it.
  name->NotNull(true);
  auto* combo = new ctrls::MultiButton(&window);
  combo->SetText(QStringLiteral("在线 Online"));
  combo->AddButton(QStringLiteral("▾"), {});
  combo->setGeometry(20, 128, 180, 24);
  skin::ApplySkin<ctrls::MultiButton>(combo, "MultiButton");
  auto* choice = new ctrls::Switch(&window);
  choice->Add(QStringLiteral("所有人 Everybody"));
  choice->Add(QStringLiteral("仅好友 Friends only"));
  choice->SetIndex(1);
  choice->setGeometry(210, 128, 190, 44);
  skin::ApplySkin<ctrls::Switch>(choice, "Switch");
  auto* split = new ctrls::SplitterFrame(Qt::Horizontal, &window);
  // Made without a parent; adding it to the splitter below hands over the ownership.
  auto* tree = new ctrls::TreeCtrl;
  auto* friends = new QTreeWidgetItem(tree, QStringList{QStringLiteral("我的好友 Friends")});
  new QTreeWidgetItem(friends, QStringList{QStringLiteral("张伟 Zhang Wei")});
  new QTreeWidgetItem(friends, QStringList{QStringLiteral("Ann Lee")});
  new QTreeWidgetItem(tree, QStringList{QStringLiteral("陌生人 Strangers")});
  friends->setExpanded(true);
  skin::ApplySkin<ctrls::TreeCtrl>(tree, "");
  // Comes after ApplySkin so that the step of 16 holds whatever the tree's node says about it.
  tree->LevelCx(16);
  auto* notes = new QLabel(QStringLiteral("右侧面板 Side panel"));
  notes->setAlignment(Qt::AlignCenter);
  split->addWidget(tree);
  split->addWidget(notes);
  split->setHandleWidth(6);
  split->setGeometry(20, 180, 380, 200);
  // The panes and the handle make up the full width: 220 + 6 + 154 = 380.
  split->setSizes({220, 154});
  skin::ApplySkin<ctrls::SplitterFrame>(split, "chat_vsplitter");
  ASSERT_TRUE(testing_support::SaveWindowPng(window, "default_skin_framework_controls"));
  EXPECT_FALSE(name->IsValid());
}

TEST(DefaultSkinScreens, PopupMenu) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({}));
    return;
  }
  UseBuiltInSkin();
  QMenu menu;
  menu.addAction(QStringLiteral("打开主窗口 Open the main window"));
  QAction* hovered = menu.addAction(QStringLiteral("设置 Settings"));
  menu.addSeparator();
  menu.addAction(QStringLiteral("退出 Quit"));
  // popup returns at once, unlike exec, so the test can go on to look at the open menu.
  menu.popup(QPoint(80, 80));
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return menu.isVisible(); },
                                                         std::chrono::seconds(10)));
  // Highlights the item without a pointer, so that the place of the mouse does not matter.
  menu.setActiveAction(hovered);
  ASSERT_TRUE(testing_support::SaveWindowPng(menu, "default_skin_menu"));
  // The highlighted item paints the skin's item picture, the body its paper.
  const QImage shot = menu.grab().toImage();
  const QRect item = menu.actionGeometry(hovered);
  // The picture is stretched smoothly to the item's height, which the program's font decides:
  // the painted colour lies within its column's colours.
  const QImage highlight = appdata::SkinDefault().Get("menubar_item");
  // Samples 6 pixels from the item's left edge, half way down; the range it is held against comes
  // from the same column of the picture.
  const QColor painted = shot.pixelColor(item.left() + 6, item.center().y());
  // Starting low at 255 and high at 0 lets the first row set both. If red ran from 40 to 90 in
  // that column, a painted red of 65 would pass and 95 would fail; the channels are judged one by
  // one, so a smooth mixture of rows still passes.
  std::array<int, 3> low{255, 255, 255}, high{0, 0, 0};
  for (int y = 0; y < highlight.height(); ++y) {
    const QColor c = highlight.pixelColor(6, y);
    const std::array<int, 3> rgb{c.red(), c.green(), c.blue()};
    for (size_t i = 0; i < 3; ++i) {
      low[i] = std::min(low[i], rgb[i]);
      high[i] = std::max(high[i], rgb[i]);
    }
  }
  const std::array<int, 3> seen{painted.red(), painted.green(), painted.blue()};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(seen[i] >= low[i] && seen[i] <= high[i]) << painted.name().toStdString();
  }
}

}  // namespace
