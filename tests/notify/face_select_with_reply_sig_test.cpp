// The feed reply editor's emoticon picker: the grid with the user's signature option below.

#include "notify/face_select_with_reply_sig.h"

#include "appdata/translation_catalogue.h"
#include "config/user_config_manager.h"
#include "notify_test_env.h"
#include "support/screenshot.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using jwtalk::FaceSelectWithReplySig;
using notify_test::FakeNotifyClient;

TEST(FaceSelectWithReplySigTest, TheOptionRowBelowTheGridIsTheUsersSignatureSetting) {
  FakeNotifyClient client;
  FaceSelectWithReplySig faces(client.config);
  EXPECT_EQ(faces.sizeHint(), QSize(295, 73));
  faces.resize(faces.sizeHint());
  faces.show();
  // The interface's language, as the rest of the program's texts.
  EXPECT_EQ(faces.option().text(), QStringLiteral("Add reply signature"));
  EXPECT_EQ(faces.edit_link().text(), QStringLiteral("Edit"));
  appdata::SetCurrentLanguage(appdata::kLangZhCnUtf8);
  {
    FaceSelectWithReplySig chinese(client.config);
    EXPECT_EQ(chinese.option().text(), QStringLiteral("添加回复签名"));
    EXPECT_EQ(chinese.edit_link().text(), QStringLiteral("编辑"));
    EXPECT_EQ(chinese.option().width(), 100);
    EXPECT_EQ(chinese.label().x(), 108);
    EXPECT_EQ(chinese.label().width(), 140);
  }
  appdata::SetCurrentLanguage(appdata::kLangEnUs);
  // The English label is whole; the signature text moves right to make room for it.
  const int option_width = faces.option().sizeHint().width();
  ASSERT_GT(option_width, 100);
  EXPECT_EQ(faces.option().geometry(), QRect(4, 73 - 4 - 16, option_width, 16));
  EXPECT_EQ(faces.label().geometry(), QRect(8 + option_width, 53, 240 - option_width, 16));
  EXPECT_EQ(faces.edit_link().geometry(), QRect(295 - 14 - 24, 53, 24, 16));
  EXPECT_FALSE(faces.option().isChecked());

  // Toggling stores the user's key at once; a change elsewhere shows after a reload.
  QTest::mouseClick(&faces.option(), Qt::LeftButton);
  EXPECT_TRUE(client.config.GetBool("sig.enable"));
  client.config.SetUserValue("sig.enable", false);
  faces.ReloadOption();
  EXPECT_FALSE(faces.option().isChecked());

  int edits = 0;
  faces.WhenEditSignature = [&] { ++edits; };
  QTest::mouseClick(&faces.edit_link(), Qt::LeftButton);
  EXPECT_EQ(edits, 1);
  // The grid above still picks.
  int picked = -1;
  faces.WhenSelect = [&](int index) { picked = index; };
  QTest::mouseClick(&faces, Qt::LeftButton, {}, QPoint(3 + 8, 3 + 8));
  EXPECT_EQ(picked, 0);
}

TEST(FaceSelectWithReplySigScreens, WithASignature) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({}));
    return;
  }
  FakeNotifyClient client;
  client.config.SetUserValue("sig.enable", true);
  FaceSelectWithReplySig faces(client.config);
  faces.SetSignature(QStringLiteral("—— 来自小明的签名"));
  faces.ReloadOption();
  faces.resize(faces.sizeHint());
  ASSERT_TRUE(testing_support::SaveWindowPng(faces, "face_select_with_reply_sig"));
}

}  // namespace
