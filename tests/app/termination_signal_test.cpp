// SIGTERM and SIGINT end the event loop after saving, also while a window refuses to close.

#include "app/termination_signal.h"
#include "support/qt_widget_app.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>

namespace jwtalk {
namespace {

// Stays open on a close request, as a chat dock that closes its chats does.
class KeepsOpen final : public QWidget {
 protected:
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

TEST(TerminationSignalTest, EndsTheLoopAfterSavingWhateverTheWindowsSay) {
  testing_support::EnsureWidgetApp();
  KeepsOpen window;
  window.show();
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    int saves = 0;
    const TerminationSignal termination([&] { ++saves; });
    ASSERT_TRUE(termination.installed());
    QTimer::singleShot(0, [signal] { std::raise(signal); });
    QTimer guard;  // ends the loop only if the signal did not; gone with the round
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(saves, 1);
  }
}

}  // namespace
}  // namespace jwtalk
