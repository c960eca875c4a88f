#include "ui/ctrl_pos.h"

#include "qt_test_app.h"
#include "ui/zoom.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(Pos, PlacesChildrenByTheFrameworksLogicAndFollowsParentResizes) {
  ui_test::EnsureApp();
  QWidget parent;
  parent.resize(200, 100);
  parent.show();  // Qt delivers a hidden widget's resizes only when it is shown
  QWidget left(&parent), right(&parent), sized(&parent), centred(&parent);
  ui::Pos(left).LeftPos(10, 50).TopPos(5, 20);
  ui::Pos(right).RightPos(10, 50).BottomPos(5, 20);
  ui::Pos(sized).HSizePos(10, 20).VSizePos(5, 15);
  ui::Pos(centred).HCenterPos(40, 3).VCenterPos(20);
  EXPECT_EQ(left.geometry(), QRect(10, 5, 50, 20));
  EXPECT_EQ(right.geometry(), QRect(140, 75, 50, 20));
  EXPECT_EQ(sized.geometry(), QRect(10, 5, 170, 80));
  EXPECT_EQ(centred.geometry(), QRect(83, 40, 40, 20));
  parent.resize(300, 200);
  EXPECT_EQ(left.geometry(), QRect(10, 5, 50, 20));
  EXPECT_EQ(right.geometry(), QRect(240, 175, 50, 20));
  EXPECT_EQ(sized.geometry(), QRect(10, 5, 270, 180));
  EXPECT_EQ(centred.geometry(), QRect(133, 90, 40, 20));
}

TEST(Pos, AppliesThePositionWhenTheWidgetGetsAParent) {
  ui_test::EnsureApp();
  QWidget parent;
  parent.resize(100, 50);
  QWidget child;
  ui::Pos(child).HSizePos(5, 5).BottomPos(0, 10);
  child.setParent(&parent);
  EXPECT_EQ(child.geometry(), QRect(5, 40, 90, 10));
}

TEST(Pos, AWidgetMadeWhereAPositionedOneWasStartsWithoutItsPosition) {
  ui_test::EnsureApp();
  QWidget parent;
  parent.resize(100, 50);
  for (int round = 0; round < 20; ++round) {
    auto* child = new QWidget(&parent);  // a freed widget's memory is often the next one's
    EXPECT_EQ(ui::HorzPos(*child), ui::PosAxis{});
    EXPECT_EQ(ui::VertPos(*child), ui::PosAxis{});
    ui::Pos(*child).RightPos(5, 20).VSizePos(2, 3);
    EXPECT_EQ(child->geometry(), QRect(75, 2, 20, 45));
    delete child;
  }
  QWidget other(&parent);
  other.setGeometry(1, 2, 3, 4);
  parent.resize(200, 100);  // only positioned children follow
  EXPECT_EQ(other.geometry(), QRect(1, 2, 3, 4));
}

// A child that changes its parent's frame as it goes, as a skin's frames do.
class FrameDropper : public QWidget {
 public:
  using QWidget::QWidget;
  ~FrameDropper() override { parentWidget()->setContentsMargins(1, 1, 1, 1); }
};

// The parent is resized while it deletes its children: the positioned ones still left are
// placed, the ones gone already are not there.
TEST(Pos, AParentResizedWhileItsChildrenGoPlacesOnlyThoseLeft) {
  ui_test::EnsureApp();
  QWidget window;
  window.resize(200, 100);
  auto* parent = new QWidget(&window);
  parent->resize(200, 100);
  new FrameDropper(parent);  // first: it goes first, with the other child still there
  auto* placed = new QWidget(parent);
  ui::Pos(*placed).HSizePos(5, 5).TopPos(0, 10);
  window.show();
  ASSERT_TRUE(parent->isVisible());
  delete parent;
}

TEST(Pos, ScalesTheZoomedFormsByTheGuiFont) {
  ui_test::EnsureApp();
  // A font twice the reference, for rich texts and controls.
  ui::SetGuiScaleForTesting(ui::GuiScale{198, 99, 26, 13, 198, 99, 26, 13});
  QWidget parent;
  parent.resize(400, 200);
  QWidget child(&parent);
  ui::Pos(child).RightPosZ(10, 50).TopPosZ(4, 20);
  EXPECT_EQ(child.geometry(), QRect(280, 8, 100, 40));
  EXPECT_EQ(ui::StdScreenZoom(), (ui::Zoom{192, 600}));
  ui::SetGuiScaleForTesting(ui::GuiScale{});
  EXPECT_EQ(ui::StdScreenZoom(), (ui::Zoom{96, 600}));
}

}  // namespace
