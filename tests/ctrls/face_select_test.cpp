// The emoticon table and its picker: the tables, the grid, the placement under its anchor and
// the following on the manual clock.
#include "ctrls/face_select.h"

#include "support/builtin_skin.h"
#include "support/qt_widget_app.h"
#include "support/screenshot.h"
#include "ui/ui_clock.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using jwtalk::FaceSelect;

// The code, name and picture lists are parallel: one index must mean the same face in all three,
// since a picked cell is reported only as an index.
TEST(FaceTable, TwentyFourCodesNamesAndPicturesInOneOrder) {
  ASSERT_EQ(jwtalk::GetFaceTable().size(), 24u);
  ASSERT_EQ(jwtalk::GetFaceNames().size(), 24u);
  ASSERT_EQ(jwtalk::GetFaceImages().size(), 24u);
  EXPECT_EQ(jwtalk::GetFaceTable()[0], "(微笑)");
  EXPECT_EQ(jwtalk::GetFaceTable()[23], "(口罩)");
  for (size_t i = 0; i < 24; ++i) {
    EXPECT_EQ(jwtalk::GetFaceTable()[i], "(" + jwtalk::GetFaceNames()[i] + ")");
    EXPECT_EQ(jwtalk::GetFaceImages()[i].size(), QSize(16, 16));
    char name[4];
    // Picture names count from one: index 0 is "a01" and index 23 is "a24". Three characters and
    // the terminator fill the buffer exactly.
    std::snprintf(name, sizeof name, "a%02zu", i + 1);
    EXPECT_EQ(jwtalk::FaceImgs().Find(name), static_cast<int>(i));
    EXPECT_TRUE(
        testing_support::AreasAreDrawn(jwtalk::GetFaceImages()[i], {{name, {0, 0, 16, 16}}}));
  }
}

TEST(FaceSelectTest, TwelveColumnsTwoRowsAndTheLastCellPicksTheMask) {
  testing_support::EnsureWidgetApp();
  FaceSelect faces;
  // Twelve 24-pixel columns make 288 and two rows make 48; the remaining 7 pixels each way are the
  // margins, 3 of them before the first cell.
  EXPECT_EQ(faces.sizeHint(), QSize(295, 55));
  faces.resize(faces.sizeHint());
  faces.show();
  int picked = -1;
  faces.WhenSelect = [&](int index) { picked = index; };
  // The point is (275, 35), inside column 11 of row 1, so the index is 1 * 12 + 11 = 23.
  QTest::mouseClick(&faces, Qt::LeftButton, {}, QPoint(3 + 11 * 24 + 8, 3 + 24 + 8));
  ASSERT_EQ(picked, 23);
  EXPECT_EQ(jwtalk::GetFaceTable()[static_cast<size_t>(picked)], "(口罩)");
  // Hovering over cell 0 sets the tooltip to the bare name, without the parentheses of the code.
  QTest::mouseMove(&faces, QPoint(3 + 8, 3 + 8));
  EXPECT_EQ(faces.toolTip(), QStringLiteral("微笑"));
  // Never a focus thief.
  EXPECT_TRUE(faces.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(faces.testAttribute(Qt::WA_ShowWithoutActivating));
}

// Anchor 100 wide and 20 high; picker 295 x 55; work area 0,0 1000 x 700.
TEST(FaceSelectTest, PlacementStaysInsideTheWorkArea) {
  const QRect wa(0, 0, 1000, 700);
  const QSize size(295, 55);
  using jwtalk::PickerSide;
  struct Case {
    QPoint anchor;
    bool align_left;
    PickerSide side;
    QPoint expected;
  };
  for (const Case& c : {
           // With left edges flush x is the anchor's; with right edges flush it is 400 + 100 - 295
           // = 205. Below, y is 300 + 20 = 320. From 640 the picker would end at 715, past 700, so
           // it flips to 640 - 55 = 585. Sideways it is clamped instead: -95 becomes 0, and 950
           // becomes 1000 - 295 = 705.
           Case{{400, 300}, true, PickerSide::kBelow, {400, 320}},   // under it, left edges flush
           Case{{400, 300}, false, PickerSide::kBelow, {205, 320}},  // under it, right edges flush
           Case{{400, 640}, true, PickerSide::kBelow, {400, 585}},   // no room below: above it
           Case{{100, 300}, false, PickerSide::kBelow, {0, 320}},    // would leave on the left
           Case{{950, 300}, true, PickerSide::kBelow, {705, 320}},   // would leave on the right
           Case{{400, 10}, true, PickerSide::kBelow, {400, 30}},
           Case{{400, 300}, true, PickerSide::kAbove, {400, 245}},  // above it
           Case{{400, 30}, true, PickerSide::kAbove, {400, 50}},    // no room above: under it
           Case{{400, 680}, true, PickerSide::kAbove, {400, 625}},
       }) {
    const QRect anchor(c.anchor, QSize(100, 20));
    EXPECT_EQ(jwtalk::PlaceAtAnchor(anchor, size, c.align_left, c.side, wa),
              QRect(c.expected, size))
        << c.anchor.x() << "," << c.anchor.y() << " left " << c.align_left << " above "
        << (c.side == PickerSide::kAbove);
  }
}

class FaceSelectFollow : public testing::Test {
 protected:
  void SetUp() override {
    window_.setGeometry(200, 200, 400, 200);
    anchor_.setParent(&window_);
    anchor_.setGeometry(250, 20, 100, 20);
    window_.show();
    faces_ = std::make_unique<FaceSelect>(&window_);
    faces_->SetAnchor(&anchor_, false);
    faces_->show();
    // With false, following ends once the anchor goes out of view; with true it goes on and shows
    // the picker again.
    faces_->Follow(false);
  }
  [[nodiscard]] QRect AnchorOnScreen() const {
    // The picker is placed in screen coordinates, so the anchor's position has to be mapped before
    // the two are compared.
    return {anchor_.mapToGlobal(QPoint(0, 0)), anchor_.size()};
  }

  // Members are built in declaration order, and a QWidget needs the application to exist first.
  struct App {
    App() { testing_support::EnsureWidgetApp(); }
  } app_;  // before the widgets
  // Declared before the picker, so it is destroyed after it.
  ui::ManualClock clock_;
  QWidget window_;
  // Declared after its parent window, so it is destroyed first and leaves the window's child list;
  // otherwise the window would delete a member that is not on the heap.
  QWidget anchor_;
  std::unique_ptr<FaceSelect> faces_;
};

TEST_F(FaceSelectFollow, TheRightEdgeStaysOnTheAnchorsAsItMoves) {
  ASSERT_EQ(faces_->geometry().right(), AnchorOnScreen().right());
  // QRect::bottom() is the last row inside the rectangle, so one more is the first row under the
  // anchor.
  EXPECT_EQ(faces_->geometry().top(), AnchorOnScreen().bottom() + 1);
  anchor_.move(200, 60);
  clock_.Advance(100);
  EXPECT_EQ(faces_->geometry().right(), AnchorOnScreen().right());
  EXPECT_EQ(faces_->geometry().top(), AnchorOnScreen().bottom() + 1);
  // Only the window moves here: the anchor's geometry within it is unchanged, but its place on the
  // screen is not.
  window_.move(260, 230);
  clock_.Advance(100);
  EXPECT_EQ(faces_->geometry().right(), AnchorOnScreen().right());
}

// As an editor opens it: placed first, then shown, while the anchor's window still grows.
TEST_F(FaceSelectFollow, APickerPlacedBeforeItShowsFollowsOnceShown) {
  // Follow is called while this picker is still hidden, and that must not end the following before
  // the picker is shown.
  FaceSelect faces(&window_);
  faces.SetAnchor(&anchor_, true);
  faces.Follow(false);
  faces.show();
  anchor_.move(250, 120);
  clock_.Advance(100);
  EXPECT_EQ(faces.geometry().topLeft(), anchor_.mapToGlobal(QPoint(0, 20)));
  anchor_.move(230, 140);
  clock_.Advance(100);
  EXPECT_EQ(faces.geometry().topLeft(), anchor_.mapToGlobal(QPoint(0, 20)));
}

TEST_F(FaceSelectFollow, AHiddenOrClippedAnchorEmptiesThePickerUntilItIsShownAgain) {
  anchor_.hide();
  clock_.Advance(100);
  EXPECT_TRUE(faces_->IsEmptied());
  EXPECT_FALSE(faces_->isVisible());
  anchor_.show();
  // Ten times the step used elsewhere, so a following still running would have had time to bring
  // the picker back.
  clock_.Advance(1000);  // following stopped with the emptying
  EXPECT_FALSE(faces_->isVisible());
  faces_->show();
  faces_->Follow(false);
  EXPECT_EQ(faces_->geometry().right(), AnchorOnScreen().right());

  // Scrolled partly out of view.
  QScrollArea area(&window_);
  // The scroll area shows at most 200 x 60 of the 400 x 400 inner widget, so the anchor counts as
  // clipped although it is not hidden itself.
  area.setGeometry(0, 100, 200, 60);
  auto* inner = new QWidget;
  inner->resize(400, 400);
  area.setWidget(inner);
  area.show();
  faces_->SetAnchor(inner, true);
  faces_->Follow(false);
  EXPECT_FALSE(faces_->isVisible());
  // Repeating following brings it back once the anchor is on view again.
  QWidget small(&window_);
  small.setGeometry(10, 10, 30, 20);
  small.show();
  faces_->SetAnchor(&small, true);
  faces_->Follow(true);
  EXPECT_TRUE(faces_->isVisible());
  // Unlike the earlier hide, this one happens under repeating following, so showing the anchor
  // again is enough, with no new call to show or Follow.
  small.hide();
  clock_.Advance(100);
  EXPECT_FALSE(faces_->isVisible());
  small.show();
  clock_.Advance(100);
  EXPECT_TRUE(faces_->isVisible());
  EXPECT_EQ(faces_->geometry().topLeft(), small.mapToGlobal(QPoint(0, 20)));
}

TEST(FaceSelectScreens, PickerUnderItsButton) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  testing_support::UseBuiltInSkin();
  QWidget window;
  window.setGeometry(100, 100, 360, 160);
  QWidget button(&window);
  button.setGeometry(280, 10, 60, 24);
  button.setAutoFillBackground(true);
  window.show();
  FaceSelect faces(&window);
  faces.SetAnchor(&button, false);
  faces.show();
  faces.Follow(false);
  ASSERT_TRUE(testing_support::SaveWindowPng(faces, "face_select"));
  // Every cell shows its emoticon.
  std::vector<testing_support::NamedArea> cells;
  for (int i = 0; i < 24; ++i) {
    // Each 16-pixel picture sits 4 pixels inside its 24-pixel cell: face 13 is column 1 of row 1,
    // so its area starts at (31, 31).
    cells.push_back({jwtalk::GetFaceNames()[static_cast<size_t>(i)],
                     QRect(3 + (i % 12) * 24 + 4, 3 + (i / 12) * 24 + 4, 16, 16)});
  }
  EXPECT_TRUE(testing_support::AreasAreDrawn(faces.grab().toImage(), cells));
}

}  // namespace
