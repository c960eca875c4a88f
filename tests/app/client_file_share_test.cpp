// File transfer as a new user of "./x run" meets it: the program's own Client, signed on to the
// local service, with its real chat windows. In the window with the first online demo friend a
// dropped file reaches the friend, who answers with its size and SHA-256; "send me a file"
// brings an offer that the user accepts in its row; "send me a picture" shows a placeholder
// that the friend's picture then fills.

#include "app/chat_session_adapter.h"
#include "app/client.h"
#include "chat/chat_session.h"
#include "chat/chat_window.h"
#include "chat/chat_window_views.h"
#include "chat/conversation.h"
#include "chat_window_probe.h"
#include "client_test_support.h"
#include "config/config_impl.h"
#include "local_service_client.h"
#include "skin/bind/skin_items.h"
#include "storage/buddy.h"
#include "storage/jid_convert.h"
#include "support/fixtures.h"
#include "support/local_service.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::LocalService;

bool WaitFor(const std::function<bool()>& done) {
  return testing_support::WaitUntilProcessingEvents(done, 60s);
}

void Say(ChatWindow& window, const QString& text) {
  QTest::keyClicks(&window.input(), text);
  QTest::keyClick(&window.input(), Qt::Key_Return, Qt::ControlModifier);
}

// A drop from a file manager: the file's URL, onto the window.
void DropFile(ChatWindow& window, const fs::path& path) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path.string()))});
  const QPoint at = window.rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &drop);
}

TEST(ClientFileShareScreens, TheFirstOnlineDemoFriendTakesADropSendsAFileAndAPicture) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  testing_support::TempDir dir;
  LocalService service(dir.path() / "service", {});
  ASSERT_TRUE(service.Start()) << service.ReadOutput();
  const LocalServiceClientSetup setup(service, dir.path() / "home", "EN-US", appdata::kLangEnUs);
  // As start-up lays out the documents folder.
  const fs::path documents = dir.path() / "documents";
  fs::create_directories(documents / "clipimg");
  jwbase::AppConfig().SetValue("run.document-dir", documents.string());

  FakeScheduler* clock = nullptr;
  ClientParts parts = LocalServiceClientParts(clock);
  ChatSession* chat = nullptr;
  parts.chat_session = [views = std::make_shared<ChatWindowViews>(), &chat](Client& owner) {
    auto made = std::make_unique<ChatSessionAdapter>(owner, *views);
    views->Attach(&made->session());
    chat = &made->session();
    return made;
  };
  parts.main_window = [](Client&, int) { return std::make_unique<FakeMainWindow>(); };
  Client client(std::move(parts));
  client.Run(false, false, false, "");
  // The log-in panel loads the friends first: their presences find them when the chat log-in
  // brings them, before the roster.
  const std::string token = LoadDemoSocialProfile(service);
  ASSERT_FALSE(token.empty());
  client.SetAccessToken(jwbase::SecretString(token));
  ASSERT_TRUE(client.CheckStart(LocalService::kDemoNode));
  ASSERT_TRUE(LogInDemoAccount(client, *clock));

  // The first friend of the data set is online with file transfer; the friend list opens the
  // chat with a double-click.
  const net::Jid friend_jid(UidToJidText("-" + std::to_string(LocalService::kDemoUid + 1)));
  Buddy* buddy = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    buddy = client.GetDataManager()->FindBuddy(friend_jid);
    if (buddy == nullptr) {
      return false;
    }
    for (const auto& [resource, entry] : buddy->resources) {
      if (entry.status.share) {
        return true;
      }
    }
    return false;
  })) << "the demo friend comes online with file transfer";
  Conversation* conversation = chat->OpenChatWith(*buddy);
  ASSERT_NE(conversation, nullptr);
  auto* window = dynamic_cast<ChatWindow*>(conversation->window.get());
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(WaitFor([&] {
    return window->window()->windowHandle() != nullptr &&
           window->window()->windowHandle()->isExposed();
  }));

  // A dropped file goes to the friend, who says what arrived.
  const fs::path report = dir.path() / "report.bin";
  {
    std::mt19937 random(7);
    std::string bytes(512 * 1024 + 11, '\0');
    for (char& c : bytes) {
      c = static_cast<char>(random());
    }
    std::ofstream(report, std::ios::binary) << bytes;
  }
  DropFile(*window, report);
  ASSERT_TRUE(WaitFor([&] {
    const auto rows = probe::TransferRows(*window);
    return rows.size() == 1 && rows[0]->state() >= FS_COMPLETE &&
           !probe::LastLineWords(*window, "received").empty();
  })) << probe::HistoryText(*window);
  FileShareCtrl* sent = probe::TransferRows(*window)[0];
  EXPECT_EQ(sent->state(), FS_COMPLETE);
  EXPECT_EQ(sent->end_label().text().toStdString(), "发送完成");
  EXPECT_EQ(
      probe::LastLineWords(*window, "received"),
      (std::vector<std::string>{"received", "report.bin", std::to_string(fs::file_size(report)),
                                "sha256", testing_support::Sha256HexOfFile(report)}));

  // "send me a file": the friend names a file and offers it; the user accepts it in its row.
  Say(*window, "send me a file");
  FileShareCtrl* offered = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    const auto rows = probe::TransferRows(*window);
    offered = rows.size() == 2 ? rows[1] : nullptr;
    return offered != nullptr && offered->state() == FS_OFFER;
  })) << probe::HistoryText(*window);
  QTest::mouseClick(&offered->link(FileShareCtrl::Link::kAccept), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return offered->state() >= FS_COMPLETE; }));
  EXPECT_EQ(offered->state(), FS_COMPLETE);
  EXPECT_FALSE(offered->link(FileShareCtrl::Link::kOpenFile).isHidden());
  const std::vector<std::string> sending = probe::LastLineWords(*window, "sending");
  ASSERT_EQ(sending.size(), 5u) << probe::HistoryText(*window);
  EXPECT_EQ(std::to_string(fs::file_size(documents / sending[1])), sending[2]);
  EXPECT_EQ(testing_support::Sha256HexOfFile(documents / sending[1]), sending[4]);

  // "send me a picture": a placeholder, then the friend's own picture in its place.
  Say(*window, "send me a picture");
  ASSERT_TRUE(WaitFor([&] { return probe::Clips(*window).size() == 1; }))
      << probe::HistoryText(*window);
  ASSERT_TRUE(WaitFor([&] { return probe::ShowsItsPicture(probe::Clips(*window)[0]); }))
      << "the placeholder is filled";
  const ClipImage shown = probe::Clips(*window)[0];
  const QImage original(QString::fromStdString(
      (service.state() / "fileshare" / ("outbox-" + friend_jid.node()) / (shown.sha1 + ".png"))
          .string()));
  EXPECT_TRUE(probe::SamePixels(shown.image, original));
  EXPECT_TRUE(fs::exists(documents / "clipimg" / (shown.sha1 + ".png")));
  EXPECT_EQ(probe::TransferRows(*window).size(), 2u) << "a picture has no row";
  EXPECT_EQ(skin::GetSkinItemKey(window->window()), "window_chat") << "the skin's caption";
  ASSERT_TRUE(testing_support::SaveWindowPng(*window->window(), "client_file_share_chat"));
}

}  // namespace
}  // namespace jwtalk
