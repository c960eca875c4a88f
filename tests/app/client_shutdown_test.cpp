// The end of the program: what SIGTERM and the end of the desktop session save before the event
// loop ends (the contacts reach the account file, and the records stay for the windows that
// still show them), and the user's quit ending the loop.

#include "app/instance_window.h"
#include "platform/message_channel.h"
#include "signed_on_client_test.h"
#include "storage/account_db.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <fstream>

#include <SQLiteCpp/SQLiteCpp.h>

namespace jwtalk {
namespace {

using ClientShutdownTest = SignedOnClientTest;

TEST_F(ClientShutdownTest, SavingWritesTheContactsAndKeepsTheRecordsTheWindowsShow) {
  DataManager& data = *client_->GetDataManager();
  const net::Jid jid("1002@" + ChatServerDomain());
  Buddy* alice = data.AddBuddyInGroup(jid, "Friends");
  ASSERT_NE(alice, nullptr);
  alice->name = "Alice";

  client_->SaveForShutdown();

  // The event loop still runs (a paint of the friend list, or a session that goes on after
  // saving), so the record must still be there.
  EXPECT_EQ(data.FindBuddy(jid), alice);
  EXPECT_EQ(alice->GetDisplayName(), "Alice");
  std::string account_path;
  std::string feed_path;
  GetAccountDbPaths("4711", account_path, feed_path);
  const auto db = data.OpenDbFile(account_path);
  ASSERT_NE(db, nullptr);
  SQLite::Statement name(*db, "select name from buddy where jid = ?");
  name.bind(1, jid.Str());
  ASSERT_TRUE(name.executeStep());
  EXPECT_EQ(name.getColumn(0).getString(), "Alice");
}

TEST_F(ClientShutdownTest, QuittingEndsTheLoopWhileAWindowStaysOpenOnClose) {
  // A window that stays open on a close request, as a chat dock that closes its chats does.
  class KeepsOpen final : public QWidget {
   protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
  } window;
  window.show();
  QTimer::singleShot(0, [this] { client_->Quit(); });
  // Only if the quit did not end the loop.
  QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_EQ(client_->GetDataManager(), nullptr) << "the account session ended first";
}

// A tray shaped as the desktop's: it owns the menu it fills and pops up, so the menu goes with
// the instance window.
class MenuTray final : public InstanceTray {
 public:
  bool Show(bool) override { return true; }
  void SetIcon(const QImage&) override {}
  void SetTip(const QString&) override {}
  void ShowBalloon(const QString&, const QString&, int) override {}

  // Opens the menu and clicks its entry `text`, as the user does.
  void Choose(const QString& text) {
    menu_.clear();
    WhenMenu(menu_);
    menu_.popup(QPoint(10, 10));
    for (QAction* action : menu_.actions()) {
      if (action->text() == text) {
        QTest::mouseClick(&menu_, Qt::LeftButton, {}, menu_.actionGeometry(action).center());
        return;
      }
    }
    ADD_FAILURE() << "no entry " << text.toStdString();
  }

 private:
  QMenu menu_;
};

// The Client with the desktop's instance window (its control channel and hot keys), while the
// connection is closed.
class ClientQuitTest : public SignedOnClientTest {
 protected:
  std::unique_ptr<InstanceWindowPort> MakeInstanceWindow(Client& client) override {
    InstanceWindow::Options options;
    options.tray = [this] {
      auto tray = std::make_unique<MenuTray>();
      tray_ = tray.get();
      return tray;
    };
    std::filesystem::create_directories(dir_ / "skins");
    options.skins_folder = dir_ / "skins";
    options.load_default_skin = [] {};
    options.fullscreen_probe = [] { return std::optional<bool>(false); };
    options.prompt_ok = [](QWidget*, const QString&) {};  // no display: hot keys fail to register
    auto window = std::make_unique<InstanceWindow>(client, std::move(options));
    EXPECT_TRUE(window->Init());
    return window;
  }

  // Runs the event loop until the quit ends it: 0, or 1 when it was not ended.
  int RunUntilQuit() {
    QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });
    return QCoreApplication::exec();
  }

  MenuTray* tray_ = nullptr;
};

TEST_F(ClientQuitTest, QuittingThroughTheControlChannelEndsTheLoopOnceTheMessageIsDone) {
  ASSERT_NE(client_->GetInstanceWindow(), nullptr);
  platform::WindowHandle handle = 0;
  std::ifstream(InstanceWindow::ControlChannelFile()) >> handle;
  ASSERT_NE(handle, 0u);
  ASSERT_TRUE(platform::PostChannelMessage(handle, InstanceWindow::ControlMessage(),
                                           InstanceWindow::kQuit, 0));
  EXPECT_EQ(RunUntilQuit(), 0);
  EXPECT_EQ(client_->GetInstanceWindow(), nullptr);
  EXPECT_EQ(client_->GetDataManager(), nullptr);
}

TEST_F(ClientQuitTest, TheTraysLogoutEndsTheLoopOnceItsMenuIsDone) {
  client_->GetInstanceWindow()->ShowTrayIcon();
  ASSERT_NE(tray_, nullptr);
  QTimer::singleShot(0, [this] { tray_->Choose(QStringLiteral("Logout(&X)")); });
  EXPECT_EQ(RunUntilQuit(), 0);
  EXPECT_EQ(client_->GetInstanceWindow(), nullptr);
}

}  // namespace
}  // namespace jwtalk
