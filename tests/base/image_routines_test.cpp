/*
 * Checks the image helpers on small pictures whose right answers can be worked out by hand. Filled
 * makes a flat picture and WideBands paints coloured bands on one, so a wrong crop shows up as a
 * wrong colour. The tests read single pixels of the result and compare them with exact values, or
 * with a bound where blurring, sharpening or approximation rounds.
 */
#include "base/image_routines.h"

#include <QPainter>
#include <QTransform>

#include <gtest/gtest.h>

namespace {

constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;

// The fill is needed because a QImage made from a size starts with uninitialised pixels.
QImage Filled(int w, int h, QRgb pixel) {
  QImage image(w, h, kFormat);
  image.fill(pixel);
  return image;
}

// A 100 x 50 picture: red, grey and blue thirds of 25, 50 and 25 columns.
QImage WideBands() {
  QImage image = Filled(100, 50, qRgb(128, 128, 128));
  QPainter painter(&image);
  painter.fillRect(0, 0, 25, 50, QColor(255, 0, 0));
  painter.fillRect(75, 0, 25, 50, QColor(0, 0, 255));
  return image;
}

// The middle 50 x 50 square of WideBands is columns 25 to 74, exactly the grey band, so red or
// blue in a corner means the crop is off.
TEST(MakeSquareImage, KeepsTheMiddleOfAWidePictureLargerThanTheThumbnail) {
  for (int size : {40, 20}) {
    SCOPED_TRACE(size);
    const QImage square = jwbase::MakeSquareImage(WideBands(), size);
    ASSERT_EQ(square.size(), QSize(size, size));
    for (QPoint p : {QPoint(0, 0), QPoint(size - 1, size - 1), QPoint(size / 2, size / 2)}) {
      EXPECT_EQ(square.pixel(p), qRgb(128, 128, 128));  // flat areas stay flat when sharpened
    }
  }
}

// A head picture always keeps the middle square, whatever the sizes, and never adds bands.
TEST(MakeSquareAvatar, KeepsTheMiddleSquareOfWideAndTallPictures) {
  QTransform turn;
  turn.rotate(90);
  const QImage tall = WideBands().transformed(turn);
  for (const QImage& picture : {WideBands(), tall}) {
    // The middle square is 50 pixels wide, so 40 shrinks it and 100 enlarges it.
    for (int side : {40, 100}) {
      SCOPED_TRACE(side);
      const QImage head = jwbase::MakeSquareAvatar(picture, side);
      ASSERT_EQ(head.size(), QSize(side, side));
      for (QPoint p : {QPoint(0, 0), QPoint(side - 1, side - 1), QPoint(side / 2, side / 2)}) {
        EXPECT_EQ(head.pixel(p), qRgb(128, 128, 128));
      }
    }
  }
  EXPECT_TRUE(jwbase::MakeSquareAvatar(QImage(), 40).isNull());
}

// At size 100 the picture keeps its 100 x 50 pixels, and (100 - 50) / 2 = 25 white rows go above
// and below it, which puts it in rows 25 to 74.
TEST(MakeSquareImage, PutsWhiteBandsAroundAPictureNotLargerThanTheThumbnail) {
  const QImage whole = jwbase::MakeSquareImage(WideBands(), 100);
  ASSERT_EQ(whole.size(), QSize(100, 100));
  EXPECT_EQ(whole.pixel(50, 24), qRgb(255, 255, 255));
  EXPECT_EQ(whole.pixel(50, 25), qRgb(128, 128, 128));  // not sharpened: no overshoot
  EXPECT_EQ(whole.pixel(10, 50), qRgb(255, 0, 0));
  EXPECT_EQ(whole.pixel(90, 74), qRgb(0, 0, 255));
  EXPECT_EQ(whole.pixel(50, 75), qRgb(255, 255, 255));

  // Here the picture shrinks to 60 x 30 and fills rows 15 to 44.
  const QImage sharpened = jwbase::MakeSquareImage(WideBands(), 60);
  EXPECT_EQ(sharpened.pixel(30, 2), qRgb(255, 255, 255));
  EXPECT_EQ(sharpened.pixel(30, 30), qRgb(128, 128, 128));
  int darkest = 255;
  // Sharpening pushes grey that touches white below its own 128. The scan spans both edges, so it
  // does not depend on the exact row.
  for (int y = 10; y < 50; ++y) {
    darkest = std::min(darkest, qGray(sharpened.pixel(30, y)));
  }
  EXPECT_LT(darkest, 120) << "the edge under the white band is sharpened";
}

// Though smaller than the thumbnail, a tall picture gets no bands. Its middle 20 x 20 square is
// rows 10 to 29, just the green, enlarged to 80.
TEST(MakeSquareImage, CutsTopAndBottomOfATallPicture) {
  QImage tall = Filled(20, 40, qRgb(0, 0, 0));
  // The temporary painter ends with this statement, so the painting is finished before the picture
  // is read.
  QPainter(&tall).fillRect(0, 10, 20, 20, QColor(0, 200, 0));
  const QImage square = jwbase::MakeSquareImage(tall, 80);
  ASSERT_EQ(square.size(), QSize(80, 80));
  EXPECT_EQ(square.pixel(0, 0), qRgb(0, 200, 0));
  EXPECT_EQ(square.pixel(79, 79), qRgb(0, 200, 0));
}

// The centre is 60 above its neighbours. A positive amount is a percentage: 100 + 60 * 200 / 100 =
// 220. A negative one divides: 100 - 60 * 100 / 200 = 70, so -200 softens less than -100.
TEST(SharpenImage, SharpensWithPositiveAndSoftensWithNegativeAmounts) {
  QImage dot = Filled(3, 3, qRgb(40, 40, 40));
  dot.setPixel(1, 1, qRgb(100, 100, 100));
  struct Case {
    int amount;
    int centre;
  };
  for (const Case c : {Case{100, 160}, Case{200, 220}, Case{-100, 40}, Case{-200, 70}}) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(qRed(jwbase::SharpenImage(dot, c.amount).pixel(1, 1)), c.centre);
  }
}

TEST(RoundCorners, FadesEachCornerByTheMaskThatFitsThePicture) {
  const QImage r30 = jwbase::CornerMask(30);
  const QImage small = jwbase::RoundCorners(Filled(30, 30, 0xFFFFFFFF));
  // Indexed [y][x]. The values are not symmetric (27 against 39), so swapped axes would fail. On
  // white, each premultiplied channel equals the mask value.
  const int top_left[4][4] = {
      {0, 27, 168, 228}, {39, 237, 255, 255}, {171, 255, 255, 255}, {240, 255, 255, 255}};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const int v = top_left[y][x];
      EXPECT_EQ(small.pixel(x, y), qRgba(v, v, v, v)) << x << "," << y;
      EXPECT_EQ(small.pixel(29 - x, 29 - y), qRgba(v, v, v, v)) << "mirrored " << x << "," << y;
      EXPECT_EQ(qRed(r30.pixel(29 - x, y)), v);
    }
  }
  EXPECT_EQ(small.pixel(15, 0), 0xFFFFFFFFu);

  // A side of 31 no longer fits the 30 mask, and the other mask gives 120 at (1, 1) instead of
  // 237. Red becomes 200 * 120 / 255 = 94.
  const QImage large = jwbase::RoundCorners(Filled(31, 100, qRgb(200, 100, 0)));
  EXPECT_EQ(large.pixel(1, 1), qRgba(200 * 120 / 255, 100 * 120 / 255, 0, 120));  // "r50"
  EXPECT_EQ(large.pixel(30, 99), 0u);

  const QImage tiny = jwbase::RoundCorners(Filled(6, 6, 0xFFFFFFFF));
  EXPECT_EQ(qAlpha(tiny.pixel(2, 0)), 168);
  EXPECT_EQ(qAlpha(tiny.pixel(3, 0)), 168) << "the right quarter mirrors the mask's right side";
  EXPECT_EQ(qAlpha(tiny.pixel(0, 2)), 171);
  EXPECT_EQ(qAlpha(tiny.pixel(2, 2)), 255);
}

TEST(AlphaToGrayImage, TurnsAlphaIntoOpaqueGrey) {
  QImage image = Filled(2, 1, 0);
  image.setPixel(1, 0, qRgba(10, 20, 30, 77));
  const QImage grey = jwbase::AlphaToGrayImage(image);
  EXPECT_EQ(grey.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(grey.pixel(1, 0), qRgb(77, 77, 77));
}

TEST(ApplyAlphaMask, TakesTheMasksSizeAndAlphaOrLeavesASmallerImage) {
  QImage mask = Filled(2, 2, qRgba(0, 0, 0, 255));
  mask.setPixel(1, 1, qRgba(0, 0, 0, 9));
  const QImage masked = jwbase::ApplyAlphaMask(Filled(3, 3, qRgb(50, 60, 70)), mask);
  ASSERT_EQ(masked.size(), QSize(2, 2));
  EXPECT_EQ(masked.pixel(0, 0), qRgb(50, 60, 70));
  // The colours stay unscaled although the alpha drops to 9.
  EXPECT_EQ(masked.pixel(1, 1), qRgba(50, 60, 70, 9));
  // One side shorter than the mask is enough to leave the image alone.
  EXPECT_EQ(jwbase::ApplyAlphaMask(Filled(1, 3, 0), mask).size(), QSize(1, 3));
}

TEST(ImageAlphaRects, MergesRunsWithTheSameEndsDownwards) {
  EXPECT_EQ(jwbase::ImageAlphaRects(Filled(10, 4, qRgb(1, 2, 3)), 1, 255),
            (std::vector<QRect>{QRect(0, 0, 10, 4)}));

  // Rows: "##..##", "##..##", "######", "..##..": the two posts, the bar, the stem.
  QImage shape = Filled(6, 4, 0);
  const char* rows[] = {"##..##", "##..##", "######", "..##.."};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      if (rows[y][x] == '#') {
        shape.setPixel(x, y, qRgba(0, 0, 0, 128));
      }
    }
  }
  // Alpha 128 lies within 1 to 255 but not within 200 to 255. The posts stop at row 2 because the
  // bar's run has other ends.
  EXPECT_EQ(jwbase::ImageAlphaRects(shape, 1, 255),
            (std::vector<QRect>{QRect(0, 0, 2, 2), QRect(4, 0, 2, 2), QRect(0, 2, 6, 1),
                                QRect(2, 3, 2, 1)}));
  EXPECT_TRUE(jwbase::ImageAlphaRects(shape, 200, 255).empty());
}

TEST(MakeGlowImage, SoftensTheCoverageOfTheDrawingIntoAnAlphaGlow) {
  const QColor gold(230, 180, 20);
  // The drawing is black, so gold can only come from the colour argument.
  const QImage glow = jwbase::MakeGlowImage(
      [](QPainter& painter) { painter.fillRect(4, 4, 3, 3, Qt::black); }, 11, 11, gold, 2);
  ASSERT_EQ(glow.size(), QSize(11, 11));
  const QColor centre = QColor::fromRgba(qUnpremultiply(glow.pixel(5, 5)));
  EXPECT_GT(centre.alpha(), 0);
  EXPECT_NEAR(centre.red(), gold.red(), 8);
  EXPECT_NEAR(centre.green(), gold.green(), 8);
  EXPECT_GT(qAlpha(glow.pixel(5, 5)), qAlpha(glow.pixel(3, 5)));  // fades outwards
  EXPECT_GT(qAlpha(glow.pixel(3, 5)), 0);
  EXPECT_EQ(qAlpha(glow.pixel(0, 0)), 0);
}

TEST(InvSqrt, ApproximatesTheInverseRoot) {
  for (float x : {0.25f, 1.0f, 2.0f, 100.0f, 12345.0f}) {
    // The product turns the error into a relative one, at most 0.2 percent for small and large
    // inputs alike.
    EXPECT_NEAR(jwbase::InvSqrt(x) * std::sqrt(x), 1.0f, 0.002f) << x;
  }
}

TEST(NextSequenceNumber, CountsUpByOne) {
  // Only a lower bound holds for the first number, as the count may have moved before.
  const int first = jwbase::NextSequenceNumber();
  EXPECT_GE(first, 1);
  EXPECT_EQ(jwbase::NextSequenceNumber(), first + 1);
}

}  // namespace
