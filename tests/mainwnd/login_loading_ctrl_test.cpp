// The log-in progress control: its look by state, the re-log-in and the error report.

#include "fake_main_wnd_client.h"
#include "mainwnd/login_loading_ctrl.h"
#include "ui/zoom.h"

#include <QTest>

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

using mainwnd_test::FakeMainWndClient;

// Steps a single control through numbered states and checks which of its animation, text and
// button each one shows. States 2 and 3 give the connecting text with the animation, while 0, 4
// and 5 give the error text with the button. The expected positions are worked out from the text's
// measured height. The other tests cover the bold text, the log-in started by the button, and the
// error look when there is no picture.
const std::string kErrorQtf =
    "[G [* [+85 [@(57.90.157 \1An error occurs when attempting to connect with the server, "
    "please try again\1]]]";
const std::string kConnectingQtf = "[G [* [+85 [@(57.90.157 \1Connect chat server...\1]]]";

TEST(LoginLoadingCtrl, LookByState) {
  FakeMainWndClient client;
  LoginLoadingCtrl ctrl(client);
  ctrl.resize(300, 400);
  ctrl.show();
  struct Row {
    int state;
    bool animation, text, button;
    const std::string* qtf;
  };
  // One control takes these states in turn, so the button must also go away again between 5 and 2.
  const Row rows[] = {{3, true, true, false, &kConnectingQtf},
                      {5, false, true, true, &kErrorQtf},
                      {2, true, true, false, &kConnectingQtf},
                      {0, false, true, true, &kErrorQtf},
                      {4, false, true, true, &kErrorQtf}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.state);
    ctrl.SetState(row.state);
    EXPECT_EQ(ctrl.animation().isVisible(), row.animation);
    EXPECT_EQ(ctrl.text().isVisible(), row.text);
    EXPECT_EQ(ctrl.relogin_button().isVisible(), row.button);
    EXPECT_EQ(ctrl.qtf(), *row.qtf);
    const int h = ctrl.text().GetHeight(200);
    EXPECT_GT(h, 0);
    const int text_height = ui::Zy(h + 10);
    EXPECT_EQ(ctrl.text().height(), text_height);
    // With h = 40 and no zoom, the text is 50 high and starts at 175 + 20 = 195.
    const int below_centre = (400 - text_height) / 2 + ui::Zy(20);
    if (row.animation) {
      EXPECT_GT(ctrl.text().y(), ctrl.animation().geometry().bottom());
      EXPECT_GE(ctrl.text().y(), below_centre);
    } else {
      EXPECT_EQ(ctrl.text().y(), below_centre);
    }
    // With the same h = 40 the button starts at 187 + 70 = 257, clear of the text ending at 245.
    EXPECT_EQ(ctrl.relogin_button().y(), (400 - ui::Zy(25)) / 2 + ui::Zy(h + 30));
  }
  // Online changes nothing.
  ctrl.SetState(1);
  EXPECT_TRUE(ctrl.relogin_button().isVisible());
  EXPECT_EQ(ctrl.qtf(), kErrorQtf);
}

TEST(LoginLoadingCtrl, TheTextIsBold) {
  FakeMainWndClient client;
  LoginLoadingCtrl ctrl(client);
  ctrl.SetState(3);
  QTextCursor cursor(ctrl.text().document());
  // charFormat() describes the character before the cursor, so step past the first one.
  cursor.movePosition(QTextCursor::NextCharacter);
  EXPECT_TRUE(cursor.charFormat().font().bold());
}

TEST(LoginLoadingCtrl, ReLoginUsesTheLastLogInSettings) {
  FakeMainWndClient client;
  client.last_login.name = "291735480163920";
  LoginLoadingCtrl ctrl(client);
  ctrl.show();
  ctrl.SetState(5);
  QTest::mouseClick(&ctrl.relogin_button(), Qt::LeftButton);
  EXPECT_EQ(client.logins, (std::vector<std::string>{"291735480163920"}));
}

TEST(LoginLoadingCtrl, WithoutItsAnimationTheTextsStillShow) {
  FakeMainWndClient client;  // a fresh home: no "chat_loading.gif"
  LoginLoadingCtrl ctrl(client);
  ctrl.resize(300, 400);
  ctrl.show();
  ctrl.SetState(5);
  EXPECT_TRUE(ctrl.animation().picture().isNull());
  EXPECT_TRUE(ctrl.text().isVisible());
  EXPECT_TRUE(ctrl.relogin_button().isVisible());
}

}  // namespace
}  // namespace jwtalk
