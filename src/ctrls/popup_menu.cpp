#include "ctrls/popup_menu.h"

#include <QMenu>
#include <QPointer>

namespace ctrls {

QAction* ExecPopupMenu(QWidget& owner, QPoint global_pos, const std::function<void(QMenu&)>& fill) {
  const QPointer<QMenu> menu = new QMenu(&owner);
  fill(*menu);
  QAction* chosen = menu->exec(global_pos);
  if (menu.isNull()) {
    return nullptr;  // it went with its owner
  }
  // Later, so that the caller can still tell the chosen action by the ones it added.
  menu->deleteLater();
  return chosen;
}

}  // namespace ctrls
