// Windows dressed through their skin bindings on a real X server, for a person to look at.
#include "skin/bind/skin_items.h"
#include "skin/skin_loading.h"
#include "support/qt_widget_app.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

using testing_support::InScreenChild;
using testing_support::RunThisTestOnXvfb;

// A flat skin in the client's blue: hover lighter, pressed darker, white text.
constexpr char kSkin[] = R"(
NcCtrlBase
{
    has_nc false
    bg "#ff0968cd[8,30,8,8]"
    title_height 30
    borders "[4,4,4,4]"
    title_color "#ffffff"
    title_color_nofocus "#e6eef8"
    title_pos { x size[12,100]
        y top[6,18] }
}
NcWindow "@NcCtrlBase"
{
    minbox "@Button" { posx right[64,28]
        posy top[0,24]
        SetLabel "-" }
    maxbox "@Button" { posx right[36,28]
        posy top[0,24]
        SetLabel "+" }
    restorebox { posx right[-100,28]
        posy top[-100,24] }
    closebox { posx right[0,36]
        posy top[0,24]
        SetLabel "x"
        look0 "#0968cd"
        look1 "#e04343"
        look2 "#a31d1d"
        look3 "#808080"
        textcolor0 "#ffffff"
        textcolor1 "#ffffff"
        textcolor2 "#ffffff"
        textcolor3 "#d0d0d0" }
}
Button
{
    look0 "#0968cd"
    look1 "#3d8be0"
    look2 "#064a91"
    look3 "#9bb7d6"
    textcolor0 "#ffffff"
    textcolor1 "#ffffff"
    textcolor2 "#ffffff"
    textcolor3 "#eeeeee"
}
win "@NcWindow"
awin "@NcWindow"
sample_button "@Button"
{
    SetLabel "确定 OK"
    pos { x left[20,100]
        y top[50,28] }
}
sample_option
{
    SetLabel "记住密码 Remember me"
    pos { x left[20,240]
        y top[90,20] }
    text { normal "#333333"
        disabled "#999999" }
}
sample_text
{
    SetText "静态文本 Static text <b>plain</b>"
    SetInk "#333333"
    pos { x left[20,300]
        y top[120,20] }
}
sample_bar
{
    bg "#dde7f3"
    block "#0968cd"
    pos { x left[20,300]
        y top[150,14] }
}
sample_framed
{
    pos { x left[20,300]
        y top[176,40] }
    frame0 "#0968cd" { margin [2,2,2,2] }
    frame1 "#ffffff" { margin [3,3,3,3] }
}
)";

// Window for the sampler picture. Members are initialised in declaration order before the
// constructor body runs, so window must stay first: panel takes it as parent, and the controls
// take panel. Qt's parent ownership frees the heap widgets together with the window, so nothing is
// deleted here.
struct Sampler {
  Sampler() {
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);
    // Leaves the caption and a rim of the frame free: 34 is the title height of 30 plus a border
    // of 4, and in the 360 x 280 window 4 pixels remain on the right (360 - 4 - 352) and at the
    // bottom (280 - 34 - 242).
    panel->setGeometry(4, 34, 352, 242);
    skin::SetSkin<ctrls::NcWindow>(&window, "win");
    window.SetTitle(QStringLiteral("控件样本 Sampler"));
    window.resize(360, 280);
    window.move(40, 40);
    skin::ApplySkin<ctrls::Button>(button, "sample_button");
    skin::ApplySkin<ctrls::Option>(option, "sample_option");
    skin::ApplySkin<ctrls::StaticText>(text, "sample_text");
    skin::ApplySkin<ctrls::ProgressCtrl>(bar, "sample_bar");
    skin::ApplySkin<QWidget>(framed, "sample_framed");
    bar->Set(60, 100);
    option->SetData(1);
    auto* inside = new QLabel(QStringLiteral("框内 inside the frames"), framed);
    // The two frames take 2 + 3 = 5 pixels per side, so a label at (8, 10) starts clear of them.
    inside->move(8, 10);
  }
  ctrls::NcWindow window;
  QWidget* panel = new QWidget(&window);
  ctrls::Button* button = new ctrls::Button(panel);
  ctrls::Option* option = new ctrls::Option(panel);
  ctrls::StaticText* text = new ctrls::StaticText(panel);
  ctrls::ProgressCtrl* bar = new ctrls::ProgressCtrl(panel);
  QWidget* framed = new QWidget(panel);
};

TEST(BindScreens, SamplerOfBoundControls) {
  // Outside the screen child the test just starts itself again on Xvfb and passes on the result;
  // the body below runs in the child, where there is a display to photograph.
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({}));
    return;
  }
  testing_support::EnsureWidgetApp();
  skin::InstallSkinBindings();
  // The skin has to be in place before the Sampler exists, because its constructor already looks
  // up the keys.
  ASSERT_TRUE(skin::LoadSkinFromText(kSkin, {}));
  Sampler sampler;
  ASSERT_TRUE(testing_support::SaveWindowPng(sampler.window, "bind_sampler"));
  // Follows from left[20,100] and top[50,28] in the button's pos: offset first, then size.
  EXPECT_EQ(sampler.button->geometry(), QRect(20, 50, 100, 28));
  EXPECT_EQ(sampler.text->text(), QStringLiteral("静态文本 Static text <b>plain</b>"));
}

// Photographs a window of type W at rest, hovered and pressed by means of faked pointer input. The
// steps build on each other: the pointer must rest on the close box before the button goes down,
// and must leave it before the button comes up.
template <class W>
void ShootCaptionStates(const std::string& name) {
  testing_support::EnsureWidgetApp();
  skin::InstallSkinBindings();
  ASSERT_TRUE(skin::LoadSkinFromText(kSkin, {}));
  W window;
  skin::SetSkin<W>(&window, "awin");
  window.SetTitle(QString::fromStdString(name));
  window.resize(300, 120);
  window.move(60, 60);
  ASSERT_TRUE(testing_support::SaveWindowPng(window, name + "_normal"));
  const QPoint centre = window.close_box.mapToGlobal(window.close_box.rect().center());
  ASSERT_TRUE(testing_support::FakePointerMove(centre.x(), centre.y()));
  // The pointer event comes back through the X server, so the hover state is polled for up to 10
  // seconds while events are processed, and not read at once.
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return window.close_box.underMouse(); }, std::chrono::seconds(10)));
  ASSERT_TRUE(testing_support::SaveWindowPng(window, name + "_hover"));
  ASSERT_TRUE(testing_support::FakeLeftButton(true));
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return window.close_box.isDown(); }, std::chrono::seconds(10)));
  ASSERT_TRUE(testing_support::SaveWindowPng(window, name + "_pressed"));
  // Released away from the box, so the window stays.
  ASSERT_TRUE(testing_support::FakePointerMove(centre.x() - 200, centre.y() + 200));
  ASSERT_TRUE(testing_support::FakeLeftButton(false));
  EXPECT_TRUE(window.isVisible());
  // The skin placed the boxes: the restore box lies outside the window, the close box at the right edge.
  EXPECT_EQ(window.close_box.geometry(), QRect(264, 0, 36, 24));
  // With right[-100,28] the box starts at 300 + 100 - 28 = 372, and with top[-100,24] at -100; the
  // close box's 264 is 300 - 0 - 36.
  EXPECT_FALSE(window.rect().intersects(window.restore_box.geometry()));
}

TEST(BindScreens, FrameWindowCaptionStates) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({}));
    return;
  }
  ShootCaptionStates<ctrls::NcWindow>("bind_ncwindow");
}

// Same steps and same expected geometry for the animated window class, so both types have to obey
// the same skin entries.
TEST(BindScreens, AnimatedFrameWindowCaptionStates) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({}));
    return;
  }
  ShootCaptionStates<ctrls::AnimateNcWindow>("bind_animatencwindow");
}

}  // namespace
