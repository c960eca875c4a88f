// Received files shown to the desktop: as file: URLs, and in their folder through the file
// manager's ShowItems on a private session bus, else by opening the folder.

#include "platform/file_opener.h"

#include "support/qt_application.h"
#include "support/secret_service.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

// The desktop's URL opener, recording in place of the programs it would start.
class UrlRecorder final : public QObject {
  Q_OBJECT
 public:
  UrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
  ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
  std::vector<std::string> opened;

 public Q_SLOTS:
  void Open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }
};

// A file manager on the bus: records what it is asked to show.
class FileManager final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
 public:
  std::vector<QStringList> shown;

 public Q_SLOTS:
  void ShowItems(const QStringList& uris, const QString& /*startup_id*/) { shown.push_back(uris); }
};

TEST(FileOpener, AFileIsShownByTheFileManagerElseItsFolderOpens) {
  testing_support::EnsureQtApplication("platform_tests");
  ASSERT_TRUE(testing_support::PrivateSecretService::Available()) << "dbus-daemon is missing";
  testing_support::TempDir dir;
  testing_support::PrivateSecretService bus(dir.path());
  ASSERT_TRUE(bus.running());
  QDBusConnection manager_side = QDBusConnection::connectToBus(
      QString::fromLocal8Bit(std::getenv("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("fm"));
  ASSERT_TRUE(manager_side.isConnected());
  {
    FileManager manager;
    ASSERT_TRUE(manager_side.registerObject(QStringLiteral("/org/freedesktop/FileManager1"),
                                            &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(manager_side.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    UrlRecorder desktop;
    const std::string file = (dir.path() / "in box" / "a;b c.txt").string();
    ShowFileInFolder(file);
    ASSERT_TRUE(
        testing_support::WaitUntilProcessingEvents([&] { return !manager.shown.empty(); }, 30s));
    EXPECT_EQ(manager.shown[0],
              QStringList{QUrl::fromLocalFile(QString::fromStdString(file)).toString()});
    EXPECT_TRUE(desktop.opened.empty());

    // Without a file manager on the bus, the folder opens.
    ASSERT_TRUE(manager_side.unregisterService(QStringLiteral("org.freedesktop.FileManager1")));
    ShowFileInFolder(file);
    ASSERT_TRUE(
        testing_support::WaitUntilProcessingEvents([&] { return !desktop.opened.empty(); }, 30s));
    EXPECT_EQ(desktop.opened,
              std::vector<std::string>{
                  QUrl::fromLocalFile(QString::fromStdString((dir.path() / "in box").string()))
                      .toString()
                      .toStdString()});
    EXPECT_EQ(manager.shown.size(), 1u);
    EXPECT_TRUE(OpenLocalFile(file));
    EXPECT_EQ(desktop.opened.size(), 2u);
    EXPECT_FALSE(OpenLocalFile(""));
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("fm"));
}

}  // namespace
}  // namespace platform

#include "file_opener_test.moc"
