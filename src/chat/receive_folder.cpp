/*
 * Picks the folder for received files from two settings in turn, and finds a themed icon from a
 * file name alone.
 */
#include "chat/receive_folder.h"

#include "config/config_impl.h"
#include "config/user_config_manager.h"

#include <QIcon>
#include <QMimeDatabase>

#include <filesystem>
#include <system_error>

namespace jwtalk {

std::string GetReceiveFolder(UserConfigManager* config) {
  std::string folder = config != nullptr ? config->GetString("fs.local-folder") : std::string();
  if (folder.empty()) {
    folder = jwbase::AppConfig().GetString("run.document-dir");
  }
  // A failed creation is ignored: the path is returned all the same, and it is empty when neither
  // setting has a value.
  if (!folder.empty()) {
    std::error_code error;
    (void)std::filesystem::create_directory(folder, error);  // one level, as asked
  }
  return folder;
}

QImage GetFileTypeIcon(const std::string& name, int size) {
  const QMimeType type =
      QMimeDatabase().mimeTypeForFile(QString::fromStdString(name), QMimeDatabase::MatchExtension);
  QIcon icon = QIcon::fromTheme(type.iconName());
  // Themes often lack the exact type's icon but have the one for its broader family.
  if (icon.isNull()) {
    icon = QIcon::fromTheme(type.genericIconName());
  }
  return icon.isNull() ? QImage() : icon.pixmap(size, size).toImage();
}

}  // namespace jwtalk
