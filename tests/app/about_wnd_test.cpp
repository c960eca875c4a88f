// The about window, headless and drawn on an X server of its own for a person to look at.
#include "app/about_wnd.h"

#include "appdata/translation_catalogue.h"
#include "skin/bind/skin_items.h"
#include "skin/skin_loading.h"
#include "support/qt_widget_app.h"
#include "support/screenshot.h"

#include <QPainter>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

// A frame in the client's blue with a 30-pixel caption, and the standard button.
constexpr char kSkin[] = R"(
about_window
{
    has_nc false
    bg "@about_bg.png[4,26,4,4]"
    title_height 24
    borders "[4,4,4,4]"
    closebox { posx right[4,20]
        posy top[2,20]
        SetLabel "x" }
    minbox { posx right[-100,20]
        posy top[-100,20] }
    maxbox { posx right[-100,20]
        posy top[-100,20] }
    restorebox { posx right[-100,20]
        posy top[-100,20] }
}
Button
{
    look0 "#f4f7fb"
    look1 "#ffffff"
    look2 "#d5e1ef"
    look3 "#e0e0e0"
    textcolor0 "#1f3a5a"
    textcolor1 "#1f3a5a"
    textcolor2 "#1f3a5a"
    textcolor3 "#808080"
}
)";

// A 70 x 35 logo: a blue disc on white with an orange bar.
QImage Logo() {
  QImage image(70, 35, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(0x09, 0x68, 0xcd));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QRect(4, 2, 31, 31));
  painter.setBrush(QColor(0xf2, 0x8c, 0x28));
  painter.drawRect(QRect(40, 12, 26, 10));
  return image;
}

// The frame: a blue caption band over a white body with a blue edge.
QImage FrameBackground() {
  QImage image(264, 152, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(0x09, 0x68, 0xcd));
  QPainter painter(&image);
  painter.fillRect(QRect(3, 26, 258, 123), Qt::white);
  return image;
}

void LoadSkin(bool with_logo) {
  testing_support::EnsureWidgetApp();
  skin::InstallSkinBindings();
  std::string text = kSkin;
  std::vector<skin::NamedImage> images{{"about_bg", {FrameBackground()}}};
  if (with_logo) {
    text += "logo \"@logo.png\"\n";
    images.push_back({"logo", {Logo()}});
  }
  ASSERT_TRUE(skin::LoadSkinFromText(text, images));
}

// First: a skin that had a logo before keeps it in the loader's cache.
TEST(AboutWnd, OpensWithoutALogo) {
  LoadSkin(false);
  AboutWnd window;
  window.setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_TRUE(window.picture().pixmap().isNull());
  window.show();
  EXPECT_TRUE(window.isVisible());
}

TEST(AboutWnd, ShowsSixSeventhsOfTheLogoAndOkClosesIt) {
  LoadSkin(true);
  QPointer<AboutWnd> window = new AboutWnd;
  EXPECT_EQ(window->size(), QSize(264, 152));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("关于"));
  EXPECT_EQ(window->version().text(), QStringLiteral("1.127"));
  EXPECT_EQ(window->picture().pixmap().size(), QSize(60, 30));
  EXPECT_EQ(window->ok().geometry(), QRect(196, 129, 56, 20));
  window->show();
  QTest::mouseClick(&window->ok(), Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

TEST(AboutWndScreens, EnglishAndSimplifiedChinese) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({}));
    return;
  }
  LoadSkin(true);
  for (const char* language : {"EN-US", "ZH-CN"}) {
    appdata::SetCurrentLanguage(*appdata::LanguageCode(language));
    AboutWnd window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.move(40, 40);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("关于"));
    ASSERT_TRUE(testing_support::SaveWindowPng(window, std::string("about_") + language));
  }
  appdata::SetCurrentLanguage(*appdata::LanguageCode("EN-US"));
}

}  // namespace
}  // namespace jwtalk
