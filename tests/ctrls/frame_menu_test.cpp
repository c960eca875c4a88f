// The skinned menu frame: the bands of its soft edge, the outline cut from the picture's grey
// levels, the shadow layers under a compositor, the plain menu without a picture, and a press
// on the frame.
#include "ctrls/compositor.h"
#include "ctrls/frame_menu.h"
#include "support/qt_widget_app.h"

#include <QCoreApplication>
#include <QImage>
#include <QRegion>

#include <algorithm>

#include <gtest/gtest.h>

#include <vector>

namespace {

using ctrls::CutMenuOutline;
using ctrls::FrameMenu;
using ctrls::MenuBandsOf;

QRegion Region(const std::vector<QRect>& rects) {
  QRegion region;
  for (const QRect& r : rects) region += r;
  return region;
}

// A 20 x 20 frame picture of grey rings, outside in: 2 pixels of `outer`, 2 of `middle`, then
// `inner`; its 4-pixel border keeps its size when stretched.
ui::SpotImage RingPicture(int outer, int middle, int inner) {
  QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      const int ring = std::min({x, y, 19 - x, 19 - y});
      const int grey = ring < 2 ? outer : ring < 4 ? middle : inner;
      image.setPixel(x, y, qRgba(grey, grey, grey, 255));
    }
  }
  return {image, QPoint(4, 4), QPoint(0, 0)};
}

ctrls::NcCtrlBase::Style MenuStyle(int shadow, const ui::SpotImage& picture) {
  ctrls::NcCtrlBase::Style style = ctrls::NcCtrlBase::Style::StyleDefault();
  style.has_nc = false;
  style.can_drag = false;
  style.shadow = shadow;
  style.bg = ui::Look(picture);
  style.borders = QRect(QPoint(4, 4), QPoint(4, 4));
  style.title_height = 0;
  return style;
}

class FrameMenuTest : public testing::Test {
 protected:
  void SetUp() override { testing_support::EnsureWidgetApp(); }
  void TearDown() override { ctrls::SetCompositorForTesting(std::nullopt); }
};

TEST(MenuBands, TheMenuKeepsTheTopBandAndEachLayerOneBelow) {
  struct Band {
    int low, high, alpha;
  };
  struct Case {
    int depth;
    Band menu;
    std::vector<Band> layers;  // the lowest band first
  };
  const std::vector<Case> cases = {
      {1, {128, 255, 255}, {{5, 254, 65}}},
      {3, {191, 255, 255}, {{5, 63, 33}, {64, 127, 96}, {128, 254, 160}}},
      {0, {1, 255, 255}, {}},
      {-1, {255, 255, 255}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    const ctrls::MenuShadowBands bands = MenuBandsOf(c.depth);
    EXPECT_EQ(bands.menu.low, c.menu.low);
    EXPECT_EQ(bands.menu.high, c.menu.high);
    EXPECT_EQ(bands.menu.alpha, c.menu.alpha);
    ASSERT_EQ(bands.layers.size(), c.layers.size());
    for (size_t i = 0; i < c.layers.size(); ++i) {
      EXPECT_EQ(bands.layers[i].low, c.layers[i].low) << i;
      EXPECT_EQ(bands.layers[i].high, c.layers[i].high) << i;
      EXPECT_EQ(bands.layers[i].alpha, c.layers[i].alpha) << i;
    }
  }
  EXPECT_EQ(MenuBandsOf(255).layers.size(), 255u);
  EXPECT_EQ(MenuBandsOf(300).layers.size(), 254u);
  // Every alpha of 255 layers stays a byte, rising from the lowest band to the top one.
  const auto many = MenuBandsOf(255).layers;
  EXPECT_LE(many.back().alpha, 255);
  EXPECT_LT(many.front().alpha, many.back().alpha);
}

TEST(MenuBands, TheOutlineCutsEachBandAndFallsBackToALowerOne) {
  // Columns of grey 255, 200, 100, 30 and 3, one pixel each.
  QImage grey(5, 1, QImage::Format_ARGB32);
  const int levels[] = {255, 200, 100, 30, 3};
  for (int x = 0; x < 5; ++x) grey.setPixel(x, 0, qRgba(0, 0, 0, levels[x]));
  const ctrls::MenuOutline three = CutMenuOutline(grey, 3);
  EXPECT_EQ(Region(three.menu_region), QRegion(0, 0, 2, 1));
  EXPECT_EQ(three.menu_alpha, 255);
  ASSERT_EQ(three.layers.size(), 3u);
  EXPECT_EQ(Region(three.layers[2].region), QRegion(1, 0, 1, 1));  // overlaps the menu's
  EXPECT_EQ(Region(three.layers[1].region), QRegion(2, 0, 1, 1));
  EXPECT_EQ(Region(three.layers[0].region), QRegion(3, 0, 1, 1));
  for (const auto& layer : three.layers) EXPECT_TRUE(layer.enabled);

  // Nothing reaches the menu's band (191): the menu takes 128-254 at that band's alpha.
  grey.setPixel(0, 0, qRgba(0, 0, 0, 150));
  grey.setPixel(1, 0, qRgba(0, 0, 0, 150));
  const ctrls::MenuOutline fallback = CutMenuOutline(grey, 3);
  EXPECT_EQ(Region(fallback.menu_region), QRegion(0, 0, 2, 1));
  EXPECT_EQ(fallback.menu_alpha, 160);
  EXPECT_FALSE(fallback.layers[2].enabled);
  EXPECT_TRUE(fallback.layers[1].enabled);
  EXPECT_TRUE(fallback.layers[0].enabled);

  // The drop shadow keeps only the opaque pixels for the menu.
  grey.setPixel(0, 0, qRgba(0, 0, 0, 255));
  const ctrls::MenuOutline drop = CutMenuOutline(grey, -1);
  EXPECT_EQ(Region(drop.menu_region), QRegion(0, 0, 1, 1));
  EXPECT_TRUE(drop.layers.empty());
}

TEST_F(FrameMenuTest, UnderACompositorTheBandsBecomeLayersThatGoWithTheMenu) {
  ctrls::SetCompositorForTesting(true);
  const ctrls::NcCtrlBase::Style style = MenuStyle(3, RingPicture(30, 100, 255));
  FrameMenu menu;
  menu.addAction(QStringLiteral("Settings"));
  menu.addAction(QStringLiteral("Logout"));
  menu.SetStyle(&style);
  EXPECT_TRUE(menu.PaintsOwnFrame());
  int closed = 0;
  menu.WhenClose = [&] { ++closed; };
  menu.popup(QPoint(40, 30));
  QCoreApplication::processEvents();
  ASSERT_TRUE(menu.isVisible());
  const QRect inner = menu.rect().adjusted(4, 4, -4, -4);
  EXPECT_EQ(menu.mask(), QRegion(inner));
  EXPECT_EQ(menu.window_alpha(), 255);
  ASSERT_EQ(menu.shadow_layer_count(), 3);
  const int alphas[] = {33, 96, 160};
  for (int i = 0; i < 3; ++i) {
    QWidget* layer = menu.shadow_layer(i);
    EXPECT_EQ(layer->geometry(), menu.geometry()) << i;
    EXPECT_NEAR(layer->windowOpacity(), alphas[i] / 255.0, 0.01) << i;
  }
  // The lowest band is the outer ring, the middle one the next; the top band (128-254) is empty.
  EXPECT_EQ(menu.shadow_layer(0)->mask(),
            QRegion(menu.rect()).subtracted(QRegion(menu.rect().adjusted(2, 2, -2, -2))));
  EXPECT_EQ(menu.shadow_layer(1)->mask(),
            QRegion(menu.rect().adjusted(2, 2, -2, -2)).subtracted(QRegion(inner)));
  EXPECT_TRUE(menu.shadow_layer(0)->isVisible());
  EXPECT_FALSE(menu.shadow_layer(2)->isVisible());
  menu.move(90, 70);
  EXPECT_EQ(menu.shadow_layer(0)->pos(), QPoint(90, 70));

  menu.hide();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(menu.shadow_layer_count(), 0);
}

TEST_F(FrameMenuTest, WithoutAPictureOrACompositorThereAreNoShadows) {
  ctrls::SetCompositorForTesting(false);
  const ctrls::NcCtrlBase::Style framed = MenuStyle(3, RingPicture(30, 100, 255));
  ctrls::NcCtrlBase::Style plain = framed;
  plain.bg = ui::Look();
  for (const ctrls::NcCtrlBase::Style* style :
       std::initializer_list<const ctrls::NcCtrlBase::Style*>{&plain, &framed}) {
    FrameMenu menu;
    menu.addAction(QStringLiteral("Settings"));
    menu.SetStyle(style);
    menu.popup(QPoint(40, 30));
    QCoreApplication::processEvents();
    EXPECT_EQ(menu.shadow_layer_count(), 0);
    EXPECT_EQ(menu.PaintsOwnFrame(), style == &framed);
    // Without a picture the menu stays a rectangle; with one it still takes its outline.
    EXPECT_EQ(menu.mask().isEmpty(), style == &plain);
    menu.hide();
  }
}

}  // namespace
