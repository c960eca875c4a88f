// The colour slider: thumbs, values and the shared colour.
#include "base/hsi_color.h"
#include "ctrls/color_slider.h"
#include "support/qt_widget_app.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(ColorSlider, PanelGeometryMapsPositionsToValues) {
  testing_support::EnsureWidgetApp();
  ctrls::ColorSelectSlider slider;
  slider.resize(100, 60);
  slider.show();  // lays the panels out
  slider.SetImages(QImage(), QImage(), QImage(), QImage(10, 18, QImage::Format_ARGB32));
  ctrls::ColorSelectSlider::SliderPanel& hue = *slider.panels()[0];
  EXPECT_EQ(hue.geometry(), QRect(0, 0, 100, 20));
  EXPECT_EQ(slider.panels()[2]->geometry(), QRect(0, 40, 100, 20));
  EXPECT_DOUBLE_EQ(hue.ValueOf(7), 0);
  EXPECT_DOUBLE_EQ(hue.ValueOf(93), 1);
  EXPECT_DOUBLE_EQ(hue.ValueOf(50), 0.5);
  EXPECT_EQ(hue.PositionOf(0), 7);
  EXPECT_EQ(hue.PositionOf(1), 93);
}

TEST(ColorSlider, SettingAColourMovesTheThumbsOnceAndDraggingChangesTheColour) {
  testing_support::EnsureWidgetApp();
  ctrls::ColorSelectSlider slider;
  slider.resize(100, 60);
  slider.show();  // lays the panels out
  int hsi_runs = 0;
  slider.model().WhenHsi.push_back([&](double, double, double) { ++hsi_runs; });
  int actions = 0;
  slider.WhenAction = [&] { ++actions; };
  const QColor colour(40, 160, 90);
  slider.SetData(colour);
  slider.SetData(colour);
  EXPECT_EQ(hsi_runs, 1);
  const jwbase::Hsi hsi = jwbase::ColorToHsi(colour);
  EXPECT_EQ(slider.panels()[1]->thumb(), slider.panels()[1]->PositionOf(hsi.s));

  // Dragging the hue thumb to the far left: hue 0 with the saturation and intensity kept.
  QTest::mousePress(slider.panels()[0], Qt::LeftButton, {}, QPoint(0, 10));
  QTest::mouseRelease(slider.panels()[0], Qt::LeftButton, {}, QPoint(0, 10));
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(slider.GetData(), jwbase::HsiToColor(0, hsi.s, hsi.i));
  // The colour set back right after a user change does not move the thumbs again.
  slider.SetData(QColor(1, 2, 3));
  EXPECT_EQ(hsi_runs, 1);
  slider.SetData(QColor(1, 2, 3));
  EXPECT_EQ(hsi_runs, 2);
}

// Records the presses that reach it.
struct PressLog : QWidget {
  std::vector<QPoint> presses;
  void mousePressEvent(QMouseEvent* e) override { presses.push_back(e->position().toPoint()); }
};

TEST(MouseEvent2Parent, PassesTheControlsAndItsChildrensPressesToTheParent) {
  testing_support::EnsureWidgetApp();
  PressLog parent;
  auto* panel = new ctrls::MouseEvent2Parent<ctrls::Panel>(&parent);
  panel->setGeometry(10, 20, 50, 50);
  auto* child = new QWidget(panel);
  child->setGeometry(5, 5, 10, 10);
  QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(1, 2));
  QTest::mousePress(child, Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_EQ(parent.presses, (std::vector<QPoint>{QPoint(11, 22), QPoint(18, 28)}));
}

}  // namespace
