#include "skin/bind/ctrl_appliers.h"

#include "skin/bind/skin_items.h"
#include "skin/skin_loading.h"
#include "support/qt_widget_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace {

using jwbase::GetDataLoader;

class CtrlAppliersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::EnsureWidgetApp();
    skin::InstallSkinBindings();
  }
  void TearDown() override { skin::GetSkinItemMap().clear(); }
  static void Load(const std::string& info) { ASSERT_TRUE(skin::LoadSkinFromText(info, {})); }
};

QImage Render(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  widget.render(&image);
  return image;
}

TEST_F(CtrlAppliersTest, FrameSearch) {
  Load(
      "gap { frame0 \"#ff0000\" { margin [2,2,2,2] }\n frame2 \"#00ff00\" { margin [1,1,1,1] } }\n"
      "six { frame0 \"#ff0000\"\n frame1 \"#ff0000\"\n frame2 \"#ff0000\"\n frame3 \"#ff0000\"\n"
      "      frame4 \"#ff0000\"\n frame5 \"#ff0000\" }\n"
      "four { frame0 \"#ff0000\"\n frame1 \"#ff0000\"\n frame2 \"#ff0000\"\n frame3 \"#ff0000\"\n"
      "       frame5 \"#ff0000\" }\n"
      "none { Show true }\n");
  struct Case {
    const char* key;
    int frames;
  };
  for (const Case& c : {Case{"gap", 3}, Case{"six", 6}, Case{"four", 4}, Case{"none", 0}}) {
    SCOPED_TRACE(c.key);
    QWidget w;
    w.resize(40, 30);
    skin::Apply(GetDataLoader(), c.key, w);  // frames do not count as found
    EXPECT_EQ(ctrls::FrameCount(w), c.frames);
  }
  // The gap is the empty frame: no room, nothing painted, while frame 0 and 2 take theirs.
  QWidget w;
  w.resize(40, 30);
  skin::Apply(GetDataLoader(), "gap", w);
  const QImage image = Render(w);
  EXPECT_EQ(QColor(image.pixel(0, 15)).red(), 255);
  EXPECT_EQ(QColor(image.pixel(2, 15)).green(), 255);
  EXPECT_EQ(w.contentsMargins(), QMargins(3, 3, 3, 3));
}

TEST_F(CtrlAppliersTest, CommonMembers) {
  Load(
      "hidden { Show false\n Hide invoke }\n"
      "shown { Show true\n Hide invoke }\n"
      "notinvoke { Hide true }\n"
      "placed { pos { x right[10,50]\n y top[5,20] } }\n"
      "ghost { IgnoreMouse true }\n");
  QWidget parent;
  parent.resize(200, 100);
  parent.show();  // a hidden parent hears of no resize
  struct Case {
    const char* key;
    bool visible;
  };
  for (const Case& c : {Case{"hidden", false}, Case{"shown", false}, Case{"notinvoke", true}}) {
    SCOPED_TRACE(c.key);
    QWidget child(&parent);
    child.show();
    skin::Apply(GetDataLoader(), c.key, child);
    EXPECT_EQ(child.isVisibleTo(&parent), c.visible);
  }
  QWidget placed(&parent);
  skin::Apply(GetDataLoader(), "placed", placed);
  EXPECT_EQ(placed.geometry(), QRect(140, 5, 50, 20));
  parent.resize(300, 100);  // the position is kept against the parent's size
  EXPECT_EQ(placed.geometry(), QRect(240, 5, 50, 20));
  QWidget ghost(&parent);
  skin::Apply(GetDataLoader(), "ghost", ghost);
  EXPECT_TRUE(ghost.testAttribute(Qt::WA_TransparentForMouseEvents));
  // A key the skin lacks applies nothing.
  QWidget other(&parent);
  EXPECT_FALSE(skin::Apply(GetDataLoader(), "missing", other));
}

TEST_F(CtrlAppliersTest, ButtonStyleAndAutoStyle) {
  Load(
      "red { look0 \"#ff0000\"\n look1 \"#ff0000\"\n look2 \"#ff0000\"\n look3 \"#ff0000\"\n"
      "      AutoStyle invoke\n SetLabel go }\n"
      "own { look0 \"#ff0000\"\n look1 \"#ff0000\"\n look2 \"#ff0000\"\n look3 \"#ff0000\" }\n"
      "Button { SetLabel fallback }\n");
  ctrls::Button plain, styled;
  ctrls::AnimatePicButton animated;
  for (QWidget* w : {static_cast<QWidget*>(&plain), static_cast<QWidget*>(&styled),
                     static_cast<QWidget*>(&animated)}) {
    w->resize(60, 24);
  }
  EXPECT_TRUE(skin::Apply(GetDataLoader(), "red", plain));
  EXPECT_TRUE(skin::Apply(GetDataLoader(), "own", styled));
  EXPECT_TRUE(skin::Apply(GetDataLoader(), "red", animated));
  // The invoke member runs after the key's style on an ordinary button ...
  EXPECT_EQ(&plain.button_style(), &skin::ButtonStyle::StyleNormal());
  EXPECT_EQ(plain.text(), "go");
  // ... but the animated button reads the key's style once more.
  EXPECT_NE(&animated.button_style(), &skin::ButtonStyle::StyleNormal());
  const QColor painted_own = Render(styled).pixel(2, 12);
  EXPECT_EQ(QColor(Render(animated).pixel(2, 12)), painted_own);
  EXPECT_NE(QColor(Render(plain).pixel(2, 12)), painted_own);
  // The empty key reads the type's node.
  ctrls::Button by_default;
  EXPECT_TRUE(skin::Apply(GetDataLoader(), "", by_default));
  EXPECT_EQ(by_default.text(), "fallback");
}

TEST_F(CtrlAppliersTest, ReferencesAroundTheApplier) {
  Load(
      "NcWindow { closebox { posx right[4,30]\n posy top[0,20]\n SetLabel shut } }\n"
      "win \"@NcWindow\"\n"
      "text \"@label\"\n"
      "label { SetText \"<b>plain</b>\"\n SetInk \"#00ff00\" }\n");
  ctrls::NcWindow window;
  window.resize(200, 100);
  window.show();
  skin::SetSkin<ctrls::NcWindow>(&window, "win");
  window.resize(220, 100);
  EXPECT_EQ(window.close_box.text(), "shut");
  EXPECT_EQ(window.close_box.geometry(), QRect(186, 0, 30, 20));
  // The button key has no node of its own: the applier finds nothing there, the resolution
  // around it still applies the reference.
  ctrls::Button button;
  EXPECT_FALSE(skin::ApplyButton(GetDataLoader(), "win.closebox", button));
  EXPECT_TRUE(skin::Apply(GetDataLoader(), "win.closebox", button));
  EXPECT_EQ(button.text(), "shut");
  // Texts from a skin stay plain.
  ctrls::StaticText text;
  EXPECT_TRUE(skin::Apply(GetDataLoader(), "text", text));
  EXPECT_EQ(text.text(), "<b>plain</b>");
  EXPECT_EQ(text.textFormat(), Qt::PlainText);
}

TEST_F(CtrlAppliersTest, StylesOfLibraryControls) {
  Load(
      "bar { bg \"#0000ff\"\n block \"#ff0000\" }\n"
      "check { SetLabel remember\n pos { x left[3,80]\n y top[2,16] } }\n"
      "frame { has_nc false }\n");
  ctrls::ProgressCtrl bar;
  bar.resize(100, 10);
  bar.Set(50, 100);
  const QColor stock_start = Render(bar).pixel(5, 5);
  EXPECT_TRUE(skin::Apply(GetDataLoader(), "bar", bar));
  const QImage painted = Render(bar);
  EXPECT_NE(QColor(painted.pixel(5, 5)), stock_start);
  EXPECT_NE(painted.pixel(5, 5), painted.pixel(90, 5));  // the bar over its background
  QWidget parent;
  parent.resize(100, 40);
  ctrls::Option check(&parent);
  // A node without any check-box style member leaves the style and applies the rest.
  EXPECT_TRUE(skin::Apply(GetDataLoader(), "check", check));
  EXPECT_EQ(check.text(), "remember");
  EXPECT_EQ(check.geometry(), QRect(3, 2, 80, 16));
  ctrls::NcWindow window;
  ctrls::NcCtrlBase& nc = window;
  const auto* before = nc.nc_style();
  EXPECT_FALSE(skin::Apply(GetDataLoader(), "check", nc));
  EXPECT_EQ(nc.nc_style(), before);
  EXPECT_TRUE(skin::Apply(GetDataLoader(), "frame", nc));
  EXPECT_NE(nc.nc_style(), before);
}

TEST_F(CtrlAppliersTest, ActiveFrameReadsStraightIn) {
  Load("af { look0 \"#ff0000\"\n margin \"[1,2,3,4]\" }\n");
  ctrls::ActiveFrame frame;
  EXPECT_TRUE(skin::ApplyActiveFrame(GetDataLoader(), "af", frame));
  EXPECT_EQ(frame.margins, QRect(QPoint(1, 2), QPoint(3, 4)));
  EXPECT_FALSE(frame.look[0].IsNull());
}

TEST_F(CtrlAppliersTest, TabsTakeTheirStyleAndRecordTheBinding) {
  Load("tabs { tabs_height 30\n pos { x left[4,200]\n y top[2,100] }\n"
       "       selected { look0 \"#ff0000\" } }\n"
       "TabsCtrl { tabs_height 22 }\n");
  QWidget parent;
  parent.resize(300, 200);
  ctrls::TabsCtrl tabs(&parent);
  skin::ApplySkin<ctrls::TabsCtrl>(&tabs, "tabs");
  EXPECT_EQ(tabs.style().tabs_height, 30);
  EXPECT_FALSE(tabs.style().selected.look[0].IsNull());
  EXPECT_EQ(tabs.geometry(), QRect(4, 2, 200, 100));
  EXPECT_EQ(skin::GetSkinItemKey(&tabs), "tabs");
  ctrls::TabsCtrl by_default;
  EXPECT_TRUE(skin::Apply(GetDataLoader(), "", by_default));
  EXPECT_EQ(by_default.style().tabs_height, 22);
  // Another kind of control is left alone and not recorded.
  QWidget plain;
  skin::ApplySkin<ctrls::TabsCtrl>(&plain, "tabs");
  EXPECT_EQ(skin::GetSkinItemKey(&plain), "");
}

TEST_F(CtrlAppliersTest, ScrollBarPaintsItsRecordWhereItsThumbIs) {
  Load("ScrollBar { barsize 9\n thumbmin 32\n through true\n vthumb0 \"#ff0000\"\n"
       "            vupper0 \"#00ff00\" }\n");
  ctrls::ScrollBar bar(Qt::Vertical);
  bar.setRange(0, 900);
  bar.setPageStep(100);
  skin::ApplySkin<ctrls::ScrollBar>(&bar, "");
  EXPECT_EQ(bar.scroll_style().barsize, 9);
  EXPECT_EQ(bar.sizeHint().width(), 9);
  bar.resize(9, 200);
  struct Case {
    int value;
    int thumb_y;  // a row inside the thumb
    int track_y;  // a row of the track outside it
  };
  // 200 pixels, a tenth of them thumb but at least 32: 32 pixels moving over 168.
  for (const Case& c : {Case{0, 10, 150}, Case{900, 190, 20}, Case{450, 100, 20}}) {
    SCOPED_TRACE(c.value);
    bar.setValue(c.value);
    const QImage image = Render(bar);
    EXPECT_EQ(QColor(image.pixel(4, c.thumb_y)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixel(4, c.track_y)), QColor(0, 255, 0));
  }
  // A page click below the thumb moves it down a page, as the picture shows it.
  bar.setValue(0);
  bar.show();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 150), QPointF(4, 150), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&bar, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4, 150), QPointF(4, 150),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&bar, &release);
  EXPECT_EQ(bar.value(), 100);
}

TEST_F(CtrlAppliersTest, PlainAreasAndPictures) {
  Load("area { Background \"#ff0000\" }\n"
       "plain { Color \"#00ff00\" }\n"
       "both { Background \"#ff0000\"\n Color \"#0000ff\" }\n"
       "picture \"#ffff00ff\" { pos { x left[0,20]\n y top[0,20] } }\n");
  struct Case {
    const char* key;
    QColor painted;
  };
  for (const Case& c : {Case{"area", QColor(255, 0, 0)}, Case{"plain", QColor(0, 255, 0)},
                        Case{"both", QColor(0, 0, 255)}}) {  // ".Color" comes last
    SCOPED_TRACE(c.key);
    ctrls::StaticRect rect;
    rect.resize(20, 10);
    skin::ApplySkin<ctrls::StaticRect>(&rect, c.key);
    EXPECT_EQ(QColor(Render(rect).pixel(10, 5)), c.painted);
  }
  QWidget parent;
  parent.resize(100, 100);
  ctrls::ImageCtrl image(&parent);
  skin::ApplySkin<ctrls::ImageCtrl>(&image, "picture");
  EXPECT_FALSE(image.image().isNull());
  EXPECT_EQ(image.geometry(), QRect(0, 0, 20, 20));
}

}  // namespace
