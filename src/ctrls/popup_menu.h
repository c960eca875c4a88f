#pragma once

#include <QPoint>

#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace ctrls {

// Fills a popup menu of `owner` with `fill`, runs it at `global_pos` and answers the action
// chosen, or null. The menu is the owner's child on the heap: when the owner goes while the menu
// is open (a log-out, a window closed by a hot key, a toast that times out), it takes the menu
// with it and the answer is null, so the caller, whose object may be gone too, does nothing
// more. A menu on the caller's stack would be freed a second time there. The menu and its
// actions last until the event loop runs again. UI thread.
QAction* ExecPopupMenu(QWidget& owner, QPoint global_pos, const std::function<void(QMenu&)>& fill);

}  // namespace ctrls
