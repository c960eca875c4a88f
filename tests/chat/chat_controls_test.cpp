// The chat window's small controls and image helpers: the disable panel's pixels, the status
// bar's timed texts, recolouring, the font-face order and the tab-drag snapshot window.

#include "chat/chat_font_faces.h"
#include "chat/chat_images.h"
#include "chat/disable_panel.h"
#include "chat/dnd_snapshot_wnd.h"
#include "chat/static_bar.h"
#include "support/qt_widget_app.h"
#include "ui/ui_clock.h"

#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jwtalk {
namespace {

class ChatControlsTest : public ::testing::Test {
 protected:
  // Widgets need a QApplication, so it is ensured once, before the first test of the suite builds
  // one.
  static void SetUpTestSuite() { testing_support::EnsureWidgetApp(); }
};

TEST_F(ChatControlsTest, DisablePanelVeilsItsParentAndCentresTheMessageWithAHalo) {
  QWidget parent;
  parent.resize(300, 200);
  DisablePanel panel(&parent);
  EXPECT_EQ(panel.geometry(), QRect(0, 0, 300, 200));
  panel.SetMessage("Chat unavailable");
  // Repeats the panel's font at its pixel height, so that the metrics here match the text the
  // panel measures.
  QFont font = panel.font();
  font.setPixelSize(DisablePanel::kFontHeight);
  const QFontMetrics metrics(font);
  const QPoint at = panel.MessageOrigin();
  EXPECT_EQ(at, QPoint((300 - metrics.horizontalAdvance("Chat unavailable")) / 2,
                       (200 - metrics.height()) / 2));

  QImage shot(300, 200, QImage::Format_ARGB32_Premultiplied);
  shot.fill(Qt::white);
  // DrawChildren without DrawWindowBackground leaves the white fill in place beneath the veil.
  panel.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
  // White under RGBA(120, 120, 120, 128): about half way to grey.
  const QColor veil = shot.pixelColor(2, 2);
  // (120 * 128 + 255 * 127) / 255 is about 187; the tolerance allows for rounding.
  EXPECT_NEAR(veil.red(), 187, 2);
  EXPECT_EQ(veil.red(), veil.green());
  EXPECT_EQ(veil.red(), veil.blue());
  // The message is drawn in its grey and the halo in a darker one; nothing else is darker
  // than the veil.
  int ink = 0;
  int halo = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      const int r = shot.pixelColor(x, y).red();
      if (r == 128) {
        ++ink;
      } else if (r == 120) {
        ++halo;
      }
      // 180 lies safely under the veil's 187, so this picks out message and halo pixels. They must
      // stay within the text's line, with one pixel to spare above and below for the halo.
      if (r < 180) {
        EXPECT_GE(y, at.y() - 1);
        EXPECT_LE(y, at.y() + metrics.height() + 1);
      }
    }
  }
  EXPECT_GT(ink, 0);
  EXPECT_GT(halo, 0);
  parent.show();  // a hidden parent sends its resize only when shown
  parent.resize(320, 120);
  EXPECT_EQ(panel.geometry(), QRect(0, 0, 320, 120)) << "it follows its parent";
}

TEST_F(ChatControlsTest, StaticBarFallsBackToItsStandingTextAfterTheLastMessagesTime) {
  ui::ManualClock clock;
  StaticBar bar;
  bar.SetStandingText("ready");
  EXPECT_EQ(bar.text(), "ready");
  bar.ShowFor("first", 2000);
  clock.Advance(1000);
  bar.ShowFor("second", 2000);
  // "second" starts at 1000 ms and runs until 3000. The steps land on 1999, 2999, 3000 and 8000
  // ms, so they pass 2000, where "first" would have ended, and that must not clear the newer text.
  const struct {
    uint32_t advance;
    const char* text;
  } steps[] = {{999, "second"}, {1000, "second"}, {1, "ready"}, {5000, "ready"}};
  // Starts at 1000 for the advance already made; it serves the failure message.
  uint32_t at = 1000;
  for (const auto& step : steps) {
    clock.Advance(step.advance);
    at += step.advance;
    EXPECT_EQ(bar.text().toStdString(), step.text) << at << " ms";
  }
}

TEST_F(ChatControlsTest, RecolorImageTouchesOnlyTheChosenPixelsAndKeepsAlpha) {
  // One pixel for each case: opaque black, fully transparent, half transparent black, and an
  // opaque colour.
  QImage image(4, 1, QImage::Format_ARGB32);
  image.setPixel(0, 0, qRgba(0, 0, 0, 255));
  image.setPixel(1, 0, qRgba(0, 0, 0, 0));
  image.setPixel(2, 0, qRgba(0, 0, 0, 128));
  image.setPixel(3, 0, qRgba(10, 20, 30, 255));
  const QColor red(255, 0, 0);
  // ARGB32 is not premultiplied, so a half transparent red pixel reads as 255 and not as about
  // 128. The colour of a fully transparent pixel means nothing and counts as 0.
  const auto alpha_and_red = [](const QImage& out, int x) {
    const QRgb p = out.convertToFormat(QImage::Format_ARGB32).pixel(x, 0);
    return std::pair(qAlpha(p), qAlpha(p) == 0 ? 0 : qRed(p));
  };
  // The two cases differ in the last two pixels: a null colour leaves the half transparent one
  // black and recolours the opaque one, while black does the reverse.
  const struct {
    QColor from;
    std::vector<std::pair<int, int>> pixels;  // alpha, red
  } cases[] = {
      // Null: every fully opaque pixel.
      {QColor(), {{255, 255}, {0, 0}, {128, 0}, {255, 255}}},
      // Black: every black pixel that is not transparent.
      {QColor(0, 0, 0), {{255, 255}, {0, 0}, {128, 255}, {255, 10}}},
  };
  for (const auto& c : cases) {
    const QImage out = RecolorImage(image, c.from, red);
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(alpha_and_red(out, x), c.pixels[static_cast<size_t>(x)])
          << c.from.isValid() << " pixel " << x;
    }
  }
  // A null image comes back null.
  EXPECT_TRUE(RecolorImage(QImage(), QColor(), red).isNull());
}

TEST_F(ChatControlsTest, FontFacesListThePreferredOnesThatExistFirst) {
  ChatFontFaceMap map;
  // The preferred faces come out in an order of their own, and the others follow in the order
  // given here. "Arial" stands at 1 and again at 5, but gets one entry.
  FillChatFontFaces(map, {"Zed Sans", "Arial", "DejaVu Sans", "Tahoma", "宋体", "Arial"});
  std::vector<std::string> names;
  for (const auto& [name, index] : map.entries()) {
    names.push_back(name);
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"宋体", "Tahoma", "Arial", "Zed Sans", "DejaVu Sans"}));
  EXPECT_EQ(map.PositionOf("Papyrus"), -1);
  EXPECT_EQ(map.entries()[2].second, 5) << "a name entered again takes the new index";
  // Both calls must return the same map, not a copy.
  EXPECT_EQ(&ChatFontFaces(), &ChatFontFaces());
  EXPECT_FALSE(ChatFontFaces().empty());
}

TEST_F(ChatControlsTest, SnapshotWindowIsATopMostToolWindowThatStretchesItsPicture) {
  DndSnapshotWnd w;
  EXPECT_EQ(w.size(), QSize(358, 330));
  EXPECT_TRUE(w.windowFlags().testFlag(Qt::Tool));
  EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // One picture is smaller than the window and one larger, with different proportions. Both must
  // end at the same size, so the proportions are not kept.
  for (const QSize source : {QSize(100, 40), QSize(800, 1200)}) {
    QImage picture(source, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::blue);
    w.SetSnapshot(picture);
    EXPECT_EQ(w.snapshot().size(), QSize(358, 329));
  }
  w.show();
  EXPECT_DOUBLE_EQ(w.windowOpacity(), 204 / 255.0);
  // The picture starts one pixel down, which is why it is 329 high in a window of 330.
  EXPECT_EQ(w.picture().geometry(), QRect(0, 1, 358, 329));
}

}  // namespace
}  // namespace jwtalk
