// The question log-out asks while conversation windows are open, over the main window on a real
// X server with the CJK font, written as pictures for a person to look at.
#include "app/main_window_link.h"
#include "appdata/translation_catalogue.h"
#include "config/config_impl.h"
#include "ctrls/button.h"
#include "ctrls/prompt.h"
#include "signed_on_client_test.h"
#include "support/builtin_skin.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdlib>

namespace jwtalk {
namespace {

using testing_support::InScreenChild;
using testing_support::RunThisTestOnXvfb;

// The program's main window under the built-in skin, shown as when the user logs out from its
// menu.
class LogoutPromptScreen : public SignedOnClientTest {
 protected:
  void SetUp() override {
    testing_support::UseBuiltInSkin();
    SignedOnClientTest::SetUp();
  }
  void AddParts(ClientParts& parts) override { AddMainWindow(parts); }
};

// Logs out with a window open: pictures the prompt over the main window, answers No and finds
// nothing changed.
void PictureDecline(Client& client, const std::string& name) {
  QWidget* main_window = client.GetTopWindow();
  ASSERT_NE(main_window, nullptr);
  bool saved = false;
  QTimer::singleShot(0, [&] {
    QWidget* prompt = QApplication::activeModalWidget();
    ASSERT_NE(prompt, nullptr);
    saved =
        testing_support::SaveWindowPng(*prompt, name) &&
        testing_support::SavePng(main_window->screen()->grabWindow(0).toImage(), name + "_screen");
    // In the middle of the main window, give or take the frame the window manager adds after
    // the prompt is placed; and above it, which stays on top by default.
    const QPoint off = prompt->frameGeometry().center() - main_window->frameGeometry().center();
    EXPECT_LE(std::abs(off.x()), 20) << off.x();
    EXPECT_LE(std::abs(off.y()), 20) << off.y();
    EXPECT_TRUE(testing_support::NamedControlsAreDrawn(
        *prompt, {"prompt_body", "prompt_button1", "prompt_button2"}));
    prompt->findChild<ctrls::Button*>(QStringLiteral("prompt_button2"))->click();
  });
  EXPECT_FALSE(client.Logout());
  EXPECT_TRUE(saved);
  EXPECT_NE(client.GetDataManager(), nullptr);
  EXPECT_EQ(jwbase::AppConfig().GetString("run.call-login"), "1");
}

TEST_F(LogoutPromptScreen, AsksBeforeClosingTheConversationWindowsInEnglishAndChinese) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  client_->ShowMainWindow();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] {
        const QWidget* main_window = client_->GetTopWindow();
        return main_window != nullptr && main_window->windowHandle() != nullptr &&
               main_window->windowHandle()->isExposed();
      },
      std::chrono::seconds(20)));
  ctrls::SetPromptDefaults(1, 0, 1, 72, 20, -1);
  chat_->open_windows = true;
  PictureDecline(*client_, "logout_prompt_en");
  appdata::SetCurrentLanguage(appdata::kLangZhCnUtf8);
  PictureDecline(*client_, "logout_prompt_zh_cn");
  appdata::SetCurrentLanguage(appdata::kLangEnUs);
}

}  // namespace
}  // namespace jwtalk
