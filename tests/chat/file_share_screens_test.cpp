// Pictures of the transfer rows for a person to look at, on an X server of their own with a
// window manager and the CJK font: one conversation with a row in every state.

#include "appdata/translation_catalogue.h"
#include "chat/chat_dock_window.h"
#include "chat/chat_session.h"
#include "chat/chat_window.h"
#include "chat/chat_window_views.h"
#include "chat/conversation.h"
#include "chat/file_share_ctrl.h"
#include "chat_test_env.h"
#include "config/config_impl.h"
#include "storage/buddy.h"
#include "storage/chat_domains.h"
#include "support/builtin_skin.h"
#include "support/qt_widget_app.h"
#include "support/screenshot.h"
#include "ui/ui_clock.h"

#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace jwtalk {
namespace {

using testing_support::InScreenChild;
using testing_support::RunThisTestOnXvfb;

FileShareHandle Handle(int n) { return FileShareHandle{static_cast<uint64_t>(n)}; }

void ShootRows(const char* language, int code, const std::string& suffix) {
  // The language is set in two places, the configuration and the catalogue, before the session and
  // its window are created.
  jwbase::AppConfig().SetValue("main.Language", std::string(language));
  appdata::SetCurrentLanguage(code);
  testing_support::UseBuiltInSkin();  // as at start-up
  chat_test::FakeClient client;
  client.data->GetSelf()->name = "Me";
  Buddy* peer = client.AddFriend("1002@" + ChatServerDomain(), "Alice Walker");
  client.SetOnline(peer);
  ChatWindowViews views;
  // The session takes the views in its constructor and the views need the session, so the second
  // link is made by Attach. The views are declared first and so outlive the session.
  auto session = std::make_unique<ChatSession>(client, views);
  views.Attach(session.get());
  Conversation* c = session->OpenChatWith(*peer);
  // A failed assertion leaves only this function, not the test that called it, so the other
  // language is still tried.
  ASSERT_NE(c, nullptr);
  auto& w = *dynamic_cast<ChatWindow*>(c->window.get());
  ASSERT_NE(w.dock(), nullptr);
  w.dock()->resize(560, 980);

  constexpr int kFile = FileShareItem::kFile;
  constexpr int kFolder = FileShareItem::kFolder;
  int n = 0;
  // Shows an offer under the next number and takes it to the given state, sending only state 2 and
  // the last one. For 4 that is 2 and 4: state 3 must be skipped, since a row keeps the first end
  // state it gets.
  const auto row = [&](const FileShareManifest& manifest, bool sending, int state) {
    w.ShowFileOffer(Handle(++n), manifest, sending);
    for (int s = 1; s <= state; ++s) {
      if (s == 2 || s == state) {
        w.OnFileState(Handle(n), static_cast<FileShareState>(s));
      }
    }
    return Handle(n);
  };
  row(chat_test::MakeManifest({{"年度报告 2026.pdf", 2516582, kFile}}), false,
      1);  // an offer to this side
  row(chat_test::MakeManifest({{"holiday.jpg", 48000, kFile}, {"notes.txt", 1200, kFile}}), true,
      1);
  {
    ui::ManualClock clock;
    FileShareHandle transfer =
        row(chat_test::MakeManifest({{"video.mp4", 52428800, kFile}}), false, 2);
    w.OnFileNext(transfer, "video.mp4", 52428800);
    w.OnFileProgress(transfer, 0);
    // The speed appears only after more than a second. 18874368 bytes in 1500 ms make about 12582
    // KB per second, with 32 MB of the 50 left.
    clock.Advance(1500);
    w.OnFileProgress(transfer, 18874368);
  }
  FileShareHandle done = row(chat_test::MakeManifest({{"slides.pptx", 734003, kFile}}), false, 2);
  // The new name has to be known before the end state, as the finished row is drawn with it.
  w.OnFileRename(done, "slides-1.pptx");
  w.OnFileState(done, FS_COMPLETE);
  FileShareHandle folder = row(
      chat_test::MakeManifest({{"照片", 8400000, kFolder}, {"list.txt", 300, kFile}}), false, 2);
  w.OnFileNext(folder, "照片/一.jpg", 4200000);
  w.OnFileState(folder, FS_COMPLETE);
  row(chat_test::MakeManifest({{"draft.docx", 20480, kFile}}), false, FS_LOCAL_CANCEL);
  row(chat_test::MakeManifest({{"music", 31457280, kFolder}}), true, FS_REMOTE_CANCEL);
  row(chat_test::MakeManifest({{"setup.tar.gz", 104857600, kFile}}), true, FS_FAILURE);

  ASSERT_TRUE(testing_support::SaveWindowPng(*w.dock(), "file_share_rows_" + suffix));
  // The end texts show in their colours under the skin's style, not in its ink.
  int ended = 0;
  // Rows are found among the children of the history's viewport. Those still running and those
  // without an end text are passed over.
  for (QObject* child : w.history().viewport()->children()) {
    auto* shown = dynamic_cast<FileShareCtrl*>(child);
    if (shown != nullptr && shown->state() >= FS_COMPLETE && !shown->end_label().text().isEmpty()) {
      ++ended;
      EXPECT_TRUE(chat_test::DrawsInColour(
          shown->end_label(), shown->end_label().palette().color(QPalette::WindowText)))
          << shown->end_label().text().toStdString();
    }
  }
  // Keeps the loop from passing without having checked a row. Five of the eight rows have ended,
  // but the single received file has no end text, which leaves four.
  EXPECT_EQ(ended, 4);
  // The second picture shows the list from its first row.
  w.history().verticalScrollBar()->setValue(0);
  ASSERT_TRUE(testing_support::SaveWindowPng(*w.dock(), "file_share_rows_top_" + suffix));
  // Ends the session while its own language is still set; w must not be used after this.
  session.reset();
  appdata::SetCurrentLanguage(appdata::kLangEnUs);
}

TEST(FileShareScreens, ARowInEveryState) {
  // The first run only starts this same test again in a child on its own X server and reports how
  // that went. The child takes the other path and makes the pictures.
  if (!InScreenChild()) {
    testing_support::ScreenOptions options;
    options.window_manager = true;
    ASSERT_TRUE(RunThisTestOnXvfb(options));
    return;
  }
  // Comes after the branch, so the application is created in the child and connects to that
  // server.
  testing_support::EnsureWidgetApp();
  ShootRows("EN-US", appdata::kLangEnUs, "en");
  ShootRows("ZH-CN", appdata::kLangZhCnUtf8, "zh_cn");
}

}  // namespace
}  // namespace jwtalk
