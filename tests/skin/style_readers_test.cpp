/*
 * Checks how the data loader fills style records from the nodes of a skin description. Most tests
 * read one fixture file and look at where each member came from: the node itself, the node it
 * refers to, the standard style of the type or the default given by the caller. Odd numbers such
 * as 77 or 99 in those defaults make the source visible. The last test uses text of its own,
 * because it has to load twice.
 */
#include "skin/data_loader.h"
#include "skin_test_support.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

namespace {

using skin_test::MemoryLoader;

class StyleReaders : public testing::Test {
 protected:
  // Each test gets a fresh loader, so nothing read or settled by one test can affect the next.
  void SetUp() override {
    ASSERT_TRUE(loader.LoadFromFile(testing_support::FixturePath("skin/styles.info")));
  }
  template <class T>
  const T& Style(const std::string& key, const T& def = jwbase::DataLoader::FixedDefault<T>()) {
    return loader.Get<T>(key, def);
  }
  // The number is 0xRRGGBB. QColor::fromRgb ignores the alpha byte, so 0x000000 means opaque black
  // here.
  static ui::Look ColourLook(int rgb) { return ui::Look(QColor::fromRgb(rgb)); }

  MemoryLoader loader;
};

// With an empty key the type decides which node is read, so a button style and a font give
// different answers for the same key.
TEST_F(StyleReaders, ReadTheTypeNodeForTheEmptyKey) {
  EXPECT_EQ(Style<skin::ButtonStyle>("").focusmargin, 4);  // "Style", not "Button"
  EXPECT_TRUE(Style<QFont>("").bold());
  EXPECT_EQ(Style<QFont>("").family(), skin::StandardFont().family());
}

TEST_F(StyleReaders, CompleteOwnMembersFromTheReferenceMemberByMember) {
  // Members written in the node win one by one and the rest are filled in from the node it refers
  // to, so one record can mix both.
  const skin::ButtonStyle& own = Style<skin::ButtonStyle>("OwnButton");
  EXPECT_EQ(own.look[0], ColourLook(0x000000));
  EXPECT_EQ(own.textcolor[0], QColor(0x10, 0x20, 0x30));
  EXPECT_EQ(own.pressoffset, QPoint(1, 1));
  EXPECT_EQ(own.focusmargin, 2);
  EXPECT_EQ(own.font.pixelSize(), 20);
}

TEST_F(StyleReaders, ReadAMissingNodeThroughItsParentsReference) {
  // The lookup moves from the parent to the node it refers to and tries the same child there. As
  // that is missing too, the look stays empty, whereas "Parent" itself and its font do resolve.
  const skin::ButtonStyle& button = Style<skin::ButtonStyle>("Parent.missing");
  EXPECT_EQ(button.look[0], ui::Look());  // Button.missing does not exist either
  const skin::ButtonStyle& parent = Style<skin::ButtonStyle>("Parent");
  EXPECT_EQ(parent.look[0], ColourLook(0xffffff));
  QFont font = Style<QFont>("Parent.font");
  EXPECT_EQ(font.pixelSize(), 20);
}

TEST_F(StyleReaders, EndCyclesAndKeepTheCallersDefaultForStrangers) {
  skin::ButtonStyle def;
  def.focusmargin = 77;
  // The nodes refer to each other in a circle. The search has to stop and hand back the caller's
  // record, recognisable by its 77.
  EXPECT_EQ(Style<skin::ButtonStyle>("LoopA", def).focusmargin, 77);
  EXPECT_EQ(Style<skin::ButtonStyle>("Strangers", def).focusmargin, 77);
  EXPECT_EQ(loader.Lookup<skin::ButtonStyle>("Strangers", def).state,
            jwbase::DataLoader::kSettled);  // not parsed again until the next load
}

TEST_F(StyleReaders, SelectTheFaceByNameOverTheFaceNumber) {
  const QFont& font = Style<QFont>("NamedFont");
  EXPECT_EQ(font.family(), QStringLiteral("DejaVu Sans"));
  EXPECT_TRUE(font.italic());
  EXPECT_FALSE(font.bold());
}

TEST_F(StyleReaders, StartNestedStylesFromTheStandardStyleAndSkipUnreadableMembers) {
  // The three defaults set apart two rules. "up" has a node, so it starts from the standard button
  // and loses both the 99 and the text colour. "down" has none and keeps its 42.
  skin::ScrollBarStyle def;
  def.barsize = 11;
  def.up.focusmargin = 99;
  def.up.textcolor[0] = QColor(1, 1, 1);
  def.down.focusmargin = 42;
  const skin::ScrollBarStyle& scroll = Style<skin::ScrollBarStyle>("Scroll", def);
  EXPECT_EQ(scroll.barsize, 11);  // "wide" is not a number
  EXPECT_EQ(scroll.arrowsize, 17);
  EXPECT_EQ(scroll.up.look[3], ColourLook(0xff0000));
  EXPECT_EQ(scroll.up.focusmargin, skin::ButtonStyle::StyleNormal().focusmargin);
  EXPECT_FALSE(scroll.up.textcolor[0].isValid());
  EXPECT_EQ(scroll.down.focusmargin, 42);  // not in the skin: the caller's
}

TEST_F(StyleReaders, ReadAFrameFromItsOwnText) {
  skin::AFrame def;
  // setCoords stores the four edges as given. The usual QRect constructor takes width and height,
  // and its right edge would be left + width - 1.
  def.margin.setCoords(5, 5, 5, 5);
  def.edgepaint = true;
  const skin::AFrame& frame = Style<skin::AFrame>("Frame", def);
  EXPECT_EQ(frame.look, ColourLook(0x00ff00));
  // This node gives only a look, so margin and flag remain the caller's. The next one sets all of
  // them.
  EXPECT_EQ(frame.margin, def.margin);
  EXPECT_TRUE(frame.edgepaint);

  const skin::AFrame& full = Style<skin::AFrame>("FrameWithMargin");
  QRect margin;
  margin.setCoords(1, 2, 3, 4);
  EXPECT_EQ(full.margin, margin);
  EXPECT_TRUE(full.edgepaint);
}

TEST_F(StyleReaders, StartANestedTextStyleFromTheStandardOne) {
  skin::OptionStyle def;
  // Given to show that it gets lost: a nested text style that is present starts from the standard
  // one. The image with hot spot (3, 3) is not in the skin and survives.
  def.text.disabled = QColor(9, 9, 9);
  def.selected[1].hot_spot = QPoint(3, 3);
  const skin::OptionStyle& check = Style<skin::OptionStyle>("Check", def);
  EXPECT_EQ(check.text.normal, QColor(0xab, 0xcd, 0xef));
  EXPECT_EQ(check.text.disabled, skin::TextStyle::StyleDefault().disabled);
  EXPECT_EQ(check.selected[1].hot_spot, QPoint(3, 3));
}

TEST_F(StyleReaders, ReadTabStylesWithButtonsFromTheNormalButtonStyle) {
  skin::TabsCtrlStyle def;
  def.prev.focusmargin = 55;
  const skin::TabsCtrlStyle& tabs = Style<skin::TabsCtrlStyle>("Tabs", def);
  EXPECT_EQ(tabs.dir, skin::LayoutDirection::kBottom);
  EXPECT_EQ(tabs.tabs_height, 30);
  EXPECT_EQ(tabs.prev.look[0], ColourLook(0x0000ff));
  // "prev" is in the skin, so its 55 gives way to the standard margin. "next" is not and keeps
  // what the caller passed.
  EXPECT_EQ(tabs.prev.focusmargin, skin::ButtonStyle::StyleNormal().focusmargin);
  EXPECT_EQ(tabs.prev_pos.x, (skin::Logc{ui::PosAxis::Align::kRight, 2, 20}));
  EXPECT_EQ(tabs.next.focusmargin, def.next.focusmargin);
}

TEST_F(StyleReaders, ReadTheNonClientFrameWithABoldStandardFont) {
  const skin::NcCtrlBaseStyle& window = Style<skin::NcCtrlBaseStyle>("Window");
  EXPECT_EQ(window.title_height, 18);
  EXPECT_EQ(window.size_grip, QSize(16, 16));
  EXPECT_EQ(window.borders.right(), 4);
  EXPECT_TRUE(window.font.bold());
  // The node's font differs from the standard one in weight only; family and size are carried
  // over.
  EXPECT_EQ(window.font.family(), skin::StandardFont().family());
  EXPECT_EQ(window.font.pixelSize(), skin::StandardFont().pixelSize());
}

TEST_F(StyleReaders, ReadAnActiveFrameStraightIntoTheFrame) {
  // Parse() writes into the record passed in and reports whether the node could be read. Look 0 is
  // not in the node, so the value set beforehand must remain.
  skin::ActiveFrame frame;
  frame.look[0] = ColourLook(0x010101);
  EXPECT_TRUE(loader.Parse("Active", frame));
  EXPECT_EQ(frame.look[2], ColourLook(0x123456));
  EXPECT_EQ(frame.look[0], ColourLook(0x010101));
  EXPECT_FALSE(loader.Parse("Strangers", frame));
}

TEST(StyleReaderReload, RereadsAStaleStyleInPlace) {
  MemoryLoader loader("B\n{\n    focusmargin 3\n    overpaint 4\n}\n");
  EXPECT_EQ(loader.Get<skin::ButtonStyle>("B", skin::ButtonStyle()).overpaint, 4);
  // The second text has no overpaint. Reload() marks the stored record stale, and the next Get()
  // reads over it: focusmargin goes from 3 to 6 while the 4 stays.
  loader.Reload("B\n{\n    focusmargin 6\n}\n");
  const skin::ButtonStyle& button = loader.Get<skin::ButtonStyle>("B", skin::ButtonStyle());
  EXPECT_EQ(button.focusmargin, 6);
  EXPECT_EQ(button.overpaint, 4);  // left by the earlier read, not reset
}

}  // namespace
