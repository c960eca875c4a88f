// Pictures of the input editor, the history view and the history window for a person to look
// at, drawn on an X server of their own with the CJK font.

#include "appdata/default_skin.h"
#include "chat/chat_edit.h"
#include "chat/chat_rich_objects.h"
#include "chat/chat_session.h"
#include "chat/clip_inserter.h"
#include "chat/history_edit.h"
#include "chat/history_frame.h"
#include "chat/history_window.h"
#include "chat_test_env.h"
#include "skin/bind/skin_items.h"
#include "support/builtin_skin.h"
#include "support/qt_widget_app.h"
#include "support/screenshot.h"

#include <QPainter>
#include <QScrollBar>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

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
  editor.InsertObject(jwtalk::MakeFaceObject(DrawnFace(u":(", Qt::red)), editor.GetLength(), true);
  const std::u16string more = u"\nA picture: ";
  editor.InsertText(&more);
  jwtalk::ClipInserter::InsertImage(editor, Landscape());
  const std::u16string tail = u" and a longwordthatwrapsattheedgeofthewindow.";
  editor.InsertText(&tail);
  editor.SetSelection(6, 11);  // "there"
  ASSERT_TRUE(testing_support::SaveWindowPng(editor, "chat_input_editor"));
}

// One message as the chat window shows it: the header line, then the rendered body.
void ShowMessage(jwtalk::HistoryEdit& view, jwtalk::ChatSession& session, bool own,
                 const std::string& name, const std::string& time, const std::string& body) {
  view.SetParagraphSpacing(5, 0, 0);
  view.SetFormat(own ? session.GetSelfNameFormat() : session.GetOtherNameFormat());
  view.AppendText(name + "  ");
  view.SetFormat(session.GetTimeFormat());
  view.AppendText(time);
  view.EndLine(true);
  view.SetParagraphSpacing(3, 0, 2);
  jwtalk::Message m = chat_test::Incoming("2001@chat.zarn.im/TalkProxy_9", body);
  jwtalk::ChatData& data = session.GetChatData();
  data.FromMessage(m.from.Str(), m, nullptr, nullptr);
  data.format = session.GetFontFormat();
  data.Render(view);
}

// A history view of a chat window's size with the session whose formats its lines take.
struct HistoryViewScene {
  HistoryViewScene() {
    view.resize(340, 260);
    view.setStyleSheet(QStringLiteral("background: white"));
  }
  chat_test::FakeClient client;
  chat_test::FakeViews views;
  jwtalk::ChatSession session{client, views};
  jwtalk::HistoryEdit view;
};

TEST(ChatScreens, HistoryViewWithAConversation) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({}));
    return;
  }
  testing_support::EnsureWidgetApp();
  HistoryViewScene scene;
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
    ShowMessage(scene.view, scene.session, line.own, line.name, line.time, line.body);
  }
  ASSERT_TRUE(testing_support::SaveWindowPng(scene.view, "chat_history_view"));
}

// Four hundred messages at once, as a chat opens with its stored history: the view shows the
// last lines at its end; scrolled up line by line it shows the lines above, laid out as they
// come into view, without gaps or overlaps.
TEST(ChatScreens, HistoryViewWithALongConversation) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({}));
    return;
  }
  testing_support::EnsureWidgetApp();
  HistoryViewScene scene;
  jwtalk::HistoryEdit& view = scene.view;
  view.show();
  view.BeginBulk();
  for (int i = 1; i <= 400; ++i) {
    const bool own = i % 2 == 0;
    std::string body = "Message " + std::to_string(i) + ": 明天下午三点开会";
    if (i % 3 == 0) {
      body += "，别忘了带电脑和昨天的会议记录，还有投影仪的转接头 :)";
    }
    // One a minute from 08:00, so that the times run on as a real conversation's do.
    const QString time = QString::asprintf("%02d:%02d:00", 8 + i / 60, i % 60);
    ShowMessage(view, scene.session, own, own ? "Me" : "Ann", time.toStdString(), body);
  }
  view.EndBulk();
  ASSERT_TRUE(testing_support::SaveWindowPng(view, "chat_history_view_long_end"));
  for (int step = 0; step < 40; ++step) {
    view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  }
  ASSERT_TRUE(testing_support::SaveWindowPng(view, "chat_history_view_long_scrolled"));
}

// A hundred pages: the newest opens at its top, and the paging text shows whole.
TEST(ChatScreens, HistoryWindowNewestOfAHundredPages) {
  if (!InScreenChild()) {
    ASSERT_TRUE(RunThisTestOnXvfb({}));
    return;
  }
  setenv("TZ", "UTC", 1);
  tzset();
  testing_support::EnsureWidgetApp();
  chat_test::FakeClient client;
  client.AddFriend("2001@chat.zarn.im", "王小明");
  for (int i = 0; i < 1500; ++i) {
    jwtalk::Message m(jwtalk::Message::kChat);
    const bool peer = i % 2 == 0;
    m.from = net::Jid(peer ? "2001@chat.zarn.im" : "1001@chat.zarn.im");
    m.to = net::Jid(peer ? "1001@chat.zarn.im" : "2001@chat.zarn.im");
    m.body =
        peer ? "第 " + std::to_string(i) + " 条消息，你好！" : "Reply number " + std::to_string(i);
    m.time = 1709629503 + i * 3600 * 5;
    client.data->AddHistory(m);
  }
  chat_test::FakeViews views;
  jwtalk::ChatSession session(client, views);
  // The frame, its buttons, the paging text and the view take the built-in skin's looks.
  testing_support::UseBuiltInSkin();
  auto frame = jwtalk::CreateHistoryFrame(&session, *client.data, "2001@chat.zarn.im", [] {});
  frame->SetRect(QRect(50, 50, 300, 500));
  auto* widget = dynamic_cast<QWidget*>(frame.get());
  ASSERT_NE(widget, nullptr);
  ASSERT_TRUE(testing_support::SaveWindowPng(*widget, "chat_history_window"));
  auto* history = widget->findChild<jwtalk::HistoryWindow*>();
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(history->paging_text().text(), QStringLiteral("The 100 page/100 page"));
  EXPECT_EQ(history->view().verticalScrollBar()->value(), 0);
  EXPECT_GT(history->view().verticalScrollBar()->maximum(), 0);
  EXPECT_TRUE(testing_support::NamedControlsAreDrawn(*widget, {"history_pagingtext"}));
}

}  // namespace
