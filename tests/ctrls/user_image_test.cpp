// The head picture's fade and the VIP badges, on the manual clock.
#include "ctrls/user_image.h"
#include "support/qt_widget_app.h"
#include "support/screenshot.h"
#include "ui/ui_clock.h"

#include <QHBoxLayout>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// As the clock is a member, fades left running at the end of a test find it still alive while the
// controls are destroyed.
class UserImage : public testing::Test {
 protected:
  void SetUp() override { testing_support::EnsureWidgetApp(); }
  ui::ManualClock clock;
};

QImage Filled(QColor colour, int size = 8) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

// The picture changes on ticks at 100, 200 and 300 ms, and the fade ends on a fourth at 400. The
// checks run at 199, 299, 399 and 499, well clear of the tick times.
TEST_F(UserImage, ThreeStepFadeShowsTheNewPictureAtGrowingStrength) {
  jwtalk::UserImageCtrl head;
  head.resize(8, 8);
  // With zero steps the picture is in place at once, without any tick.
  head.StartFade(Filled(Qt::blue), 0, -100);
  ASSERT_EQ(head.image().pixel(0, 0), QColor(Qt::blue).rgb());
  QImage red = Filled(Qt::red);
  // The old picture is opaque at this corner, so a step that left any of it behind would show up
  // in the alpha check below.
  red.setPixel(7, 7, qRgba(0, 0, 0, 0));  // outside the new picture's outline
  head.StartFade(red, 3, -100);
  clock.Advance(99);
  EXPECT_EQ(head.image().pixel(0, 0), QColor(Qt::blue).rgb());
  struct Step {
    int opacity;
    QRgb pixel;
  };
  // The opacity grows by 255 / 3 = 85. The colours are red over white, not over the old blue: at
  // 85 the green part is 255 - 85 = 170.
  for (const Step& s : {Step{85, qRgb(255, 170, 170)}, Step{170, qRgb(255, 85, 85)},
                        Step{255, qRgb(255, 0, 0)}}) {
    clock.Advance(100);
    EXPECT_EQ(head.last_opacity(), s.opacity);
    const QColor got = head.image().pixelColor(0, 0);
    // Blending rounds, so one level of difference is accepted.
    EXPECT_NEAR(got.red(), qRed(s.pixel), 1) << s.opacity;
    EXPECT_NEAR(got.green(), qGreen(s.pixel), 1) << s.opacity;
    EXPECT_EQ(qAlpha(head.image().pixel(7, 7)), 0);
  }
  // Full opacity is not yet the end: one more tick has to close the fade.
  EXPECT_TRUE(head.IsFading());
  clock.Advance(100);
  EXPECT_FALSE(head.IsFading());
  EXPECT_EQ(head.image().pixel(0, 0), QColor(Qt::red).rgb());
}

TEST_F(UserImage, ANewFadeReplacesARunningOneAndAnEmptyPictureClears) {
  jwtalk::UserImageCtrl head;
  head.resize(8, 8);
  head.StartFade(Filled(Qt::red), 3, -100);
  // Stops between the first and second step, so the old fade still has ticks to come.
  clock.Advance(150);
  head.StartFade(Filled(Qt::green), 3, -100);
  // Long enough for both fades to finish; a leftover tick of the first would bring red back.
  clock.Advance(1000);
  EXPECT_EQ(head.image().pixel(0, 0), QColor(Qt::green).rgb());
  EXPECT_FALSE(head.IsFading());
  head.StartFade(QImage(), 0, -100);
  EXPECT_TRUE(head.image().isNull());
}

TEST_F(UserImage, BadgesChooseTheirPictureAndShowTheLevelUnsigned) {
  jwtalk::BigVipMark lapsed(-3);
  // The sign of the level picks the picture and the text drops it: -3 is gray with a "3", 6 is
  // light.
  EXPECT_EQ(lapsed.badge(), "vip_big_gray");
  EXPECT_EQ(lapsed.LevelText(), QStringLiteral("3"));
  lapsed.SetLevel(6);
  EXPECT_EQ(lapsed.badge(), "vip_big_light");
  EXPECT_EQ(lapsed.toolTip(), QString::fromUtf8("VIP会员"));
  jwtalk::SmallVipMark small;
  EXPECT_EQ(small.badge(), "vip_small_gray");
  small.SetGray(false);
  EXPECT_EQ(small.badge(), "vip_small_light");
  EXPECT_EQ(jwtalk::VipMarkSize(), QSize(18, 18));
}

// The level digit goes into the badge's pale field, right of the letters: two levels differ
// there and nowhere over "VIP".
TEST_F(UserImage, TheLevelDigitStaysClearOfTheLetters) {
  // Renders one badge and returns the shot with the rectangle its picture covers. The picture is
  // centred, so at 38 px wide it starts at (60 - 38) / 2 = 11.
  const auto render = [](int level) {
    jwtalk::BigVipMark badge(level);
    badge.resize(60, 22);
    QImage shot(badge.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without the fill two shots could differ where the
    // badge paints nothing.
    shot.fill(Qt::white);
    badge.render(&shot);
    const QPoint at((60 - badge.image().width()) / 2, (22 - badge.image().height()) / 2);
    return std::pair{shot, QRect(at, badge.image().size())};
  };
  const auto [five, badge] = render(5);
  const auto [eight, same] = render(8);
  // The split at 26 below holds for a picture 38 px wide, leaving 12 px for the digit.
  ASSERT_EQ(badge.width(), 38);
  const QRect letters(badge.left(), badge.top(), 26, badge.height());
  const QRect field(badge.left() + 26, badge.top(), badge.width() - 26, badge.height());
  EXPECT_EQ(five.copy(letters), eight.copy(letters));
  EXPECT_NE(five.copy(field), eight.copy(field));
}

TEST(UserImageScreens, HeadsAndBadges) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  testing_support::EnsureWidgetApp();
  QWidget window;
  auto* row = new QHBoxLayout(&window);
  QImage face(48, 48, QImage::Format_ARGB32);
  // The pixels start undefined, and the corners outside the circle have to be transparent.
  face.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the image is handed on.
    QPainter p(&face);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(90, 150, 220));
    p.setPen(Qt::NoPen);
    p.drawEllipse(2, 2, 44, 44);
    p.setBrush(Qt::white);
    p.drawEllipse(14, 10, 20, 20);
  }
  auto* head = new jwtalk::UserImageCtrl(&window);
  head->setFixedSize(56, 56);
  head->SetImage(face);
  auto* small = new jwtalk::SmallVipMark(&window);
  small->setFixedSize(jwtalk::VipMarkSize());
  small->SetGray(false);
  auto* big = new jwtalk::BigVipMark(5, &window);
  big->setFixedSize(60, 22);
  auto* lapsed = new jwtalk::BigVipMark(-3, &window);
  lapsed->setFixedSize(60, 22);
  row->addWidget(head);
  row->addWidget(small);
  row->addWidget(big);
  row->addWidget(lapsed);
  window.resize(260, 80);
  ASSERT_TRUE(testing_support::SaveWindowPng(window, "heads_and_badges"));
}

}  // namespace
