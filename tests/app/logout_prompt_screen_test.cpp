// The question log-out asks while conversation windows are open, on a real X server with the
// CJK font, written as pictures for a person to look at.
#include "appdata/translation_catalogue.h"
#include "config/config_impl.h"
#include "ctrls/button.h"
#include "ctrls/prompt.h"
#include "signed_on_client_test.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QTimer>

namespace jwtalk {
namespace {

using testing_support::InScreenChild;
using testing_support::RunThisTestOnXvfb;

using LogoutPromptScreen = SignedOnClientTest;

// Logs out with a window open: pictures the prompt, answers No and finds nothing changed.
void PictureDecline(Client& client, const std::string& name) {
  bool saved = false;
  QTimer::singleShot(0, [&] {
    QWidget* prompt = QApplication::activeModalWidget();
    ASSERT_NE(prompt, nullptr);
    saved = testing_support::SaveWindowPng(*prompt, name);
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
  ctrls::SetPromptDefaults(1, 0, 1, 72, 20, -1);
  chat_->open_windows = true;
  PictureDecline(*client_, "logout_prompt_en");
  appdata::SetCurrentLanguage(appdata::kLangZhCnUtf8);
  PictureDecline(*client_, "logout_prompt_zh_cn");
  appdata::SetCurrentLanguage(appdata::kLangEnUs);
}

}  // namespace
}  // namespace jwtalk
