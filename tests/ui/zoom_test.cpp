/*
 * Checks the scale measured from the application font, using two font families at several pixel
 * sizes. The rich-text scale has to follow the font size alone, while the control scale also
 * follows how wide the face sets its text. Each measurement reads the global application font, so
 * a scope object sets that font first and puts the old one back afterwards.
 */
#include "ui/zoom.h"

#include "qt_test_app.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

double Ratio(int num, int den) { return static_cast<double>(num) / den; }

// The application font in `family` at `pixels` for the scope.
class GuiFontScope {
 public:
  // The old font is saved in the initializer, before the body replaces it, so nested or successive
  // scopes restore in the right order.
  GuiFontScope(const char* family, int pixels) : saved_(QGuiApplication::font()) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixels);
    QGuiApplication::setFont(font);
  }
  ~GuiFontScope() { QGuiApplication::setFont(saved_); }

 private:
  QFont saved_;
};

TEST(GuiScale, RichTextsFollowTheGuiFontsSizeAndControlsTheRoomItsFaceTakes) {
  ui_test::EnsureApp();
  const QString text = QStringLiteral("OK Cancel Exit Retry");
  int widths[2] = {};
  double scales[2] = {};
  double control_scales[2] = {};
  int i = 0;
  for (const char* family : {"DejaVu Sans", "Liberation Sans"}) {
    SCOPED_TRACE(family);
    {
      GuiFontScope reference(family, 11);
      // Qt silently substitutes another face for a missing family, which would make the
      // measurements below meaningless, hence the fatal assertion.
      ASSERT_EQ(QFontInfo(QGuiApplication::font()).family(), QString::fromLatin1(family));
      const ui::GuiScale scale = ui::MeasureGuiScale();
      EXPECT_EQ(scale.x_num, scale.x_den) << "the reference size scales nothing";
      EXPECT_EQ(scale.y_num, scale.y_den);
    }
    {
      GuiFontScope doubled(family, 22);
      const ui::GuiScale scale = ui::MeasureGuiScale();
      EXPECT_NEAR(Ratio(scale.x_num, scale.x_den), 2.0, 0.15);
      EXPECT_NEAR(Ratio(scale.y_num, scale.y_den), 2.0, 0.25);
    }
    GuiFontScope standard(family, 12);
    widths[i] = QFontMetrics(QGuiApplication::font()).horizontalAdvance(text);
    const ui::GuiScale scale = ui::MeasureGuiScale();
    scales[i] = Ratio(scale.x_num, scale.x_den);
    // The index moves on only here, after the width and both scales of this family are stored.
    control_scales[i++] = Ratio(scale.ctrl_x_num, scale.ctrl_x_den);
  }
  // The wide face in place of the reference one makes the rich texts no larger.
  EXPECT_GT(Ratio(widths[0], widths[1]), 1.05);
  EXPECT_NEAR(scales[0], scales[1], 0.03);
  // The controls holding its texts get the room the wide face takes.
  EXPECT_NEAR(control_scales[0] / control_scales[1], Ratio(widths[0], widths[1]), 0.03);
  ui::SetGuiScaleForTesting(ui::GuiScale{});
}

}  // namespace
