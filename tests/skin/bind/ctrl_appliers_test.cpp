/*
 * Checks what skin text does to live controls: a test loads a small skin, applies a key to a
 * widget, and then reads back its properties or the pixels it paints. Apply reports whether it
 * found something for the control, while ApplySkin takes a pointer and also records the key in a
 * map shared by the whole process. That map outlives a test, so the fixture installs the bindings
 * first and empties the map afterwards. The expected positions and colours follow from the numbers
 * in the skin text.
 */
#include "skin/bind/ctrl_appliers.h"

#include "skin/bind/skin_items.h"
#include "skin/skin_loading.h"
#include "support/qt_widget_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <functional>
#include <memory>

namespace {

using jwbase::GetDataLoader;

class CtrlAppliersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::EnsureWidgetApp();
    skin::InstallSkinBindings();
  }
  // Drops whatever bindings ApplySkin recorded, so that a later test in the same process starts
  // from an empty map.
  void TearDown() override { skin::GetSkinItemMap().clear(); }
  static void Load(const std::string& info) { ASSERT_TRUE(skin::LoadSkinFromText(info, {})); }
};

// Paints the widget into an image of its own size, without needing it on the screen. A new QImage
// has undefined contents, so the fill is needed for pixels that the widget leaves unpainted.
QImage Render(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  widget.render(&image);
  return image;
}

TEST_F(CtrlAppliersTest, FrameSearch) {
  // The keys show where the search for frames ends. In gap, frame1 is missing but frame2 is still
  // found, so the count is 3 with an empty frame in the middle; in four, frame4 is missing and
  // frame5 is not reached, so the count is 4.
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
  // Margins add up over the frames: 2 from frame 0, 0 from the gap and 1 from frame 2 make 3. The
  // pixels checked above follow the same order from the left edge: x = 0 lies in frame 0, x = 2 in
  // frame 2.
  EXPECT_EQ(w.contentsMargins(), QMargins(3, 3, 3, 3));
}

TEST_F(CtrlAppliersTest, CommonMembers) {
  // Hide acts on the word invoke alone: it wins over Show true in shown, while Hide true in
  // notinvoke leaves the child visible.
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
    // A child made after its parent was shown stays hidden until it is shown itself, so without
    // this call the cases that expect false would prove nothing.
    child.show();
    skin::Apply(GetDataLoader(), c.key, child);
    EXPECT_EQ(child.isVisibleTo(&parent), c.visible);
  }
  QWidget placed(&parent);
  skin::Apply(GetDataLoader(), "placed", placed);
  // The position counts from the parent's right edge: 200 - 10 - 50 = 140, and after the resize
  // below 300 - 10 - 50 = 240.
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
  // red and own have the same looks; red adds AutoStyle and a label. A button dressed with own
  // therefore shows the colour that the looks give by themselves, which the pixel checks use as
  // their reference.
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
  EXPECT_TRUE(plain.auto_style());
  EXPECT_EQ(plain.text(), "go");
  // ... but the animated button reads the key's style once more.
  EXPECT_FALSE(animated.auto_style());
  EXPECT_NE(&animated.button_style(), &skin::ButtonStyle::StyleNormal());
  const QColor painted_own = Render(styled).pixel(2, 12);
  EXPECT_EQ(QColor(Render(animated).pixel(2, 12)), painted_own);
  EXPECT_NE(QColor(Render(plain).pixel(2, 12)), painted_own);
  // The empty key reads the type's node.
  ctrls::Button by_default;
  EXPECT_TRUE(skin::Apply(GetDataLoader(), "", by_default));
  EXPECT_EQ(by_default.text(), "fallback");
}

// The members after the key's style: the automatic look, the four fixed styles, the image
// kinds and the button kinds, each overriding what came before it.
TEST_F(CtrlAppliersTest, ButtonFixedStylesImagesAndKinds) {
  // A single opaque blue pixel at (2, 2) in a transparent 6 x 6 image; the mono case later looks
  // for that pixel in the skin's green.
  QImage shape(6, 6, QImage::Format_ARGB32_Premultiplied);
  shape.fill(Qt::transparent);
  shape.setPixelColor(2, 2, QColor(0, 0, 255));
  constexpr char kOwn[] = "look0 \"#ff0000\"\n look1 \"#ff0000\"\n";
  // Calls the loader directly, since the fixture's Load passes no images and the @shape.png
  // references need one under the name shape.
  ASSERT_TRUE(skin::LoadSkinFromText(
      std::string("auto { ") + kOwn + " AutoStyle invoke\n NormalStyle invoke }\n" + "edge { " +
          kOwn + " EdgeStyle invoke }\n" + "left { LeftEdgeStyle invoke\n Cancel invoke }\n" +
          "scroll { AutoStyle invoke\n ScrollStyle invoke\n Exit invoke\n Normal invoke }\n" +
          "ok { Ok invoke }\n" +
          "mono { SetImage \"@shape.png\"\n SetMonoImage \"@shape.png\"\n"
          "       monocolor0 \"#00ff00\" }\n",
      {{"shape", ui::SpotImage{shape}}}));
  using Kind = ctrls::Button::Kind;
  struct Case {
    const char* key;
    const skin::ButtonStyle* style;  // null: the key's own
    bool auto_style;
    Kind kind;
  };
  // Where several members compete, the expected values are those of the later one: NormalStyle
  // turns off the automatic look in auto, ScrollStyle does so in scroll, and there Normal also
  // replaces the kind set by Exit.
  const Case cases[] = {
      {"auto", &skin::ButtonStyle::StyleNormal(), false, Kind::kNormal},
      {"edge", &skin::ButtonStyle::StyleEdge(), false, Kind::kNormal},
      {"left", &skin::ButtonStyle::StyleLeftEdge(), false, Kind::kCancel},
      {"scroll", &skin::ButtonStyle::StyleScroll(), false, Kind::kNormal},
      {"ok", &skin::ButtonStyle::StyleNormal(), false, Kind::kOk},
      {"mono", nullptr, false, Kind::kNormal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ctrls::Button button;
    EXPECT_TRUE(skin::Apply(GetDataLoader(), c.key, button));
    if (c.style != nullptr) {
      EXPECT_EQ(&button.button_style(), c.style);
    } else {
      EXPECT_NE(&button.button_style(), &skin::ButtonStyle::StyleNormal());
    }
    EXPECT_EQ(button.auto_style(), c.auto_style);
    EXPECT_EQ(button.kind(), c.kind);
  }
  // A mono image paints its shape in the style's colour; a kind shows its style's picture.
  ctrls::Button mono, ok, cancel;
  ASSERT_TRUE(skin::Apply(GetDataLoader(), "mono", mono));
  EXPECT_TRUE(mono.mono_image());
  mono.resize(30, 20);
  const QImage painted = Render(mono);
  // The 6 x 6 image is centred in 30 x 20, at ((30 - 6) / 2, (20 - 6) / 2) = (12, 7); adding the
  // shape's own (2, 2) gives (14, 9).
  EXPECT_EQ(QColor(painted.pixel(12 + 2, 7 + 2)), QColor(0, 255, 0));
  ASSERT_TRUE(skin::Apply(GetDataLoader(), "ok", ok));
  ASSERT_TRUE(skin::Apply(GetDataLoader(), "left", cancel));
  for (ctrls::Button* b : {&ok, &cancel}) b->resize(40, 24);
  const QImage tick = Render(ok);
  const QImage cross = Render(cancel);
  // A 16 x 16 picture centred in 40 x 24 starts at (12, 4), so the copies hold the tick and the
  // cross without the button's edges around them.
  EXPECT_NE(tick.copy(12, 4, 16, 16), cross.copy(12, 4, 16, 16));
  // The hint makes room for the taller of the text line and the 16 pixel picture, plus 8: a font
  // 14 pixels high gives 16 + 8 = 24, one of 20 gives 28.
  EXPECT_EQ(ok.sizeHint().height(), std::max(QFontMetrics(ok.font()).height(), 16) + 8);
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
  // Resizing after the binding shows that the close box is placed anew: 220 - 4 - 30 = 186, where
  // the first width would give 166.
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
  // Taken before the skin is applied, to show that the colour at this spot changes because of it.
  // At 50 of 100 the bar fills the left half of its 100 pixels, so x = 5 lies in the block and x =
  // 90 in the background.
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
  // Through the base reference, Apply sees the static type NcCtrlBase and not NcWindow. The node
  // check has no member of the frame style, so Apply returns false and the style pointer stays as
  // it was; frame has one and replaces the pointer.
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
  // The four numbers land as corner coordinates, not as position and size: left 1, top 2, right 3,
  // bottom 4. Because QRect counts its right and bottom edges as inside, this one has width 3 and
  // height 3.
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
  // With an empty key the node named after the type is read, here TabsCtrl with its height of 22.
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
  // The tenth used below is page / (range + page) = 100 / (900 + 100); that would be 20 of 200
  // pixels, which thumbmin raises to 32.
  bar.setRange(0, 900);
  bar.setPageStep(100);
  skin::ApplySkin<ctrls::ScrollBar>(&bar, "");
  EXPECT_EQ(bar.scroll_style().barsize, 9);
  EXPECT_EQ(bar.sizeHint().width(), 9);
  bar.resize(9, 200);
  // The thumb's top is value * 168 / 900: 0 gives rows 0 to 31, 450 gives 84 to 115 and 900 gives
  // 168 to 199, and thumb_y lies inside those. The track rows lie below the thumb in the first
  // case and above it in the others, yet vupper0 has to paint them both.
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
  // At value 0 the thumb covers rows 0 to 31, so a press at row 150 counts as a page step. The
  // events go straight to the bar and need no real pointer.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 150), QPointF(4, 150), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&bar, &press);
  // QScrollBar repeats the page step on a timer while the button is held, so the release has to
  // follow for a single step of 100.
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

// The edit members run before the edit string's own, so both limits hold; the text is plain
// text; the field paints the style's paper and text colours, and the invalid paper for an
// empty value that may not be empty.
TEST_F(CtrlAppliersTest, EditStringTakesTheFieldsMembersThenItsOwn) {
  // The node empty has no SetText, so NotNull makes its value invalid from the start; secret has
  // MaxChars alone, which is enough to set the length of a plain EditField.
  Load("name { paper \"#00ff00\"\n invalid \"#ff0000\"\n text \"#0000ff\"\n"
       "       SetText \"<b>A</b>\"\n MaxChars 12\n MaxLen 8\n Password false\n"
       "       AlignRight true\n SetCharset 134\n"
       "       pos { x left[0,120]\n y top[0,24] } }\n"
       "empty { paper \"#00ff00\"\n invalid \"#ff0000\"\n NotNull true }\n"
       "secret { Password true\n MaxChars 4 }\n");
  QWidget parent;
  parent.resize(200, 100);
  ctrls::EditString name(&parent);
  skin::ApplySkin<ctrls::EditString>(&name, "name");
  EXPECT_EQ(name.text(), "<b>A</b>");
  EXPECT_EQ(name.maxLength(), 8) << "the lower of .MaxChars and .MaxLen";
  EXPECT_EQ(name.echoMode(), QLineEdit::Normal);
  EXPECT_TRUE(name.alignment() & Qt::AlignRight);
  EXPECT_EQ(name.geometry(), QRect(0, 0, 120, 24));
  EXPECT_EQ(name.palette().color(QPalette::Active, QPalette::Text), QColor(0, 0, 255));
  // Row 2 lies near the top edge, above the letters, so the pixel is paper and not text.
  EXPECT_EQ(QColor(Render(name).pixel(60, 2)), QColor(0, 255, 0));

  ctrls::EditString empty(&parent);
  empty.resize(100, 24);
  skin::ApplySkin<ctrls::EditString>(&empty, "empty");
  EXPECT_FALSE(empty.IsValid());
  EXPECT_EQ(QColor(Render(empty).pixel(50, 2)), QColor(255, 0, 0));
  empty.setText("x");
  EXPECT_EQ(QColor(Render(empty).pixel(50, 2)), QColor(0, 255, 0));

  ctrls::EditField secret(&parent);
  EXPECT_TRUE(skin::Apply(GetDataLoader(), "secret", secret));
  EXPECT_EQ(secret.echoMode(), QLineEdit::Password);
  EXPECT_EQ(secret.maxLength(), 4);
}

// Every switch of the tree reaches it; ".NoPopUpEx" needs "invoke".
TEST_F(CtrlAppliersTest, TreeSwitches) {
  Load("tree { LeftMargin 6\n NoBranch true\n NoFocus true\n WholeLineSelection true\n"
       "       NoDnDInsert true\n NoDnDAutoOpen true\n NoCursor true\n NoRoot true\n"
       "       LevelCx 30\n MultiSelect true\n NoBackground true\n NoPopUpEx invoke\n"
       "       MouseMoveCursor true\n Accel true }\n"
       "other { NoPopUpEx true\n LevelCx 12 }\n");
  ctrls::TreeCtrl tree;
  auto* root = new QTreeWidgetItem(&tree, QStringList{"root"});
  auto* child = new QTreeWidgetItem(root, QStringList{"child"});
  // A current item has to exist before the skin is applied; otherwise the check that NoCursor
  // clears it would pass without showing anything.
  tree.setCurrentItem(child);
  skin::ApplySkin<ctrls::TreeCtrl>(&tree, "tree");
  EXPECT_EQ(tree.left_margin(), 6);
  EXPECT_TRUE(tree.no_branch());
  EXPECT_FALSE(tree.rootIsDecorated());
  EXPECT_TRUE(tree.no_focus());
  EXPECT_TRUE(tree.whole_line());
  EXPECT_FALSE(tree.showDropIndicator());
  EXPECT_EQ(tree.autoExpandDelay(), -1);
  EXPECT_TRUE(tree.no_cursor());
  EXPECT_EQ(tree.currentItem(), nullptr) << "the cursor is gone";
  tree.setCurrentItem(child);
  EXPECT_EQ(tree.currentItem(), nullptr) << "and none comes back";
  EXPECT_EQ(tree.rootIndex(), tree.indexFromItem(root)) << "the root is hidden";
  EXPECT_EQ(tree.indentation(), 30);
  EXPECT_EQ(tree.selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_TRUE(tree.no_background());
  EXPECT_FALSE(tree.popup_ex());
  EXPECT_TRUE(tree.mouse_move_cursor());
  // Qt reports moves without a pressed button only with mouse tracking on, so MouseMoveCursor has
  // to switch that on as well.
  EXPECT_TRUE(tree.hasMouseTracking());
  EXPECT_TRUE(tree.accel());

  ctrls::TreeCtrl other;
  EXPECT_TRUE(skin::Apply(GetDataLoader(), "other", other));
  EXPECT_TRUE(other.popup_ex()) << "only \"invoke\" runs an invoke member";
  EXPECT_EQ(other.indentation(), 12);
}

// Each control whose only member is its style paints that style's look over the area the look
// dresses; a key without a node leaves the control alone.
TEST_F(CtrlAppliersTest, StyleOnlyControlsPaintTheirStyle) {
  Load("choice { bg \"#0000ff\" }\n"
       "combo { look0 \"#00ff00\"\n look1 \"#00ff00\" }\n"
       "split { look0 \"#ff0000\" }\n"
       "menubar { look \"#0000ff\"\n topitem0 \"#00ff00\"\n topitem1 \"#00ff00\" }\n"
       "toolbar { look \"#ff00ff\" }\n");
  // make builds the control with enough content and size to paint, binds it to the key and hands
  // over ownership; at is a point that the expected look covers, clear of text.
  struct Case {
    const char* key;
    std::function<std::unique_ptr<QWidget>()> make;
    QPoint at;
    QColor painted;
  };
  const Case cases[] = {
      {"choice",
       [] {
         auto w = std::make_unique<ctrls::Switch>();
         w->Add("one");
         w->Add("two");
         w->resize(120, 60);
         skin::ApplySkin<ctrls::Switch>(w.get(), "choice");
         return w;
       },
       {110, 55}, QColor(0, 0, 255)},
      {"combo",
       [] {
         auto w = std::make_unique<ctrls::MultiButton>();
         w->AddButton("v", {});
         w->resize(120, 22);
         skin::ApplySkin<ctrls::MultiButton>(w.get(), "combo");
         return w;
       },
       {2, 2}, QColor(0, 255, 0)},
      {"split",
       [] {
         auto w = std::make_unique<ctrls::SplitterFrame>(Qt::Horizontal);
         w->addWidget(new QWidget);
         w->addWidget(new QWidget);
         w->setHandleWidth(6);
         w->resize(206, 40);
         // Two panes of 100 and the 6 pixel handle fill the width of 206, so the handle covers x =
         // 100 to 105 and the sampled x = 103 lies in it.
         w->setSizes({100, 100});
         skin::ApplySkin<ctrls::SplitterFrame>(w.get(), "split");
         return w;
       },
       {103, 20}, QColor(255, 0, 0)},
      {"menubar",
       [] {
         auto w = std::make_unique<ctrls::MenuBar>();
         w->addMenu("File")->addAction("Quit");
         w->resize(300, 24);
         skin::ApplySkin<ctrls::MenuBar>(w.get(), "menubar");
         return w;
       },
       {290, 12}, QColor(0, 0, 255)},
      {"toolbar",
       [] {
         auto w = std::make_unique<ctrls::ToolBar>();
         w->addAction("Go");
         w->resize(300, 30);
         skin::ApplySkin<ctrls::ToolBar>(w.get(), "toolbar");
         return w;
       },
       {290, 15}, QColor(255, 0, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::unique_ptr<QWidget> widget = c.make();
    EXPECT_EQ(skin::GetSkinItemKey(widget.get()), c.key);
    EXPECT_EQ(QColor(Render(*widget).pixel(c.at)), c.painted);
  }
  ctrls::ToolBar untouched;
  EXPECT_FALSE(skin::Apply(GetDataLoader(), "missing", untouched));
  EXPECT_EQ(&untouched.bar_style(), &skin::ToolBarStyle::StyleDefault());
}

}  // namespace
