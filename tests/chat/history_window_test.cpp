// The history window on a real account database, and its export.

#include "chat/history_window.h"

#include "appdata/default_skin.h"
#include "chat/chat_session.h"
#include "chat/history_frame.h"
#include "chat/history_text.h"
#include "chat_test_env.h"
#include "ctrls/ctrl_frame.h"
#include "ctrls/nc_frame.h"
#include "skin/bind/skin_items.h"
#include "support/qt_widget_app.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using jwtalk::HistoryWindow;
using jwtalk::Message;

namespace {

// Opens HistoryWindow on an account database filled by each test and reads back its lines, paging
// text, buttons and geometry. The fixture fixes the time zone, creates the client with one friend
// and offers Add to store messages directly in the database. The window reads them when it is
// built, so messages are added first, except where the export has to pick up later ones. Dialogs
// are answered by callbacks set on the window, apart from one test that opens the real dialog. The
// end of the file covers the frame around the window, its skin and the time formatting.
constexpr char kPeer[] = "2001@chat.zarn.im";
constexpr char kSelf[] = "1001@chat.zarn.im";
// 2024-03-05 09:05:03 UTC.
constexpr int64_t kMarch5 = 1709629503;

std::vector<std::string> Lines(HistoryWindow& w) {
  std::vector<std::string> out;
  for (QTextBlock b = w.view().document()->begin(); b.isValid(); b = b.next()) {
    out.push_back(b.text().toStdString());
  }
  return out;
}

class HistoryWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected dates and hours are written in UTC. Changing the variable is not enough: tzset
    // makes the C library read it again.
    setenv("TZ", "UTC", 1);
    tzset();
    testing_support::EnsureWidgetApp();
    client_ = std::make_unique<chat_test::FakeClient>();
    client_->AddFriend(kPeer, "Ann");
  }

  void Add(const std::string& body, int64_t time, bool from_peer = true) {
    Message m(Message::kChat);
    // Sender and receiver swap with the direction; the window tells own messages from the peer's
    // by them.
    m.from = net::Jid(from_peer ? kPeer : kSelf);
    m.to = net::Jid(from_peer ? kSelf : kPeer);
    m.body = body;
    m.time = time;
    client_->data->AddHistory(m);
  }

  std::unique_ptr<chat_test::FakeClient> client_;
};

TEST_F(HistoryWindowTest, NoMessagesShowOnePageAndNoSaveAs) {
  HistoryWindow w(client_->data.get(), kPeer);
  w.resize(300, 500);
  // An empty history still counts as one page.
  EXPECT_EQ(w.paging_text().text(), QStringLiteral("The 1 page/1 page"));
  EXPECT_TRUE(w.save_as().isHidden());
  EXPECT_EQ(Lines(w), (std::vector<std::string>{""}));
}

TEST_F(HistoryWindowTest, PagesOfFifteenNewestFirst) {
  // One message more than fits on a page: the newest fifteen, m1 to m15, fill page 0 and m0 is
  // left alone on page 1.
  for (int i = 0; i < 16; ++i) {
    Add("m" + std::to_string(i), kMarch5 + i);
  }
  HistoryWindow w(client_->data.get(), kPeer);
  EXPECT_EQ(w.pages(), 2);
  // The index counts from the newest page but the text counts from the oldest: of 2 pages, index 0
  // reads as 2 and index 1 as 1.
  EXPECT_EQ(w.paging_text().text(), QStringLiteral("The 2 page/2 page"));
  const std::vector<std::string> page0 = Lines(w);
  ASSERT_GE(page0.size(), 4u);
  EXPECT_EQ(page0[0], "Date:2024- 3- 5");
  EXPECT_EQ(page0[1], "──────────────────────");
  // One second after kMarch5. Single digits are padded with a space, which also explains the two
  // spaces after the name.
  EXPECT_EQ(page0[2], "Ann  9: 5: 4");
  EXPECT_EQ(page0[3], "m1") << "the newest fifteen, oldest first";
  w.GoToPage(1);
  EXPECT_EQ(w.paging_text().text(), QStringLiteral("The 1 page/2 page"));
  EXPECT_EQ(Lines(w), (std::vector<std::string>{"Date:2024- 3- 5", "──────────────────────",
                                                "Ann  9: 5: 3", "m0", ""}));
  // Index 2 is past the last page, so the window stays on index 1.
  w.GoToPage(w.page() + 1);  // previous page on the oldest
  EXPECT_EQ(w.page(), 1);
}

TEST_F(HistoryWindowTest, DateHeadersShakeNoticeAndDelete) {
  Add("hello", kMarch5);
  // Exactly one day later, which brings a second date header. The message is the user's own, so
  // the notice below is worded for the sender.
  Add("the 闪屏 notice", kMarch5 + 86400, /*from_peer=*/false);
  chat_test::FakeViews views;
  jwtalk::ChatSession session(*client_, views);
  HistoryWindow w(client_->data.get(), kPeer);
  w.SetSession(&session);
  // The constructor has already drawn the page without a session, so it is drawn again now that
  // there is one.
  w.RenderHistory();
  const std::vector<std::string> lines = Lines(w);
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[0], "Date:2024- 3- 5");
  EXPECT_EQ(lines[3], "hello");
  EXPECT_EQ(lines[4], "") << "an empty line before the second date";
  EXPECT_EQ(lines[5], "Date:2024- 3- 6");
  EXPECT_EQ(lines[8], "您发送了一个闪屏");

  QString asked;
  // Takes the place of the question box and answers yes. The click is handled before mouseClick
  // returns, so the text can be checked right after it.
  w.AskYesNo = [&](const QString& text) {
    asked = text;
    return true;
  };
  QTest::mouseClick(&w.delete_button(), Qt::LeftButton);
  EXPECT_EQ(asked.toStdString(), std::string(jwtalk::kDeleteHistoryPrompt));
  EXPECT_EQ(asked.toUtf8().count('\1'), 2);
  EXPECT_EQ(Lines(w), (std::vector<std::string>{""}));
  EXPECT_TRUE(w.save_as().isHidden());
  EXPECT_EQ(w.paging_text().text(), QStringLiteral("The 1 page/1 page"))
      << "the page count is not taken again";
}

TEST_F(HistoryWindowTest, ChildrenAndLabels) {
  HistoryWindow w(client_->data.get(), kPeer);
  w.resize(300, 500);
  w.show();
  EXPECT_EQ(w.delete_button().text(), QStringLiteral("Delete"));
  EXPECT_EQ(w.save_as().geometry(), QRect(74, 5, 30, 15));
  // At the right edge, at least 105 wide, as wide as the text needs.
  const QRect paging = w.paging_text().geometry();
  // QRect::right() is left + width - 1, so 299 is the last pixel column of a window 300 wide.
  EXPECT_EQ(paging.right(), 299);
  EXPECT_EQ(paging.top(), 470);
  EXPECT_EQ(paging.height(), 20);
  EXPECT_GE(paging.width(), 105);
  // 25 + 445 = 470: the view ends where the paging text begins.
  EXPECT_EQ(w.view().geometry(), QRect(0, 25, 300, 445));
}

// Ten pages and more: the whole paging text shows, and every page opens at its first line
// however the window is sized after it was drawn.
TEST_F(HistoryWindowTest, EachPageOpensAtItsTopAndThePagingTextShowsWhole) {
  // 150 messages at fifteen a page make ten pages, so the paging text has a two-digit number to
  // fit in.
  for (int i = 0; i < 150; ++i) {
    Add("message " + std::to_string(i) + " with some words to make the page long", kMarch5 + i);
  }
  HistoryWindow w(client_->data.get(), kPeer);
  w.resize(300, 300);
  w.show();
  QCoreApplication::processEvents();
  ASSERT_EQ(w.pages(), 10);
  const QScrollBar& bar = *w.view().verticalScrollBar();
  EXPECT_GT(bar.maximum(), 0);
  EXPECT_EQ(bar.value(), 0) << "the first page, drawn before the window had its size";
  for (const int page : {0, 4, 9}) {
    SCOPED_TRACE(page);
    w.GoToPage(page);
    w.resize(320, 340);  // the size comes after the page was drawn
    QCoreApplication::processEvents();
    EXPECT_GT(bar.maximum(), 0) << "the page is longer than the view";
    EXPECT_EQ(bar.value(), 0);
    // Back to the first size, so that the resize for the next page is a real change again.
    w.resize(300, 300);
  }
  const QLabel& text = w.paging_text();
  EXPECT_EQ(text.text(), QStringLiteral("The 1 page/10 page"));
  // The measured width of the text must fit into the label, otherwise its end would be cut off on
  // screen.
  EXPECT_LE(text.fontMetrics().horizontalAdvance(text.text()), text.contentsRect().width());
  EXPECT_EQ(text.geometry().right(), w.width() - 1);
  EXPECT_GE(text.geometry().left(), 136) << "clear of the paging buttons";
}

TEST_F(HistoryWindowTest, ExportGoldenBytesIncludeLaterMessages) {
  Add("first", kMarch5);
  HistoryWindow w(client_->data.get(), kPeer);
  // The window was built when one message existed. The export has to read the database again, as
  // these fifteen and the one after them do not fit the single page it counted.
  for (int i = 0; i < 15; ++i) {
    Add("later " + std::to_string(i), kMarch5 + 10 + i);  // after the window counted its pages
  }
  Add("two\nlines 闪屏", kMarch5 + 100, /*from_peer=*/false);
  const std::string path = (client_->home / "export.txt").string();
  w.AskSavePath = [&](const QString& proposed) {
    EXPECT_FALSE(proposed.isEmpty());
    return QString::fromStdString(path);
  };
  w.OnSaveAs();
  // Opened in binary so that the \r\n pairs are compared just as they were written.
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  ASSERT_GE(text.size(), 3u);
  // The UTF-8 byte order mark.
  EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  const std::string first = "Ann (2024- 3- 5  9: 5: 3) 说：\r\n  first\r\n\r\n";
  EXPECT_EQ(text.substr(3, first.size()), first);
  EXPECT_NE(text.find("later 14\r\n"), std::string::npos);
  // 100 seconds after 9:05:03 is 9:06:43. The line break inside the body remains a bare \n while
  // the export's own lines end in \r\n, and the notice text is not replaced as it is in the
  // window.
  const std::string own = " (2024- 3- 5  9: 6:43) 说：\r\n  two\r\nlines 闪屏\r\n\r\n";
  EXPECT_EQ(text.substr(text.size() - own.size()), own) << "the body as stored";
}

TEST_F(HistoryWindowTest, AWindowDeletedWhileItsSaveAsIsOpenWritesNothing) {
  Add("hello", kMarch5);
  // On the heap because deleteLater destroys it; the test must not delete it again.
  auto* w = new HistoryWindow(client_->data.get(), kPeer);
  w->show();
  const QPointer<HistoryWindow> alive(w);
  // Fires inside the event loop that the dialog runs, so the window disappears while its own
  // OnSaveAs is still on the stack. That function must not touch the window after the dialog
  // returns without checking that it still exists.
  QTimer::singleShot(50, w, [w] { w->deleteLater(); });  // the chat session lets it go
  // Only if the dialog stayed open: cancel it, so that the test fails instead of hanging.
  const QObject fallback;
  // The local object is the timer's context: when the test ends earlier, the timer goes with it
  // and cannot close a dialog of a later test.
  QTimer::singleShot(20000, &fallback, [] {
    if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
  });
  w->OnSaveAs();  // the desktop's own dialog
  EXPECT_TRUE(alive.isNull());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(HistoryWindowTest, ExportWritesWholeOrReportsFailure) {
  const std::string path = (client_->home / "old.txt").string();
  // The temporary stream is closed at the end of this statement, so the old content is on disk
  // before the export replaces it.
  std::ofstream(path) << "old";
  EXPECT_TRUE(jwtalk::WriteHistoryExport(path, "new"));
  std::ifstream in(path);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "new");
  // The directory does not exist, so the file cannot be created; the function has to answer false
  // and leave nothing behind.
  const std::string nowhere = (client_->home / "missing" / "x.txt").string();
  EXPECT_FALSE(jwtalk::WriteHistoryExport(nowhere, "new"));
  EXPECT_FALSE(std::filesystem::exists(nowhere));
}

TEST_F(HistoryWindowTest, TheFrameReportsItsCloseAfterTheEvent) {
  Add("hello", kMarch5);
  bool closed = false;
  auto frame = jwtalk::CreateHistoryFrame(nullptr, *client_->data, kPeer, [&] { closed = true; });
  auto* window = dynamic_cast<QWidget*>(frame.get());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->size(), QSize(300, 500));
  window->show();
  window->close();
  // The report waits for the event loop. An owner that frees the frame in this callback would
  // otherwise destroy a widget in the middle of its close event.
  EXPECT_FALSE(closed) << "not inside the close event";
  QCoreApplication::processEvents();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(window->isVisible());
}

TEST_F(HistoryWindowTest, TheBuiltInSkinDressesTheWindowAndItsChildren) {
  // Bindings and images are registered before the windows are built, and the test asks for no
  // restyling afterwards.
  skin::InstallSkinBindings();
  appdata::RegisterDefaultSkinImages();
  jwtalk::HistoryWindow w(client_->data.get(), kPeer);
  EXPECT_EQ(w.paging_text().palette().color(QPalette::WindowText), QColor("#333333"));
  EXPECT_EQ(ctrls::FrameCount(w.view()), 1) << "the view's edge frame";
  EXPECT_EQ(skin::GetSkinItemKey(&w.view()), "history_edit");
  auto frame = jwtalk::CreateHistoryFrame(nullptr, *client_->data, kPeer, [] {});
  auto* nc = dynamic_cast<ctrls::NcCtrlBase*>(frame.get());
  ASSERT_NE(nc, nullptr);
  // Compares addresses: a style other than the shared default object must have been assigned.
  EXPECT_NE(nc->nc_style(), &ctrls::NcCtrlBase::Style::StyleDefault())
      << "the frame takes \"window_history\"";
}

TEST(HistoryTime, PaddingAndClamping) {
  // This test does not use the fixture, so it sets the time zone itself.
  setenv("TZ", "UTC", 1);
  tzset();
  const QDateTime t = jwtalk::LocalTimeFromSeconds(kMarch5);
  EXPECT_EQ(jwtalk::PaddedDate(t), "2024- 3- 5");
  EXPECT_EQ(jwtalk::PaddedTime(t), " 9: 5: 3");
  // These seconds lead to the year 5138; the result is held at the last day of 3000.
  EXPECT_EQ(jwtalk::LocalTimeFromSeconds(INT64_C(99999999999)).date(), QDate(3000, 12, 31));
}

}  // namespace
