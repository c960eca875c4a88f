#pragma once

#include <QString>

class QWidget;

namespace ctrls {

// The desktop's Save As dialog over `owner`: answers the chosen path, or an empty text when the
// user cancelled or `owner` (or its window) was deleted while the dialog was open. A caller that
// may be that owner checks that it still exists before it goes on. UI thread.
[[nodiscard]] QString AskSaveFile(QWidget* owner, const QString& title, const QString& folder,
                                  const QString& name, const QString& filters,
                                  const QString& default_suffix);

}  // namespace ctrls
