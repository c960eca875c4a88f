#pragma once

#include <QImage>

#include <string>

namespace jwtalk {

class UserConfigManager;

// Where received files go: the user's "fs.local-folder" (when `config` is given), else the
// application's "run.document-dir". A missing folder is made (one level). UI thread.
[[nodiscard]] std::string GetReceiveFolder(UserConfigManager* config);

// The desktop's icon for files of that name's type (the file need not exist); a null image
// when the icon theme has none.
[[nodiscard]] QImage GetFileTypeIcon(const std::string& name, int size);

}  // namespace jwtalk
