/*
 * Builds a skinned frame style from the default one: the fixture picture with its two stretch
 * spots becomes the background look, the caller picks the shadow depth, and the title colours
 * differ with focus.
 */
#include "frame_fixture.h"

#include "support/fixtures.h"

namespace ctrls_test {

ctrls::NcCtrlBase::Style FixtureFrameStyle(int shadow) {
  ctrls::NcCtrlBase::Style s = ctrls::NcCtrlBase::Style::StyleDefault();
  ui::SpotImage bg;
  bg.image = QImage(QString::fromStdString(testing_support::FixturePath("ctrls/frame_bg.png")))
                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  bg.hot_spot = QPoint(14, 40);  // a fixed caption band and bottom edge; row 40 stretches
  bg.second_spot = QPoint(45, 40);
  s.bg = ui::Look(bg);
  s.has_nc = false;
  s.shadow = shadow;
  s.title_color = Qt::white;
  s.title_color_nofocus = QColor(200, 200, 200);
  return s;
}

}  // namespace ctrls_test
