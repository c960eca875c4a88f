// Pictures of the input editor, the history view and the history window for a person to look
// at, drawn on an X server of their own with the CJK font.

#include "appdata/default_skin.h"
#include "chat/chat_edit.h"
#include "chat/chat_rich_objects.h"
#include "chat/chat_session.h"
#include "chat/clip_inserter.h"
#include "chat/history_edit.h"
#include "chat/history_frame.h"
#include "chat_test_env.h"
#include "skin/bind/skin_items.h"
#include "support/qt_widget_app.h"
#include "support/screenshot.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

using testing_support::InScreenChild;
using testing_support::RunThisTestOnXvfb;

// A round yellow face, as the emoticon pictures look.
jwtalk::FaceEx DrawnFace(const char16_t* code, QColor mouth) {
  QImage picture(19, 19, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(255, 204, 0));
  p.setPen(QColor(200, 140, 0));
  p.drawEllipse(1, 1, 17, 17);
  p.setBrush(Qt::black);
  p.drawEllipse(6, 6, 2, 3);
  p.drawEllipse(11, 6, 2, 3);
  p.setPen(QPen(mouth, 1.5));
  p.drawArc(5, 6, 9, 8, 200 * 16, 140 * 16);
  p.end();
  jwtalk::FaceEx face;
  face.code = code;
  face.frames.emplace_back(picture, 0);
  return face;
}

QImage Landscape() {
  QImage picture(64, 40, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&picture);
  p.fillRect(picture.rect(), QColor(120, 180, 240));
  p.fillRect(0, 28, 64, 12, QColor(70, 150, 60));
  p.setBrush(QColor(255, 230, 90));
  p.setPen(Qt::NoPen);
  p.drawEllipse(44, 6, 12, 12);
  return picture;
}

TEST(ChatScreens, InputEditor) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({}));
    return;
  }
  testing_support::EnsureWidgetApp();
  jwtalk::ChatEdit editor;
  editor.resize(320, 130);
  editor.SetMargins(4);
  editor.setWindowTitle(QStringLiteral("ChatEdit"));
  const std::u16string latin = u"Hello there, see you at 9 ";
  editor.InsertText(&latin);
  editor.InsertObject(jwtalk::MakeFaceObject(DrawnFace(u":)", Qt::black)), editor.GetLength(),
                      true);
  const std::u16string cjk = u" 今天下午三点在会议室开会，别忘了带电脑 ";
  editor.InsertText(&cjk);
  editor.InsertObject(jwtalk::MakeFaceObject(DrawnFace(u":(", Qt::red)), editor.GetLength(),
                      true);
  const std::u16string more = u"\nA picture: ";
  editor.InsertText(&more);
  jwtalk::ClipInserter::InsertImage(editor, Landscape());
  const std::u16string tail = u" and a longwordthatwrapsattheedgeofthewindow.";
  editor.InsertText(&tail);
  editor.SetSelection(6, 11);  // "there"
  ASSERT_TRUE(testing_support::SaveWindowPng(editor, "chat_input_editor"));
}

TEST(ChatScreens, HistoryViewWithAConversation) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({}));
    return;
  }
  testing_support::EnsureWidgetApp();
  chat_test::FakeClient client;
  chat_test::FakeViews views;
  jwtalk::ChatSession session(client, views);
  jwtalk::HistoryEdit view;
  view.resize(340, 260);
  view.setStyleSheet(QStringLiteral("background: white"));
  const struct {
    bool own;
    const char* name;
    const char* time;
    const char* body;
  } lines[] = {
      {false, "Ann", "09:05:03", "Morning! Did you see the photos :) http://photos.example/42"},
      {true, "Me", "09:06:10", "是的，照片很漂亮！周末一起去爬山吧？"},
      {false, "Ann", "09:07:45", "好啊 :) Saturday at eight, by the station."},
      {true, "Me", "09:08:02", "没问题，到时候见 ;)"},
  };
  for (const auto& line : lines) {
    view.SetParagraphSpacing(5, 0, 0);
    view.SetFormat(line.own ? session.GetSelfNameFormat() : session.GetOtherNameFormat());
    view.AppendText(std::string(line.name) + "  ");
    view.SetFormat(session.GetTimeFormat());
    view.AppendText(std::string(line.time));
    view.EndLine(true);
    view.SetParagraphSpacing(3, 0, 2);
    jwtalk::Message m = chat_test::Incoming("2001@chat.zarn.im/TalkProxy_9", line.body);
    jwtalk::ChatData& data = session.GetChatData();
    data.FromMessage(m.from.Str(), m, nullptr, nullptr);
    data.format = session.GetFontFormat();
    data.Render(view);
  }
  ASSERT_TRUE(testing_support::SaveWindowPng(view, "chat_history_view"));
}

TEST(ChatScreens, HistoryWindowFirstOfTwoPages) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({}));
    return;
  }
  setenv("TZ", "UTC", 1);
  tzset();
  testing_support::EnsureWidgetApp();
  chat_test::FakeClient client;
  client.AddFriend("2001@chat.zarn.im", "王小明");
  for (int i = 0; i < 16; ++i) {
    jwtalk::Message m(jwtalk::Message::kChat);
    const bool peer = i % 2 == 0;
    m.from = net::Jid(peer ? "2001@chat.zarn.im" : "1001@chat.zarn.im");
    m.to = net::Jid(peer ? "1001@chat.zarn.im" : "2001@chat.zarn.im");
    m.body = peer ? "第 " + std::to_string(i) + " 条消息，你好！" : "Reply number " + std::to_string(i);
    m.time = 1709629503 + i * 3600 * 5;
    client.data->AddHistory(m);
  }
  chat_test::FakeViews views;
  jwtalk::ChatSession session(client, views);
  // The frame, its buttons, the paging text and the view take the built-in skin's looks.
  skin::InstallSkinBindings();
  appdata::RegisterDefaultSkinImages();
  auto frame = jwtalk::CreateHistoryFrame(&session, *client.data, "2001@chat.zarn.im", [] {});
  frame->SetRect(QRect(50, 50, 300, 500));
  auto* widget = dynamic_cast<QWidget*>(frame.get());
  ASSERT_NE(widget, nullptr);
  ASSERT_TRUE(testing_support::SaveWindowPng(*widget, "chat_history_window"));
}

}  // namespace
