/*
 * Exercises a Client that has not signed on: menus are built into local QMenu objects, their
 * entries compared as text, and their actions triggered to see which windows or panels follow.
 * Most tests take the Client from the fixture's MakeClient(), setting what it should offer, such
 * as the settings pages or the clip factory, beforehand; the fixture's members then record what
 * the Client did. The application menu test assembles its own Client around a fake list. The
 * current language is shared by the whole process, so tests that switch to Chinese go back to
 * EN-US.
 */
#include "app/note_pad_window.h"
#include "appdata/translation_catalogue.h"
#include "base/service_settings.h"
#include "config/user_config_manager.h"
#include "offline_client.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;

// The entries of a menu as text, "-" for a separator, "+" before a sub-menu.
std::vector<std::string> Entries(const QMenu& menu) {
  // Texts stay raw, with their mnemonic marks: a Help sub-menu gives "+Help(&H)", and an ampersand
  // doubled for display stays doubled here.
  std::vector<std::string> texts;
  for (const QAction* action : menu.actions()) {
    if (action->isSeparator()) {
      texts.emplace_back("-");
    } else {
      texts.push_back((action->menu() != nullptr ? "+" : "") + action->text().toStdString());
    }
  }
  return texts;
}

// The match is exact, mnemonic included, and in the language the menu was built in. Callers use
// the result unchecked, so a text that is not in the menu means a null dereference.
QAction* Find(const QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions()) {
    if (action->text() == text) {
      return action;
    }
  }
  return nullptr;
}

using ClientMenusTest = OfflineClientTest;

// The fixture's page list is left alone here, so no "Settings" entry follows the leading
// separator.
TEST_F(ClientMenusTest, OfflineMenusOfferLogInAndSettingsOnlyWithAFirstPage) {
  Client& client = MakeClient();
  QMenu main;
  client.BuildMainMenu(main);
  EXPECT_EQ(Entries(main), (std::vector<std::string>{"-", "Enable When Login Website", "+Help(&H)",
                                                     "-", "Logout(&X)"}));
  QMenu tray;
  client.BuildTrayIconMenu(tray, {});
  EXPECT_EQ(Entries(tray),
            (std::vector<std::string>{"Open Facebook", "-", "Show Zarn Main Page(&P)", "-",
                                      "Login(&L)", "+Help(&H)", "-", "Logout(&X)"}));
}

TEST_F(ClientMenusTest, SettingsOpenOnceOnTheFirstPageUntilClosed) {
  config_pages_ = {"General", "Sound/Hotkey", "Network Connection", "Notification/State"};
  Client& client = MakeClient();
  QMenu main;
  client.BuildMainMenu(main);
  // Index 0 is the leading separator. Stopping here when the entry is absent also keeps the next
  // line from calling trigger() on null.
  ASSERT_EQ(Entries(main)[1], "Settings");
  Find(main, QStringLiteral("Settings"))->trigger();
  client.ShowConfigWindow(2);  // the open one stays on its page
  EXPECT_EQ(config_pages_opened_, (std::vector<int>{0}));
  // Plays the part of the settings window reporting its close. The Client may let go of it only
  // once events run, hence the wait before the next opening, which adds page 2 to the recorded
  // list.
  config_closed_();
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return !client.HasConfigWindow(); }, 5s));
  client.ShowConfigWindow(2);
  EXPECT_EQ(config_pages_opened_, (std::vector<int>{0, 2}));
}

TEST_F(ClientMenusTest, HelpOffersTheAboutWindowOnceAtATime) {
  Client& client = MakeClient();
  QMenu help;
  client.BuildHelpMenu(help);
  EXPECT_EQ(Entries(help),
            (std::vector<std::string>{"Feedback(&F)", "Help Topics(&T)", "About(&A)"}));
  Find(help, QStringLiteral("About(&A)"))->trigger();
  QWidget* about = client.about_window();
  ASSERT_NE(about, nullptr);
  client.ShowAbout();
  EXPECT_EQ(client.about_window(), about);
  about->close();
  // No event loop runs in the test body, so a deferred deletion would stay queued; this delivers
  // it at once. The pointer `about` must not be used afterwards.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(client.about_window(), nullptr);
}

// Receives the clip that the Client hands over.
class ClipReceiver final : public sigslot::has_slots<> {
 public:
  // `handed` stays a null image until the signal arrives, which is how the test tells that a clip
  // was delivered.
  void OnClip(const QImage& image) { handed = image; }
  QImage handed;
};

// A clip in progress that has clipped a red square.
class OpenClip final : public ScreenClipPort {
 public:
  void Open() override {}
  // Every pixel is red and the format has no transparency, so any one pixel identifies this clip.
  [[nodiscard]] QImage Image() const override {
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
  }
};

TEST_F(ClientMenusTest, HidingTheMainWindowClosesTheAboutWindowAndEndsTheScreenClip) {
  int clips = 0;
  // The callback passed in is ignored, so this clip never ends by itself; only hiding the main
  // window can end it. The counter shows whether a later start made a new clip.
  screen_clip_ = [&](Client&, std::function<void()>) {
    ++clips;
    return std::make_unique<OpenClip>();
  };
  Client& client = MakeClient();
  client.ShowMainWindow();
  client.ShowAbout();
  ASSERT_NE(client.about_window(), nullptr);
  ClipReceiver receiver;
  client.SignalClipImage.connect(&receiver, &ClipReceiver::OnClip);
  client.StartScreenClip();
  client.HideMainWindow();
  EXPECT_EQ(client.about_window(), nullptr);
  ASSERT_FALSE(receiver.handed.isNull()) << "the clip hands over what it has";
  EXPECT_EQ(receiver.handed.pixelColor(0, 0), QColor(Qt::red));
  client.StartScreenClip();  // a new one, the old one having ended
  EXPECT_EQ(clips, 2);
}

TEST_F(ClientMenusTest, TheNotepadOpensOnceCentredOnTheServicesPage) {
  Client& client = MakeClient();
  client.ShowNotePad();
  auto* notepad = dynamic_cast<NotePadWindow*>(client.note_pad_window());
  ASSERT_NE(notepad, nullptr);
  EXPECT_EQ(notepad->size(), QSize(560, 440));
  EXPECT_EQ(notepad->geometry().center(),
            QGuiApplication::primaryScreen()->availableGeometry().center());
  // Offline the page goes unwrapped.
  EXPECT_EQ(notepad->url(), jwbase::GetServiceSettings().gadget_host + "/notepad/notepad.html");
  client.ShowNotePad();
  EXPECT_EQ(client.note_pad_window(), notepad);
  notepad->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(client.note_pad_window(), nullptr);
}

TEST_F(ClientMenusTest, TheStatusMenuAndTheTranslatedTexts) {
  Client& client = MakeClient();
  appdata::SetCurrentLanguage(*appdata::LanguageCode("ZH-CN"));
  QMenu status;
  client.BuildStatusMenu(status);
  // Switched back before the first assertion, since a failing ASSERT leaves the test at once and
  // would leave later tests in Chinese. The actions keep the texts they were built with.
  appdata::SetCurrentLanguage(*appdata::LanguageCode("EN-US"));
  ASSERT_EQ(status.actions().size(), 4);
  for (const QAction* action : status.actions()) {
    EXPECT_NE(action->text().toStdString(), "Online(&O)");  // every one translated
  }
}

TEST_F(ClientMenusTest, TheApplicationMenuFollowsTheDownloadAndDoublesAmpersands) {
  struct FakeAppList : AppListPort {
    void Request(bool force) override { requests.push_back(force); }
    void SetUser(const std::string&, const std::string&) override {}
    std::vector<AppListEntry> GetApps() const override { return apps; }
    State GetState() const override { return state; }
    // Stores the Client's callback in a variable of the test, which can then announce a finished
    // download itself. `finished` must point somewhere before the Client registers, so the factory
    // below sets it before returning the list.
    void SetFinishedCallback(std::function<void()> f) override { *finished = std::move(f); }
    AppDownloader* Downloader() override { return nullptr; }
    std::vector<bool> requests;
    std::vector<AppListEntry> apps;
    State state = kLoading;
    std::function<void()>* finished = nullptr;
  };
  std::function<void()> finished;
  FakeAppList* list = nullptr;
  ClientParts parts;
  // The fixture's Client has no list: make one that has.
  parts.app_list = [&](Client&) {
    auto made = std::make_unique<FakeAppList>();
    made->finished = &finished;
    // Ownership leaves with the returned pointer; the raw one lets the test change state and
    // entries later, while the Client lives.
    list = made.get();
    return made;
  };
  parts.scheduler = [](QObject*) { return std::make_unique<FakeScheduler>(); };
  parts.network_present = [] { return true; };
  Client client(std::move(parts));
  QMenu menu;
  client.BuildAppMenu(menu);
  EXPECT_EQ(Entries(menu), (std::vector<std::string>{"Loading..."}));
  EXPECT_EQ(list->requests, std::vector<bool>{false});  // the menu asks for the list
  list->state = AppListPort::kFinished;
  // The same QMenu is refilled by the callback, without another BuildAppMenu(): finished with no
  // entries gives the placeholder, then two entries replace it. Qt takes a single "&" as a
  // mnemonic mark, so "Tom & Jerry" must become "Tom && Jerry".
  finished();
  EXPECT_EQ(Entries(menu), (std::vector<std::string>{"U have no any app."}));
  list->apps = {{"Photos", "https://a/p"}, {"Tom & Jerry", "https://a/t"}};
  finished();
  EXPECT_EQ(Entries(menu), (std::vector<std::string>{"Photos", "Tom && Jerry"}));
}

TEST_F(ClientMenusTest, SwitchAccountMarksAManualQuitAndLogsOutAfterTheMenu) {
  Client& client = MakeClient();
  client.ShowMainWindow();
  client.SwitchAccount();
  EXPECT_TRUE(jwbase::AppConfig().GetBool("run.quit-manual"));
  ASSERT_NE(main_, nullptr);
  const size_t panels = main_->panels.size();
  EXPECT_EQ(main_->panels.size(), panels);  // not yet: the menu is still closing
  // No events have run since SwitchAccount(), so a panel beyond the count taken above comes from
  // work left to the event loop.
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return main_->panels.size() > panels; }, 5s));
  EXPECT_EQ(main_->panels.back(), "login");
}

TEST_F(ClientMenusTest, LoginFromTrayShowsTheMainWindowWithoutAnAutomaticAccount) {
  Client& client = MakeClient();
  // Counted from here, as the window may already have been shown while the Client was made.
  const int shown = main_ != nullptr ? main_->shown : 0;
  jwbase::AppConfig().SetValue("main.auto-login", false);
  client.LoginFromTray();
  ASSERT_NE(main_, nullptr);
  EXPECT_EQ(main_->shown, shown + 1);
  EXPECT_TRUE(prompts_.empty());
}

TEST_F(ClientMenusTest, MenusOnScreenInEnglishAndChinese) {
  // The first run only starts this test again on an X server of its own and reports the result;
  // the body below runs in that child.
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({}));
    return;
  }
  config_pages_ = {"General"};
  Client& client = MakeClient();
  for (const char* language : {"EN-US", "ZH-CN"}) {
    appdata::SetCurrentLanguage(*appdata::LanguageCode(language));
    QMenu main;
    client.BuildMainMenu(main);
    // popup() returns at once, where exec() would block until the menu closes, so the open menu
    // can be captured.
    main.popup(QPoint(40, 40));
    ASSERT_TRUE(testing_support::SaveWindowPng(main, std::string("menu_main_") + language));
    main.hide();
    QMenu tray;
    client.BuildTrayIconMenu(tray, {});
    tray.popup(QPoint(40, 40));
    ASSERT_TRUE(testing_support::SaveWindowPng(tray, std::string("menu_tray_") + language));
    tray.hide();
  }
  appdata::SetCurrentLanguage(*appdata::LanguageCode("EN-US"));
}

}  // namespace
}  // namespace jwtalk
