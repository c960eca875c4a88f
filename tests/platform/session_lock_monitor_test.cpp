#include "platform/session_lock_monitor.h"

#include "support/qt_application.h"
#include "support/secret_service.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <gtest/gtest.h>

#include <cstdlib>

namespace platform {
namespace {

using namespace std::chrono_literals;

// The screen saver's notice on a private session bus: each change reported once.
TEST(SessionLockMonitor, ReportsTheScreenSaversChangesOnce) {
  testing_support::EnsureQtApplication("platform_tests");
  ASSERT_TRUE(testing_support::PrivateSecretService::Available()) << "dbus-daemon is missing";
  testing_support::TempDir dir;
  testing_support::PrivateSecretService bus(dir.path());
  ASSERT_TRUE(bus.running());
  QDBusConnection session = QDBusConnection::connectToBus(
      QString::fromLocal8Bit(std::getenv("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("lock"));
  ASSERT_TRUE(session.isConnected());
  QDBusConnection sender = QDBusConnection::connectToBus(
      QString::fromLocal8Bit(std::getenv("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("sender"));
  ASSERT_TRUE(sender.isConnected());
  {
    SessionLockMonitor monitor(session, QDBusConnection(QStringLiteral("none")));
    std::vector<bool> changes;
    monitor.WhenLockChanged = [&](bool locked) { changes.push_back(locked); };
    ASSERT_TRUE(monitor.Start());
    // The monitor's match rule goes to the bus without waiting for its answer; a call on the
    // same connection answered after it means the bus has the rule, so the notices below reach
    // the monitor instead of passing before it listens.
    ASSERT_TRUE(session.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")));

    const auto send = [&](bool active) {
      QDBusMessage signal = QDBusMessage::createSignal(
          QStringLiteral("/org/freedesktop/ScreenSaver"),
          QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"));
      signal << active;
      ASSERT_TRUE(sender.send(signal));
    };
    send(true);
    send(true);
    send(false);
    ASSERT_TRUE(
        testing_support::WaitUntilProcessingEvents([&] { return changes.size() >= 2; }, 30s));
    // The last one may still be on its way: give it the chance to show up twice.
    testing_support::WaitUntilProcessingEvents([] { return false; }, 200ms);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("lock"));
  QDBusConnection::disconnectFromBus(QStringLiteral("sender"));
}

}  // namespace
}  // namespace platform
