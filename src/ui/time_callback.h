#pragma once

#include <functional>

class QObject;

namespace ui {

// The framework's time callbacks, on Qt timers. A callback belongs to its owner: it runs on
// the owner's thread (the UI thread for widgets) and dies with the owner, so it can never run
// after the owner is destroyed. Callbacks are keyed by (owner, id): setting one again replaces
// the pending one. A negative delay repeats every |delay| milliseconds until killed.
void SetTimeCallback(QObject* owner, int delay_ms, std::function<void()> callback, int id = 0);
void KillTimeCallback(QObject* owner, int id = 0);
// Every pending callback of the owner, whatever its id.
void KillAllTimeCallbacks(QObject* owner);
[[nodiscard]] bool ExistsTimeCallback(const QObject* owner, int id = 0);

}  // namespace ui
