// The skinned frame: zones, the soft edge's alpha, the mask, painting and the caption boxes.
#include "ctrls/compositor.h"
#include "ctrls/nc_window.h"
#include "frame_fixture.h"
#include "support/qt_widget_app.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

#include <map>

namespace {

using ctrls::NcCtrlBase;

using ctrls_test::FixtureFrameStyle;

// The compositor answer is pinned to "none" before each test body, so results do not depend on the
// desktop the tests run on; a test that needs the other answer sets it itself. TearDown clears the
// override, as a value left behind would reach the next test in the same process.
class Frame : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::EnsureWidgetApp();
    ctrls::SetCompositorForTesting(false);
  }
  void TearDown() override { ctrls::SetCompositorForTesting(std::nullopt); }
};

TEST_F(Frame, DefaultStyleHasTheStockValues) {
  const NcCtrlBase::Style& s = NcCtrlBase::Style::StyleDefault();
  EXPECT_TRUE(s.has_nc);
  EXPECT_TRUE(s.can_drag);
  EXPECT_EQ(s.shadow, 0);
  EXPECT_EQ(s.title_height, 20);
  EXPECT_EQ(s.size_grip, QSize(16, 16));
  // The rect only carries four border widths: left and top in its first point, right and bottom in
  // its second. Its own width() and height() mean nothing here.
  EXPECT_EQ(s.borders, QRect(QPoint(3, 3), QPoint(3, 3)));
  EXPECT_EQ(s.title_color, QColor(Qt::black));
  EXPECT_FALSE(s.title_shadow_color.isValid());
}

TEST_F(Frame, ZonesCursorsAndEdges) {
  NcCtrlBase::Style s = NcCtrlBase::Style::StyleDefault();
  const QSize size(200, 100);
  struct Case {
    QPoint p;
    int zone;
    Qt::CursorShape cursor;
    Qt::Edges edges;
  };
  // Zones count row by row from the top left corner, with 4 for the caption and -1 for the
  // content. With 3-pixel borders and a 20-pixel title the caption holds rows 3 to 22. The 16 x 16
  // grip starts at (184, 84), so (185, 85) resizes although it lies well inside the border, while
  // (183, 98) is one column short of it.
  const std::vector<Case> cases = {
      {{0, 0}, 0, Qt::SizeFDiagCursor, Qt::TopEdge | Qt::LeftEdge},
      {{100, 1}, 1, Qt::SizeVerCursor, Qt::TopEdge},
      {{198, 2}, 2, Qt::SizeBDiagCursor, Qt::TopEdge | Qt::RightEdge},
      {{1, 50}, 3, Qt::SizeHorCursor, Qt::LeftEdge},
      {{100, 3}, 4, Qt::ArrowCursor, {}},    // first row of the caption band
      {{100, 22}, 4, Qt::ArrowCursor, {}},   // last row of it
      {{100, 23}, -1, Qt::ArrowCursor, {}},  // below the band
      {{199, 50}, 5, Qt::SizeHorCursor, Qt::RightEdge},
      {{0, 99}, 6, Qt::SizeBDiagCursor, Qt::BottomEdge | Qt::LeftEdge},
      {{100, 98}, 7, Qt::SizeVerCursor, Qt::BottomEdge},
      {{185, 85}, 8, Qt::SizeFDiagCursor, Qt::BottomEdge | Qt::RightEdge},  // the grip
      {{183, 98}, 7, Qt::SizeVerCursor, Qt::BottomEdge},  // left of the grip: the bottom
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x() << "," << c.p.y());
    const int zone = ctrls::ResizeBorderHitTest(s, size, c.p.x(), c.p.y());
    EXPECT_EQ(zone, c.zone);
    EXPECT_EQ(ctrls::ZoneCursor(zone), c.cursor);
    EXPECT_EQ(ctrls::ZoneEdges(zone), c.edges);
  }
  s.size_grip = QSize(16, 16);
  s.borders = QRect(QPoint(3, 3), QPoint(3, 20));  // the grip overlaps the bottom border's middle
  // The point (190, 90) lies both in the bottom border, now rows 80 to 99, and in the grip. The
  // grip must win, or the corner would resize the height alone and give 7.
  EXPECT_EQ(ctrls::ResizeBorderHitTest(s, size, 190, 90), 8);
}

TEST_F(Frame, AlphaTableOfTheSoftEdge) {
  struct Case {
    int shadow;
    std::map<int, int> alphas;  // background alpha -> window alpha
    int layers;
  };
  // A positive shadow turns the background alpha into steps: with 8, the alphas 5 and 28 both give
  // 15, and 29 is the first of the next step at 43. A shadow of 0 makes any ink opaque, and -1
  // passes the alpha through. Both have no layers, so the layer count cannot tell them apart. The
  // 300 row shows the count stopping at 254.
  const std::vector<Case> cases = {
      {0, {{0, 0}, {1, 255}, {128, 255}, {255, 255}}, 0},
      {1, {{0, 0}, {4, 0}, {5, 65}, {127, 65}, {128, 255}, {255, 255}}, 1},
      {300, {{4, 0}, {5, 6}, {253, 254}, {254, 255}}, 254},
      {-1, {{0, 0}, {1, 1}, {128, 128}, {254, 254}, {255, 255}}, 0},
      {8, {{4, 0}, {5, 15}, {28, 15}, {29, 43}, {225, 213}, {226, 255}}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shadow " << c.shadow);
    const ctrls::AlphaTable table = ctrls::ShadowAlphaTable(c.shadow);
    for (auto [in, out] : c.alphas) {
      EXPECT_EQ(table[in], out) << "alpha " << in;
    }
    EXPECT_EQ(ctrls::ShadowLayerCount(c.shadow), c.layers);
  }
}

TEST_F(Frame, MaskFollowsTheRegionAndIsSetOnlyWhenItChanges) {
  struct Case {
    int shadow;
    bool compositor;
    int low;  // the lowest background alpha inside the mask
  };
  // The limits follow from the alpha table. Without a compositor only pixels that end up fully
  // opaque belong to the window: for shadow 1 that starts at 128. With one, each pixel that is not
  // fully transparent counts, so the same shadow starts at 5.
  for (const Case& c : std::vector<Case>{{0, false, 1}, {1, false, 128}, {-1, false, 255},
                                        {1, true, 5}, {-1, true, 1}}) {
    SCOPED_TRACE(testing::Message() << "shadow " << c.shadow << " compositor " << c.compositor);
    ctrls::SetCompositorForTesting(c.compositor);
    // SetStyle takes the address of this style. Declared before the window, it is also destroyed
    // after it.
    const NcCtrlBase::Style style = FixtureFrameStyle(c.shadow);
    ctrls::NcWindow window;
    window.SetStyle(&style);
    EXPECT_EQ(window.frame().translucent(), c.compositor);
    window.resize(200, 150);
    window.frame().Layout();
    window.frame().Layout();  // the same layout again
    // The base count is read after the layouts for 200 x 150 are done, so the checks below measure
    // only what later moves and resizes add.
    const int updates = window.frame().mask_updates();
    // The limit in `low` is a background alpha, so the comparison needs this shape image; the
    // rendered frame that the call returns is dropped.
    QImage shape;
    (void)ctrls::RenderFrameBackground(style, window.size(), true, &shape);
    const QRegion mask = window.mask();
    int inside_wrong = 0, outside_wrong = 0;
    // Mismatches are counted by direction and checked once after the loops, since an expectation
    // per pixel could print up to 30000 failures for a 200 x 150 window. The first counter holds
    // pixels the mask lacks, the second those it has too many.
    for (int y = 0; y < shape.height(); ++y) {
      for (int x = 0; x < shape.width(); ++x) {
        const bool in = qAlpha(shape.pixel(x, y)) >= c.low;
        if (in != mask.contains(QPoint(x, y))) (in ? inside_wrong : outside_wrong)++;
      }
    }
    EXPECT_EQ(inside_wrong, 0);
    EXPECT_EQ(outside_wrong, 0);
    // A move, and a size step back to an equal layout, leave the mask alone.
    window.move(40, 40);
    window.frame().Layout();
    window.resize(210, 150);
    window.frame().Layout();
    // Two layouts ran since the base count, but the one after the move had the same size, so only
    // the step to 210 pixels may count.
    EXPECT_EQ(window.frame().mask_updates(), updates + 1);
    window.resize(200, 150);
    window.frame().Layout();
    // Going back to 200 pixels is a change again: the mask is compared with the one now set, not
    // with those set earlier.
    EXPECT_EQ(window.frame().mask_updates(), updates + 2);
  }
}

TEST_F(Frame, PaintsStretchedBackgroundTitleCutAndInactiveLook) {
  NcCtrlBase::Style style = FixtureFrameStyle(1);
  // This is a copy, and filling its image detaches it from the shared pixels, so the active look
  // keeps its own colours for the checks below.
  ui::SpotImage inactive = *style.bg.image();
  inactive.image.fill(QColor(90, 90, 90));
  style.bg_nofocus = ui::Look(inactive);
  style.title_pos = {{ui::PosAxis::Align::kLeft, 12, 60}, {ui::PosAxis::Align::kLeft, 10, 20}};
  const QSize size(300, 200);
  const QImage active = ctrls::RenderFrameBackground(style, size, true);
  // The caption band's colour at the corners' inner side and stretched across.
  EXPECT_EQ(QColor(active.pixel(150, 20)), QColor(0x3a, 0x6e, 0xa5));
  EXPECT_EQ(QColor(active.pixel(150, 120)), QColor(0xdc, 0xe6, 0xf2));  // the stretched row
  EXPECT_EQ(qAlpha(active.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(active.pixel(150, 100)), 255);
  const QImage grey = ctrls::RenderFrameBackground(style, size, false);
  EXPECT_EQ(QColor(grey.pixel(150, 100)), QColor(90, 90, 90));

  // The title is cut at 60 pixels without an ellipsis: the ink stops at the space's end.
  QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::black);
  QPainter painter(&canvas);
  ctrls::PaintFrameDecoration(painter, style, QStringLiteral("WWWWWWWWWWWWWWWWWWWW"), true,
                              canvas.rect());
  // Qt allows one active painter per device, so this one must end before the glow painter begins
  // on the same canvas.
  painter.end();
  // Starting at -1 makes a title that was not painted at all fail the lower bound below.
  int rightmost = -1;
  for (int y = 10; y < 30; ++y) {
    for (int x = 0; x < size.width(); ++x) {
      if (QColor(canvas.pixel(x, y)).lightness() > 128) rightmost = std::max(rightmost, x);
    }
  }
  // The title space covers columns 12 to 71, so the last ink must fall in columns 68 to 71. The
  // few columns of slack allow for the place where the cut meets a letter.
  EXPECT_LE(rightmost, 12 + 60 - 1);
  EXPECT_GE(rightmost, 12 + 60 - 4);  // the ink reaches the end of the space

  // With a title shadow, a halo of its colour surrounds the text.
  style.title_shadow = true;
  style.title_shadow_color = QColor(255, 0, 0);
  canvas.fill(Qt::black);
  QPainter glow(&canvas);
  ctrls::PaintFrameDecoration(glow, style, QStringLiteral("W"), true, canvas.rect());
  glow.end();
  bool red = false;
  for (int x = 9; x < 14 && !red; ++x) {
    const QColor c(canvas.pixel(x, 20));
    // Light letter ink has about as much green as red and fails this test; only a pixel clearly
    // tinted by the shadow colour passes, for example (120, 0, 0).
    red = c.red() > 40 && c.green() < c.red() / 2;
  }
  EXPECT_TRUE(red);
}

TEST_F(Frame, CaptionBoxesStayOnTopAndFollowTheMaximisedState) {
  const NcCtrlBase::Style style = FixtureFrameStyle(0);
  ctrls::NcWindow window;
  window.SetStyle(&style);
  window.resize(300, 200);
  // Qt stacks siblings in the order of the child list, and a new child goes to its end, above the
  // boxes. The window has to move the boxes behind it again, or the content would cover them.
  auto* later = new QLabel(QStringLiteral("content"), &window);  // the window owns it
  later->setGeometry(window.rect());
  const QObjectList& children = window.children();
  const auto index = [&](QObject* o) { return children.indexOf(o); };
  EXPECT_GT(index(&window.close_box), index(later));
  EXPECT_GT(index(&window.min_box), index(later));

  window.show();
  EXPECT_FALSE(window.max_box.isHidden());
  EXPECT_TRUE(window.restore_box.isHidden());
  window.ToggleMaximize();
  // The window system may report the new state later, so the test processes events until it
  // arrives before it looks at the boxes.
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return window.isMaximized(); },
                                                         std::chrono::seconds(5)));
  EXPECT_EQ(window.geometry(), window.screen()->availableGeometry());
  EXPECT_TRUE(window.max_box.isHidden());
  EXPECT_FALSE(window.restore_box.isHidden());
  window.ToggleMaximize();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return !window.isMaximized(); },
                                                         std::chrono::seconds(5)));
  EXPECT_FALSE(window.max_box.isHidden());
}

TEST_F(Frame, APanelOfTheWindowDragsItWhereTheSystemCannot) {
  const NcCtrlBase::Style style = FixtureFrameStyle(0);
  ctrls::NcWindow window;
  window.SetStyle(&style);
  window.setGeometry(100, 100, 300, 200);
  auto* panel = new ctrls::FramePanel<QWidget>(&window);
  panel->setGeometry(10, 40, 280, 150);
  window.show();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return window.windowHandle() != nullptr; }, std::chrono::seconds(5)));
  const QPoint start = window.pos();
  // The global points are fixed before the window moves. The release repeats the global point of
  // the move, so it ends the drag without adding to it: the shift stays (30, 10), the distance
  // from (20, 20) to (50, 30).
  const QPoint at = panel->mapToGlobal(QPoint(20, 20));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), at, Qt::LeftButton,
                    Qt::LeftButton, {});
  QCoreApplication::sendEvent(panel, &press);
  // A move event names no changed button; the held left button is only in the second button
  // argument, which is where a drag can see it.
  QMouseEvent move(QEvent::MouseMove, QPointF(50, 30), at + QPoint(30, 10), Qt::NoButton,
                   Qt::LeftButton, {});
  QCoreApplication::sendEvent(panel, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(50, 30), at + QPoint(30, 10),
                      Qt::LeftButton, Qt::NoButton, {});
  QCoreApplication::sendEvent(panel, &release);
  EXPECT_EQ(window.pos(), start + QPoint(30, 10));
}

}  // namespace
