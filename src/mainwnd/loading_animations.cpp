#include "mainwnd/loading_animations.h"

#include "net/logging.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace jwtalk {

bool InstallLoadingAnimations(const std::string& folder) {
  const QDir target(QString::fromStdString(folder));
  if (!target.mkpath(".")) {
    net::LogLine(net::LogSeverity::kWarning) << "no data folder for the loading animations";
    return false;
  }
  bool all = true;
  for (const char* name : {"loging_loading.gif", "chat_loading.gif"}) {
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
    QFile::remove(path);
    all = copy.rename(path) && all;
  }
  return all;
}

}  // namespace jwtalk
