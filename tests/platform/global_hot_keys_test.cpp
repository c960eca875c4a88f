/*
 * Checks global hot keys with and without an X server. Without one, registering must fail and give
 * a reason. The screen test starts itself again under Xvfb: the parent only checks that the child
 * succeeded, and the child registers keys and has xdotool press them.
 */
#include "platform/global_hot_keys.h"

#include "support/qt_application.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

#include <QProcess>

#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(GlobalHotKeys, MapsVirtualKeysToKeysyms) {
  // Letters map to the lower-case keysym, although the virtual key is the capital letter.
  EXPECT_EQ(KeysymOfVirtualKey('W'), static_cast<unsigned long>(XK_w));
  EXPECT_EQ(KeysymOfVirtualKey('7'), static_cast<unsigned long>(XK_7));
  EXPECT_EQ(KeysymOfVirtualKey(0x70), static_cast<unsigned long>(XK_F1));
  EXPECT_EQ(KeysymOfVirtualKey(0x20), static_cast<unsigned long>(XK_space));
  // 0 means that the key has no keysym here.
  EXPECT_EQ(KeysymOfVirtualKey(0xFF), 0ul);
}

TEST(GlobalHotKeys, WithoutAnX11SessionRegistrationFailsAndSaysWhy) {
  if (testing_support::InScreenChild()) {
    GTEST_SKIP() << "runs without a display";
  }
  testing_support::EnsureQtApplication("platform_tests");  // offscreen
  GlobalHotKeys keys;
  std::string reason;
  EXPECT_FALSE(keys.Register(100, GlobalHotKeys::kControl | GlobalHotKeys::kAlt, 'W', &reason));
  EXPECT_NE(reason.find("not X11"), std::string::npos) << reason;
}

// Real key presses on an X server of the test's own.
TEST(GlobalHotKeysScreens, APressedKeyRunsItsIdAndAKeyHeldElsewhereFails) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({}));
    return;
  }
  testing_support::EnsureQtApplication("platform_tests");
  GlobalHotKeys keys;
  std::vector<int> pressed;
  keys.WhenHotKey = [&](int id) { pressed.push_back(id); };
  std::string reason;
  ASSERT_TRUE(keys.Register(100, GlobalHotKeys::kControl | GlobalHotKeys::kAlt, 'W', &reason))
      << reason;

  // Num Lock does not matter.
  for (const char* combo : {"ctrl+alt+w", "Num_Lock ctrl+alt+w Num_Lock", "ctrl+w"}) {
    // Splitting at blanks makes each key its own argument. The second round switches Num Lock on,
    // presses the keys and switches it off again, so the third starts without it. That one lacks
    // Alt and must not count.
    QProcess::execute(QStringLiteral("xdotool"),
                      QString::fromLatin1(combo).prepend(QStringLiteral("key ")).split(' '));
  }
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return pressed.size() >= 2; }, 10s));
  // The condition never holds, so this processes events for the full 300 ms. A wrong third press
  // gets time to arrive before the exact comparison.
  testing_support::WaitUntilProcessingEvents([] { return false; }, 300ms);
  EXPECT_EQ(pressed, (std::vector<int>{100, 100}));

  // Another X client asking for the same key is refused.
  GlobalHotKeys other;
  EXPECT_FALSE(other.Register(7, GlobalHotKeys::kControl | GlobalHotKeys::kAlt, 'W', &reason));
  EXPECT_EQ(reason, "another program holds this key combination");
  // Once given up, it is free again.
  keys.Unregister(100);
  // The object that was just refused tries again, which shows that a failed registration does not
  // block a later one.
  EXPECT_TRUE(other.Register(7, GlobalHotKeys::kControl | GlobalHotKeys::kAlt, 'W', &reason))
      << reason;
}

}  // namespace
}  // namespace platform
