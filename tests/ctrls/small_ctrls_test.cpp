// The small controls: hot-key entry, check box, labels and links, configuration-bound
// controls, the tray icon's limits, picture saving and the colour routines.
#include "base/hsi_color.h"
#include "config/config_impl.h"
#include "ctrls/colorize.h"
#include "ctrls/config_ctrls.h"
#include "ctrls/key_ctrl.h"
#include "ctrls/option.h"
#include "ctrls/picture_save.h"
#include "ctrls/static_text.h"
#include "ctrls/text_labels.h"
#include "ctrls/tray_icon.h"
#include "skin/colorize_hook.h"
#include "support/qt_widget_app.h"
#include "support/temp_dir.h"
#include "ui/key_codes.h"

#include <QApplication>
#include <QImageReader>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Exercises the small controls one by one, mostly without showing a window: keys and clicks go
// straight to a control, and its value, text or drawing is read back. SmallCtrls only provides the
// application that widgets need; ConfigBound adds a private configuration store and counts its
// change signals. Some tests also write to state that outlives them, such as the application and
// user configuration, the save question and the current colorization, and clear it at the end so
// that later tests don't see it.
class SmallCtrls : public testing::Test {
 protected:
  void SetUp() override { testing_support::EnsureWidgetApp(); }
};

TEST_F(SmallCtrls, KeyCtrlTakesTheCombinationAndIgnoresReleases) {
  ctrls::KeyCtrl keys;
  int actions = 0;
  // Three presses and two releases must give one action: Ctrl and Alt going down alone don't count
  // as a combination.
  keys.WhenAction = [&] { ++actions; };
  QTest::keyPress(&keys, Qt::Key_Control, Qt::ControlModifier);
  QTest::keyPress(&keys, Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
  QTest::keyPress(&keys, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(keys.key(), 720961u);
  EXPECT_EQ(ui::GetKeyDesc(keys.key()), QStringLiteral("Ctrl+Alt+A"));
  QTest::keyRelease(&keys, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
  QTest::keyRelease(&keys, Qt::Key_Control, Qt::AltModifier);
  EXPECT_EQ(keys.key(), 720961u);
  EXPECT_EQ(actions, 1);

  // The rows share one control and build on each other, so their order matters. Escape and Enter
  // are passed on and change nothing, 'q' is taken but not stored, F1 replaces the combination,
  // and Backspace and Delete clear it to 0.
  struct Case {
    uint32_t key;
    bool handled;
    uint32_t stored;
  };
  for (const Case& c : std::vector<Case>{{ui::K_ESCAPE, false, 720961u},
                                         {ui::K_ENTER, false, 720961u},
                                         {'q', true, 720961u},
                                         {ui::K_F1, true, ui::K_F1},
                                         {ui::K_BACKSPACE, true, 0},
                                         {ui::K_A + 2, true, ui::K_A + 2},
                                         {ui::K_DELETE, true, 0}}) {
    EXPECT_EQ(keys.Key(c.key), c.handled) << c.key;
    EXPECT_EQ(keys.key(), c.stored) << c.key;
  }
}

TEST_F(SmallCtrls, OptionChoosesItsImageGroupByValueAndLook) {
  ctrls::Option option;
  // A null value gives group 2 if the option is three-state or may be null, and otherwise 0 like
  // an unselected one. With the switch look the groups are 3 and 4, and there null counts as 4,
  // the same as selected.
  struct Case {
    QVariant value;
    bool three_state, not_null, switch_look;
    int group;
  };
  const std::vector<Case> cases = {
      {0, false, true, false, 0},          {1, false, true, false, 1},
      {QVariant(), true, true, false, 2},  {QVariant(), false, false, false, 2},
      {QVariant(), false, true, false, 0},  // two-state, not null: unselected
      {0, false, true, true, 3},           {1, false, true, true, 4},
      {QVariant(), false, true, true, 4},
  };
  for (const Case& c : cases) {
    // One option serves all rows, so each row sets all three flags; otherwise those of the row
    // before would carry over.
    option.ThreeState(c.three_state);
    option.NotNull(c.not_null);
    option.SwitchLook(c.switch_look);
    option.SetData(c.value);
    EXPECT_EQ(option.ImageGroup(), c.group) << c.value.toString().toStdString() << c.switch_look;
  }
  option.SwitchLook(false);
  option.setText(QStringLiteral("Remember me"));
  const QSize size = option.sizeHint();
  // The hint adds 17 pixels to the text: a text 100 pixels wide gives 117.
  EXPECT_EQ(size.width(),
            option.fontMetrics().horizontalAdvance(QStringLiteral("Remember me")) + 13 + 4);
  // Clicking a three-state option goes from 1 to null and then to 0.
  option.ThreeState(true);
  option.SetData(1);
  option.click();
  EXPECT_TRUE(option.GetData().isNull());
  option.click();
  EXPECT_EQ(option.GetData(), QVariant(0));
}

TEST_F(SmallCtrls, LabelsKeepMarkupAsTextAndFollowTheirStyle) {
  ctrls::StaticText text(QStringLiteral("<b>Bob</b>"));
  text.resize(120, 20);
  // With plain text the tags are shown as typed instead of making the name bold.
  EXPECT_EQ(text.textFormat(), Qt::PlainText);
  skin::TextStyle style{QColor(200, 0, 0), QColor(0, 0, 200)};
  text.SetStyle(&style);
  (void)text.grab();
  // The first colour of the style serves an enabled label and the second a disabled one. The label
  // is painted by grab() before each check, so the palette is read as a paint leaves it.
  EXPECT_EQ(text.palette().color(QPalette::WindowText), QColor(200, 0, 0));
  text.setEnabled(false);
  (void)text.grab();
  EXPECT_EQ(text.palette().color(QPalette::WindowText), QColor(0, 0, 200));
}

TEST_F(SmallCtrls, LinksClickOnceFromKeysAndMouseAndFitTheirWidth) {
  ctrls::LinkText link;
  link.setText(QStringLiteral("Open"));
  link.setFocusPolicy(Qt::StrongFocus);
  link.resize(80, 20);
  int clicks = 0;
  link.WhenClick = [&] { ++clicks; };
  QTest::keyClick(&link, Qt::Key_Space);
  EXPECT_EQ(clicks, 1);
  QTest::keyClick(&link, Qt::Key_Return);
  EXPECT_EQ(clicks, 2);
  QTest::mousePress(&link, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(&link, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(clicks, 3);
  QTest::mousePress(&link, Qt::LeftButton, {}, QPoint(5, 5));
  // x = 200 lies outside the link, which is 80 wide: a press inside counts as a click only if the
  // release is inside too.
  QTest::mouseRelease(&link, Qt::LeftButton, {}, QPoint(200, 5));  // released outside
  EXPECT_EQ(clicks, 3);

  ctrls::AutoWidthCtrl<ctrls::LinkText> fit;
  // Upper bound for FitWidth: 60 wide letters stop at 200, while an empty text still gets 20
  // pixels.
  fit.max_width = 200;
  fit.setText(QString());
  EXPECT_EQ(fit.FitWidth(), 20);
  fit.setText(QString(60, QLatin1Char('W')));
  EXPECT_EQ(fit.FitWidth(), 200);
  fit.max_width = 0;
  EXPECT_EQ(fit.FitWidth(), 200);  // 0 keeps the width
}

TEST_F(SmallCtrls, ShadowLinkTextDrawsAWhiteGlowBehindItsText) {
  QWidget back;
  back.setStyleSheet(QStringLiteral("background: black"));
  back.resize(120, 30);
  // The parent owns the link and deletes it.
  auto* link = new ctrls::ShadowLinkText(&back);
  link->setText(QStringLiteral("Glow"));
  link->SetStyle(nullptr);
  link->setGeometry(10, 5, 100, 20);
  // grab() paints the widget with its children, so the window needn't be shown.
  const QImage shot = back.grab().toImage();
  int light = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      // The black ground has lightness 0, so the pixels counted here come from the link.
      if (QColor(shot.pixel(x, y)).lightness() > 60) ++light;
    }
  }
  EXPECT_GT(light, 30);
}

class ConfigBound : public SmallCtrls {
 protected:
  void SetUp() override {
    // This override replaces the one of the base class, so the application has to be set up by an
    // explicit call.
    SmallCtrls::SetUp();
    store.SetValue("main.flag", "true");
    store.SetValue("main.name", "Ann");
    // Connected after the two values are written, so that the counter starts at 0 for the test.
    store.changed.connect(&counter, &Counter::On);
  }
  // sigslot connects only to objects derived from has_slots, which also drops the connection when
  // the object goes.
  struct Counter : sigslot::has_slots<> {
    int changes = 0;
    void On(const std::string&, const std::string&) { ++changes; }
  } counter;
  jwbase::ConfigImpl store;
};

TEST_F(ConfigBound, UnchangedControlsWriteNothingAndChangedOnesWriteTheirValue) {
  ctrls::ConfigContainer page;
  auto* flag = new ctrls::ConfigOption(&page);
  auto* inverted = new ctrls::ConfigOptionN(&page);
  auto* name = new ctrls::ConfigEditString(&page);
  // Each control gets the private store before Load, so the application's configuration stays out
  // of this test.
  for (ctrls::ConfigCtrl* c : std::vector<ctrls::ConfigCtrl*>{flag, inverted, name}) {
    c->store = &store;
  }
  flag->key = "main.flag";
  // Two controls share one key on purpose, to show that an untouched control doesn't write over
  // the value of a changed one.
  inverted->key = "main.flag";
  name->key = "main.name";
  int page_changes = 0;
  // Set before Load, yet the count is only 1 after the first click, so loading values is not
  // reported as a change.
  page.WhenChange = [&] { ++page_changes; };
  page.Load();
  EXPECT_TRUE(flag->isChecked());
  EXPECT_FALSE(inverted->isChecked());  // "true" inverted
  EXPECT_EQ(name->text(), QStringLiteral("Ann"));
  page.Store();
  // The stored "true" isn't even rewritten as "1": Store leaves a control alone if its value is
  // the one it loaded.
  EXPECT_EQ(counter.changes, 0);

  inverted->click();  // the user ticks it: the page hears of it
  EXPECT_EQ(page_changes, 1);
  QTest::keyClicks(name, QStringLiteral("e"));
  EXPECT_EQ(page_changes, 2);
  page.Store();
  // Ticking the inverted box stores "0". The plain box still holds the value it loaded, so it
  // writes nothing, whichever of the two is stored first.
  EXPECT_EQ(store.GetString("main.flag"), "0");
  EXPECT_EQ(store.GetString("main.name"), "Anne");
}

TEST_F(ConfigBound, HotKeyFieldUsesTheApplicationStoreAndNothingWithoutAKey) {
  ctrls::KeyConfigCtrl keys;
  keys.store = &store;  // not used: hot keys live in the application store
  // Without a key, neither Load nor Store changes the private store.
  keys.Load();
  keys.Store();
  EXPECT_EQ(counter.changes, 0);
  // Both bases have a member called key, the configuration key here and the key code below, so
  // each use has to name its base.
  keys.ConfigCtrl::key = "main.test-hot-key";
  jwbase::AppConfig().SetValue(keys.ConfigCtrl::key, 720983);
  keys.Load();
  EXPECT_EQ(keys.KeyCtrl::key(), 720983u);
  keys.SetKey(ui::K_F1);
  keys.Store();
  // The key code is kept as decimal text.
  EXPECT_EQ(jwbase::AppConfig().GetString("main.test-hot-key"), std::to_string(ui::K_F1));
  jwbase::AppConfig().RemoveBranch("main.test-hot-key");
}

TEST_F(SmallCtrls, TrayLimits) {
  QString tip;
  for (int i = 0; i < 100; ++i) tip += QChar(u'a' + i % 26);
  ctrls::TrayIcon tray;
  tray.SetTip(tip);
  EXPECT_EQ(tray.tip(), tip.left(60));
  // A surrogate pair across the cut is left out whole.
  const QString emoji = QString(59, QLatin1Char('x')) + QString::fromUtf8("\xF0\x9F\x98\x80");
  // The emoji takes two UTF-16 units, so the text has 59 + 2 = 61. A plain cut at 60 would keep
  // half of the pair, hence the 59 that are expected.
  tray.SetTip(emoji);
  EXPECT_EQ(tray.tip(), QString(59, QLatin1Char('x')));
  // Seconds go in and milliseconds come out, held between 10 and 30 seconds: 5 is raised to 10000,
  // 20 becomes 20000 and 45 is lowered to 30000.
  for (auto [in, out] : std::vector<std::pair<int, int>>{{5, 10000}, {20, 20000}, {45, 30000}}) {
    EXPECT_EQ(ctrls::TrayIcon::MakeBalloon({}, {}, in).timeout_ms, out);
  }
  const auto b = ctrls::TrayIcon::MakeBalloon(QString(80, QLatin1Char('t')),
                                              QString(300, QLatin1Char('b')), 10);
  // The title is cut from 80 to 63 characters and the text from 300 to 255.
  EXPECT_EQ(b.title.size(), 63);
  EXPECT_EQ(b.text.size(), 255);
  EXPECT_TRUE(tray.Show(false));  // already hidden
}

TEST_F(SmallCtrls, PictureSaveChoosesTheEncoderAndRemembersTheFolder) {
  testing_support::TempDir dir;
  QImage picture(8, 8, QImage::Format_ARGB32_Premultiplied);
  picture.fill(QColor(10, 200, 30));
  QString offered;
  QString answer;
  // Answers in place of the file dialog. It refers to the locals `offered` and `answer`, so it has
  // to be taken out again before the test ends.
  ctrls::SetSaveFileQuestion([&](QWidget*, const QString&, const QString& name, const QString&) {
    offered = name;
    return answer;
  });
  jwbase::UserConfig().RemoveBranch("main.image-save-path");
  struct Case {
    const char* file;
    const char* format;
  };
  // The file extension picks the encoder whatever its case, and a name without one is saved as
  // JPEG.
  for (const Case& c :
       std::vector<Case>{{"a.jpeg", "jpeg"}, {"b.PNG", "png"}, {"c.bmp", "bmp"}, {"d", "jpeg"}}) {
    answer = QString::fromStdString((dir / c.file).string());
    // Starts as true, so that the check below proves that the call cleared it.
    bool ignoring = true;
    EXPECT_EQ(
        ctrls::SavePictureAs(nullptr, picture, QStringLiteral("/x/holiday.photo.jpg"), &ignoring),
        ctrls::PictureSaved::kSaved);
    EXPECT_FALSE(ignoring);
    // Only the folder and the last extension are dropped from the suggested name; the inner dot
    // stays.
    EXPECT_EQ(offered, QStringLiteral("holiday.photo"));
    EXPECT_EQ(QImageReader(answer).format(), QByteArray(c.format)) << c.file;
    EXPECT_EQ(jwbase::UserConfig().GetString("main.image-save-path"), dir.path().string());
  }
  answer.clear();  // cancelled
  // A marker value: it has to survive both the cancelled and the failed save, as only a successful
  // one stores its folder.
  jwbase::UserConfig().SetValue("main.image-save-path", "/kept");
  EXPECT_EQ(ctrls::SavePictureAs(nullptr, picture, QStringLiteral("p.png")),
            ctrls::PictureSaved::kCancelled);
  answer = QStringLiteral("/nonexistent-folder/x.png");  // a failed save
  EXPECT_EQ(ctrls::SavePictureAs(nullptr, picture, QStringLiteral("p.png")),
            ctrls::PictureSaved::kFailed);
  EXPECT_EQ(jwbase::UserConfig().GetString("main.image-save-path"), "/kept");
  ctrls::SetSaveFileQuestion(nullptr);
  jwbase::UserConfig().RemoveBranch("main.image-save-path");
}

TEST_F(SmallCtrls, AViewerThatGoesWhileSaveAsIsOpenSavesNothingAndKeepsItsFlagAlone) {
  // The viewer owns the picture and the flag; the desktop's own dialog asks.
  struct Viewer : QWidget {
    QImage picture{8, 8, QImage::Format_ARGB32_Premultiplied};
    bool ignore_presses = false;
  };
  auto* viewer = new Viewer;
  // close() then deletes the viewer, so nothing else here may delete it.
  viewer->setAttribute(Qt::WA_DeleteOnClose);
  viewer->picture.fill(Qt::red);
  viewer->show();
  const QPointer<QWidget> alive(viewer);
  jwbase::UserConfig().SetValue("main.image-save-path", "/kept");
  // Queued before the blocking call, so the viewer goes while the dialog is open.
  QTimer::singleShot(50, viewer, [viewer] { viewer->close(); });
  // Only if the dialog stayed open: cancel it, so that the test fails instead of hanging.
  const QObject fallback;
  // `fallback` is destroyed at the end of the test, which cancels this timer if it hasn't fired.
  QTimer::singleShot(20000, &fallback, [] {
    if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
  });
  // The picture and the flag are members of the viewer and die with it during the call. Once the
  // viewer is gone the call must touch neither, and it reports a cancelled save.
  EXPECT_EQ(ctrls::SavePictureAs(viewer, viewer->picture, QStringLiteral("p.png"),
                                 &viewer->ignore_presses),
            ctrls::PictureSaved::kCancelled);
  EXPECT_TRUE(alive.isNull());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(jwbase::UserConfig().GetString("main.image-save-path"), "/kept");
  jwbase::UserConfig().RemoveBranch("main.image-save-path");
}

// Lays the runs side by side in an image one pixel high: {a, 5} and {b, 6} give 11 x 1 pixels. The
// counts decide the weight of each colour.
QImage Picture(const std::vector<std::pair<QColor, int>>& runs) {
  int total = 0;
  for (const auto& r : runs) total += r.second;
  QImage image(total, 1, QImage::Format_ARGB32);
  int x = 0;
  for (const auto& [color, n] : runs) {
    for (int i = 0; i < n; ++i) image.setPixel(x++, 0, color.rgba());
  }
  return image;
}

TEST_F(SmallCtrls, DominantColour) {
  // Mostly red with a little blue: a red whose intensity is capped at 0.8.
  const QColor red =
      ctrls::DominantColor(Picture({{QColor(255, 0, 0), 20}, {QColor(0, 0, 255), 3}}));
  const jwbase::Hsi hsi = jwbase::ColorToHsi(red);
  EXPECT_NEAR(hsi.h, jwbase::ColorToHsi(QColor(255, 0, 0)).h, 0.01);
  // The small allowance covers rounding in the conversion from colour to intensity.
  EXPECT_LE(hsi.i, 0.8 + 1e-6);
  // Hues 0.98 and 0.02 average to red around the circle, not to cyan.
  const QColor a = jwbase::HsiToColor(0.98, 0.9, 0.5);
  const QColor b = jwbase::HsiToColor(0.02, 0.9, 0.5);
  // A plain mean of the two hues would be near 0.5, which is cyan; around the circle they lie 0.02
  // on either side of red.
  const double hue = jwbase::ColorToHsi(ctrls::DominantColor(Picture({{a, 5}, {b, 6}}))).h;
  // Distance to red across the wrap: a hue of 0.99 is as close as 0.01.
  EXPECT_LT(std::min(hue, 1 - hue), 0.03);
  EXPECT_FALSE(ctrls::DominantColor(QImage()).isValid());
  // Scaled to fit before counting.
  const QImage wide = Picture({{QColor(0, 200, 0), 1000}});
  // Fitting 1000 x 1 into 500 halves the width and keeps the single row, so it has to match the
  // picture scaled to 500 x 1.
  EXPECT_EQ(ctrls::FitDominantColor(wide, 500), ctrls::DominantColor(wide.scaled(500, 1)));
}

TEST_F(SmallCtrls, NoColorizationPassesColoursAndImagesThrough) {
  // The colorization is shared by the whole program, so the test first sets it to the neutral
  // state.
  ctrls::CurrentColorization() = {};
  ctrls::InstallColorizeRoutines();
  const QColor c(12, 34, 56);
  QImage image(2, 2, QImage::Format_ARGB32_Premultiplied);
  image.fill(c);
  EXPECT_EQ(ctrls::ColorizeColor(c), c);
  EXPECT_EQ(ctrls::ColorizeImage(image), image);
  EXPECT_EQ(skin::ColorizeColor(c), c);
  // Changed through the returned reference after the routines were installed: they read the
  // current values on each call and needn't be installed again.
  ctrls::CurrentColorization().hue = 0.5;
  ctrls::CurrentColorization().saturation = 0.5;
  EXPECT_NE(skin::ColorizeColor(c), c);  // the skin store now reads through them
  // The routines stay installed, so without this reset later tests would get tinted colours.
  ctrls::CurrentColorization() = {};
}

}  // namespace
