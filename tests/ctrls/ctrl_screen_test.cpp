// Prompts with the built-in skin, the colour slider with its strip and the check box states on a
// real X server with the CJK font, written as pictures for a person to look at.
#include "appdata/translation_catalogue.h"
#include "ctrls/button.h"
#include "ctrls/color_slider.h"
#include "ctrls/option.h"
#include "ctrls/prompt.h"
#include "skin/bind/skin_items.h"
#include "support/builtin_skin.h"
#include "support/qt_widget_app.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using testing_support::InScreenChild;
using testing_support::RunThisTestOnXvfb;

// Shows a Yes/No prompt with the "Don't ask me again" box, pictures it and answers No.
void PicturePrompt(const std::string& name) {
  // A local type that is both a widget and a PromptOwner, so one stack object can be passed as the
  // prompt's owner.
  struct Owner : QWidget, ctrls::PromptOwner {} owner;
  bool saved = false;
  // Queued before the prompt opens, because ShowPromptYesNoRemember below does not return until
  // the prompt is answered. The timer fires inside the prompt's own event loop, while the locals
  // captured by reference are still alive.
  QTimer::singleShot(0, [&] {
    QWidget* prompt = QApplication::activeModalWidget();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(skin::GetSkinItemKey(prompt), "window_prompt") << "the prompt's skin";
    saved = testing_support::SaveWindowPng(*prompt, name);
    // Clicking the second button closes the prompt and lets the blocked call return; its answer is
    // the 0 expected below.
    prompt->findChild<ctrls::Button*>(QStringLiteral("prompt_button2"))->click();
  });
  const QString text = QString::fromStdString(
      appdata::Translate("The status has not being published, are you sure to close the window?"));
  EXPECT_EQ(ctrls::ShowPromptYesNoRemember(&owner, "main.screen-test", text), 0);
  EXPECT_TRUE(saved);
}

TEST(CtrlScreens, PromptsInEnglishAndSimplifiedChinese) {
  // Outside the screen child the test only starts itself again on Xvfb and returns, so the steps
  // below run just in the child.
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  testing_support::UseBuiltInSkin();
  ctrls::SetPromptDefaults(1, 0, 1, 72, 20, -1);  // as start-up sets them
  PicturePrompt("prompt_en");
  appdata::SetCurrentLanguage(appdata::kLangZhCnUtf8);
  PicturePrompt("prompt_zh_cn");
  // The language outlives this test, so English is put back for whatever runs next in the process.
  appdata::SetCurrentLanguage(appdata::kLangEnUs);
}

// A hue, saturation and intensity track and a thumb, as a skin draws them.
QImage Track(int which) {
  QImage image(256, 8, QImage::Format_ARGB32_Premultiplied);
  // One column per step: x 0 gives 0, x 51 gives 0.2 and x 255 gives exactly 1, so the track
  // covers the full range of its component while the other two stay fixed.
  for (int x = 0; x < 256; ++x) {
    const double v = x / 255.0;
    const QColor c = which == 0   ? QColor::fromHsvF(v, 0.8, 0.9)
                     : which == 1 ? QColor::fromHsvF(0.58, v, 0.9)
                                  : QColor::fromHsvF(0.58, 0.8, v);
    for (int y = 0; y < 8; ++y) image.setPixel(x, y, c.rgba());
  }
  return image;
}

QImage Thumb() {
  QImage image(9, 16, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, and the rounded corners are never painted over, so they
  // must be cleared first.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setPen(QColor(60, 60, 60));
  p.setBrush(Qt::white);
  // The half-pixel offset centres the one-pixel outline on whole pixels: the stroke runs from 0 to
  // 9 across and 0 to 16 down, exactly the image.
  p.drawRoundedRect(QRectF(0.5, 0.5, 8, 15), 2, 2);
  return image;
}

TEST(CtrlScreens, ColourSliderWithItsPromptStripAndOptionStates) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  testing_support::EnsureWidgetApp();
  QWidget window;
  window.setWindowTitle(QStringLiteral("Colour"));
  window.resize(320, 260);
  auto* layout = new QVBoxLayout(&window);
  auto* slider = new ctrls::ColorSelectSlider(&window);
  slider->setMinimumHeight(66);
  slider->SetImages(Track(0), Track(1), Track(2), Thumb());
  slider->SetData(QColor(58, 110, 165));
  layout->addWidget(slider);
  auto* strip = new ctrls::PromptCtrl(&window);
  strip->background = ui::Look(QColor(255, 250, 220));
  strip->setMinimumHeight(27);
  // Translated text followed by Chinese, so one line shows both scripts.
  strip->SetText(QString::fromStdString(appdata::Translate("Cancel")) +
                     QStringLiteral(" — 应用这个颜色？"),
                 8, 3, 170, 24);
  layout->addWidget(strip);
  const char* labels[] = {"Off", "On", "Third state", "Disabled", "Switch off", "Switch on"};
  for (int i = 0; i < 6; ++i) {
    auto* option = new ctrls::Option(&window);
    option->setText(QString::fromLatin1(labels[i]) + QStringLiteral(" 选项"));
    option->ThreeState(i == 2);
    option->SwitchLook(i >= 4);
    // An empty QVariant selects the third state, which only option 2 allows. Options 1, 3 and 5
    // are on, so the disabled box is pictured ticked.
    option->SetData(i == 2 ? QVariant() : QVariant(i == 1 || i == 3 || i == 5 ? 1 : 0));
    option->setEnabled(i != 3);
    layout->addWidget(option);
  }
  ASSERT_TRUE(testing_support::SaveWindowPng(window, "slider_strip_options"));
}

}  // namespace
