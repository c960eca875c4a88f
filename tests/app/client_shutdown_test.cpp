// The end of the program: what SIGTERM and the end of the desktop session save before the event
// loop ends (the contacts reach the account file, and the records stay for the windows that
// still show them), and the user's quit ending the loop.

#include "signed_on_client_test.h"
#include "storage/account_db.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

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

}  // namespace
}  // namespace jwtalk
