/*
 * Hands local paths to the desktop as file URLs. Opening goes through QDesktopServices, while
 * ShowFileInFolder asks the file manager over D-Bus and falls back to OpenLocalFolder when the bus
 * is not connected or the reply is an error.
 */
#include "platform/file_opener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>
#include <QUrl>

namespace platform {
namespace {

bool OpenUrl(const std::string& path) {
  if (path.empty()) {
    return false;
  }
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

}  // namespace

bool OpenLocalFile(const std::string& path) { return OpenUrl(path); }

bool OpenLocalFolder(const std::string& path) { return OpenUrl(path); }

void ShowFileInFolder(const std::string& path) {
  const QString file = QString::fromStdString(path);
  // Worked out up front and copied into the callback, since the reply arrives after this function
  // has returned. For /a/b.txt it is /a.
  const std::string folder = QFileInfo(file).absolutePath().toStdString();
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    (void)OpenLocalFolder(folder);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"),
      QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
  // Asked without blocking: a file manager started by the bus may take its time. The watcher
  // belongs to the application, so it outlives whoever asked.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), qApp);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [folder](QDBusPendingCallWatcher* done) {
                     if (done->isError()) {
                       (void)OpenLocalFolder(folder);
                     }
                     // The watcher is still emitting the signal handled here, so it is deleted
                     // from the event loop and not on the spot.
                     done->deleteLater();
                   });
}

}  // namespace platform
