#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

namespace platform {

// The lock and unlock notices of the desktop session: the login manager's Lock and Unlock of
// this process's own session (system bus) and the screen saver's ActiveChanged (session bus).
// A source that is not there is left out. UI thread.
class SessionLockMonitor : public QObject {
  Q_OBJECT

 public:
  SessionLockMonitor(QDBusConnection session_bus, QDBusConnection system_bus);
  // True when at least one source was subscribed.
  bool Start();

  std::function<void(bool locked)> WhenLockChanged;

 private Q_SLOTS:
  void OnLock();
  void OnUnlock();
  void OnScreenSaverActive(bool active);

 private:
  void Report(bool locked);

  QDBusConnection session_bus_;
  QDBusConnection system_bus_;
  bool locked_ = false;
};

}  // namespace platform
