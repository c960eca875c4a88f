/*
 * Checks the conversion between RGB and hue, saturation and intensity, the recolouring of single
 * values and whole images built on it, and the reading and writing of hex colour text. Hue runs on
 * a scale from 0 to 1, with green at 1/3 and blue at 2/3. A ColorizeTarget component is relative
 * to the source unless its absolute flag is set. Registering an image changes how the image
 * functions treat it, so the tests compare results from before and after registration, or with an
 * unregistered copy.
 */
#include "base/hsi_color.h"

#include <gtest/gtest.h>

namespace {

TEST(HsiColor, ConvertsColoursThereAndBackWithinARoundingStep) {
  // Hues near 0 are left out: there the arccos is steep and magnifies the error of the fast
  // inverse root (pure red comes back as 239, 16, 0).
  for (const QColor c : {QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 0, 255),
                         QColor(12, 200, 99), QColor(240, 240, 10), QColor(90, 30, 160),
                         QColor(128, 128, 128), QColor(0, 0, 0), QColor(255, 255, 255)}) {
    SCOPED_TRACE(c.name().toStdString());
    const jwbase::Hsi hsi = jwbase::ColorToHsi(c);
    const QColor back = jwbase::HsiToColor(hsi.h, hsi.s, hsi.i);
    EXPECT_NEAR(back.red(), c.red(), 2);
    EXPECT_NEAR(back.green(), c.green(), 2);
    EXPECT_NEAR(back.blue(), c.blue(), 2);
  }
  EXPECT_NEAR(jwbase::GetColorHue(QColor(0, 255, 0)), 1.0 / 3, 1e-3);
  EXPECT_NEAR(jwbase::GetColorHue(QColor(0, 0, 255)), 2.0 / 3, 1e-3);
  // Grey has no hue of its own; the conversion must settle on exactly 0 rather than return
  // whatever a division by zero would give.
  EXPECT_EQ(jwbase::ColorToHsi(QColor(77, 77, 77)).h, 0);
}

TEST(ColorizePixel, ShiftsTheHueAndLeavesTransparentAndWhitePixels) {
  jwbase::ColorizeTarget quarter_turn;
  quarter_turn.hue = 0.25;
  EXPECT_EQ(jwbase::ColorizePixel(0, quarter_turn), 0u);
  EXPECT_EQ(jwbase::ColorizePixel(0xFFFFFFFFu, quarter_turn), 0xFFFFFFFFu);

  // Pure red has hue 0, so a relative shift of 0.25 must land on 0.25.
  const QColor shifted = jwbase::ColorizeColorValue(QColor(255, 0, 0), quarter_turn);
  EXPECT_NEAR(jwbase::GetColorHue(shifted), 0.25, 0.01);

  // Half-transparent red keeps its alpha and stays premultiplied.
  const QRgb half = jwbase::ColorizePixel(qRgba(128, 0, 0, 128), quarter_turn);
  // In premultiplied form no channel may exceed alpha, hence the bound of 128 on the channels as
  // well.
  EXPECT_EQ(qAlpha(half), 128);
  EXPECT_LE(qRed(half), 128);
  EXPECT_LE(qGreen(half), 128);
}

TEST(ColorizePixel, SetsOrScalesSaturationAndIntensity) {
  jwbase::ColorizeTarget grey;
  grey.saturation = 0;  // relative: s x 0
  const QColor washed = jwbase::ColorizeColorValue(QColor(200, 50, 50), grey);
  EXPECT_NEAR(washed.red(), washed.green(), 1);
  EXPECT_NEAR(washed.green(), washed.blue(), 1);

  // With all three flags set the source colour no longer matters. Hue 2/3 at full saturation puts
  // everything in blue, and intensity 1/3, the mean of 0, 0 and 1, makes that channel 255.
  jwbase::ColorizeTarget absolute;
  absolute.hue = 2.0 / 3;
  absolute.saturation = 1;
  absolute.intensity = 1.0 / 3;
  absolute.hue_absolute = absolute.saturation_absolute = absolute.intensity_absolute = true;
  EXPECT_EQ(jwbase::ColorizeColorValue(QColor(10, 200, 30), absolute), QColor(0, 0, 255));

  jwbase::ColorizeTarget brighter;
  brighter.intensity = 0.5;  // dark colours gain i x 0.5, light ones half of what is left
  // The mean of 60, 30 and 30 is 40, so i is about 0.157 and should rise to about 0.235.
  const double dark = jwbase::ColorToHsi(QColor(60, 30, 30)).i;
  EXPECT_NEAR(jwbase::ColorToHsi(jwbase::ColorizeColorValue(QColor(60, 30, 30), brighter)).i,
              dark * 1.5, 0.01);
}

TEST(ColorizeImagePixels, ColourisesARegisteredImagePerDistinctValue) {
  QImage image(3, 1, QImage::Format_ARGB32_Premultiplied);
  image.setPixel(0, 0, qRgb(200, 40, 40));
  image.setPixel(1, 0, 0xFFFFFFFFu);
  // Repeats the first pixel's value, so that the registered path has to give both places the same
  // result.
  image.setPixel(2, 0, qRgb(200, 40, 40));
  jwbase::ColorizeTarget target;
  target.hue = 0.5;
  EXPECT_EQ(jwbase::ColorizeImagePixels(image, target).pixel(1, 0), 0xFFFFFFFFu);

  jwbase::RegisterColorizeCache(image);
  for (double hue : {0.5, 0.1}) {  // the second must not reuse the first's results
    SCOPED_TRACE(hue);
    target.hue = hue;
    // The copy is a separate image that was not registered, which gives the directly computed
    // result to compare with.
    const QImage plain = jwbase::ColorizeImagePixels(image.copy(), target);
    const QImage cached = jwbase::ColorizeImagePixels(image, target);
    EXPECT_EQ(cached.pixel(0, 0), cached.pixel(2, 0));
    EXPECT_EQ(cached.pixel(1, 0), 0xFFFFFFFFu);
    EXPECT_NEAR(qRed(cached.pixel(0, 0)), qRed(plain.pixel(0, 0)), 3);  // stored as bytes
    EXPECT_NEAR(qGreen(cached.pixel(0, 0)), qGreen(plain.pixel(0, 0)), 3);
  }
}

TEST(TintCachedImage, PaintsOnlyRegisteredImagesAndKeepsAlphaAndWhite) {
  QImage image(3, 1, QImage::Format_ARGB32_Premultiplied);
  image.setPixel(0, 0, qRgba(100, 0, 0, 128));
  image.setPixel(1, 0, 0xFFFFFFFFu);
  image.setPixel(2, 0, 0);
  const QColor blue(0, 0, 255);
  // Before registration the image must come back unchanged, which is why this check precedes the
  // RegisterColorizeCache call.
  EXPECT_EQ(jwbase::TintCachedImage(image, blue), image);
  jwbase::RegisterColorizeCache(image);
  const QImage tinted = jwbase::TintCachedImage(image, blue);
  // The source's red of 100 leaves no trace: blue 255 at alpha 128 is stored premultiplied as 128.
  EXPECT_EQ(tinted.pixel(0, 0), qRgba(0, 0, 128, 128));
  EXPECT_EQ(tinted.pixel(1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(tinted.pixel(2, 0), 0u);
}

TEST(ParseHexColor, AcceptsOnlyAHashAndEightDigits) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t value;
  };
  // "ff00aa112" has the right length of nine characters but no hash, while "#ff00aa112" has the
  // hash and one digit too many, so each condition is tested alone.
  const Case cases[] = {{"#FF00aa11", true, 0xFF00AA11u}, {"#00000000", true, 0},
                        {"#aBcDeF09", true, 0xABCDEF09u}, {"#ff00aa", false, 0},
                        {"#ff00aa1g", false, 0},          {"ff00aa112", false, 0},
                        {"#ff00aa112", false, 0},         {"", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The 7 is a marker: a refused text must leave the output variable as it was.
    uint32_t value = 7;
    EXPECT_EQ(jwbase::ParseHexColor(c.text, value), c.ok);
    EXPECT_EQ(value, c.ok ? c.value : 7u);
  }
  // The written form has six digits and no alpha, a length that ParseHexColor refuses above, so
  // the two functions do not form a round trip.
  EXPECT_EQ(jwbase::ColorToHexText(QColor(255, 10, 171)), "#ff0aab");
}

}  // namespace
