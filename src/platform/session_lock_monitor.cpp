/*
 * Merges two D-Bus sources into one locked state. Start subscribes to those it can reach, the
 * slots turn each signal into a bool, and Report calls WhenLockChanged when that differs from
 * locked_. The state begins as unlocked, so an unlock notice that comes first is not passed on.
 */
#include "platform/session_lock_monitor.h"

#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <unistd.h>

namespace platform {

SessionLockMonitor::SessionLockMonitor(QDBusConnection session_bus, QDBusConnection system_bus)
    : session_bus_(std::move(session_bus)), system_bus_(std::move(system_bus)) {}

bool SessionLockMonitor::Start() {
  bool subscribed = false;
  if (session_bus_.isConnected()) {
    // The empty service name accepts the signal from any sender on this path, whichever program
    // plays the screen saver.
    subscribed |= session_bus_.connect({}, QStringLiteral("/org/freedesktop/ScreenSaver"),
                                       QStringLiteral("org.freedesktop.ScreenSaver"),
                                       QStringLiteral("ActiveChanged"), this,
                                       SLOT(OnScreenSaverActive(bool)));
  }
  if (system_bus_.isConnected()) {
    // Only this process's own session: another user's lock is none of ours.
    QDBusInterface manager(QStringLiteral("org.freedesktop.login1"),
                           QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"), system_bus_);
    // Each login session has an object path of its own, so it must be asked for before the signals
    // can be subscribed; on an error reply this source is left out.
    const QDBusReply<QDBusObjectPath> session =
        manager.call(QStringLiteral("GetSessionByPID"), static_cast<uint>(::getpid()));
    if (session.isValid()) {
      const QString path = session.value().path();
      const QString interface = QStringLiteral("org.freedesktop.login1.Session");
      const QString service = QStringLiteral("org.freedesktop.login1");
      subscribed |= system_bus_.connect(service, path, interface, QStringLiteral("Lock"), this,
                                        SLOT(OnLock()));
      subscribed |= system_bus_.connect(service, path, interface, QStringLiteral("Unlock"), this,
                                        SLOT(OnUnlock()));
    }
  }
  return subscribed;
}

void SessionLockMonitor::OnLock() { Report(true); }
void SessionLockMonitor::OnUnlock() { Report(false); }
void SessionLockMonitor::OnScreenSaverActive(bool active) { Report(active); }

void SessionLockMonitor::Report(bool locked) {
  // Both sources may tell the same change.
  if (locked == locked_) {
    return;
  }
  // Stored before the callback runs, so a notice that arrives from inside it is compared with the
  // new state.
  locked_ = locked;
  if (WhenLockChanged) {
    WhenLockChanged(locked);
  }
}

}  // namespace platform
