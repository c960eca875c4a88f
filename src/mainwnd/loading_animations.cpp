/*
 * Writes the animations built into the program out as ordinary files and works out the path they
 * are loaded from. A file is first written whole under a temporary name, so a failed write leaves
 * the older copy in place.
 */
#include "mainwnd/loading_animations.h"

#include "appdata/app_constants.h"
#include "base/system_routines.h"
#include "net/logging.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <filesystem>

namespace jwtalk {

bool InstallLoadingAnimations(const std::string& folder) {
  const QDir target(QString::fromStdString(folder));
  if (!target.mkpath(".")) {
    net::LogLine(net::LogSeverity::kWarning) << "no data folder for the loading animations";
    return false;
  }
  // One failed file does not stop the others; it only makes the final answer false.
  bool all = true;
  for (const char* name : {"loging_loading.gif", "chat_loading.gif", "loading.gif"}) {
    QFile shipped(QStringLiteral(":/loading/") + name);
    const QString path = target.filePath(name);
    QFile copy(path + ".new");
    if (!shipped.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly) ||
        copy.write(shipped.readAll()) != shipped.size() || !copy.flush()) {
      net::LogLine(net::LogSeverity::kWarning) << "cannot install " << name;
      copy.remove();
      all = false;
      continue;
    }
    copy.close();
    // QFile::rename does not overwrite an existing file, so the older copy has to go first.
    QFile::remove(path);
    all = copy.rename(path) && all;
  }
  return all;
}

std::string LoadingAnimationPath(const std::string& file_name) {
  std::string common;
  std::string user;
  std::string documents;
  jwbase::GetSystemFolders(common, user, documents);
  return (std::filesystem::path(user) / std::string(appdata::AppConstants::AppName) / file_name)
      .string();
}

}  // namespace jwtalk
