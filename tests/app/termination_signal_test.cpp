// SIGTERM ends the event loop after saving, also while a window refuses to close.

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
  int saves = 0;
  const TerminationSignal termination([&] { ++saves; });
  ASSERT_TRUE(termination.installed());
  QTimer::singleShot(0, [] { std::raise(SIGTERM); });
  // Only if the signal did not end the loop.
  QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_EQ(saves, 1);
}

}  // namespace
}  // namespace jwtalk
