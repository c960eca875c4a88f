// The online notepad with the real browser host and the local service's page, on an X server
// of the test's own.
#include "app/note_pad_window.h"

#include "base/service_settings.h"
#include "ctrls/browser_ctrl.h"
#include "skin/bind/skin_items.h"
#include "support/builtin_skin.h"
#include "support/local_service.h"
#include "support/qt_widget_app.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScreen>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;

#ifdef ZARN_BUILD_BIN_DIR
TEST(NotePadWindowScreens, ShowsThePageAndTheFailureOnceTheHostIsGone) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  testing_support::UseBuiltInSkin();
  testing_support::TempDir dir;
  testing_support::LocalService service(dir.path() / "service",
                                        {.half = testing_support::LocalService::Half::kWebOnly});
  ASSERT_TRUE(service.Start()) << service.ReadOutput();
  const jwbase::ServiceSettings before = jwbase::GetServiceSettings();
  jwbase::ServiceSettings settings = before;
  settings.ca_bundle = service.ca_cert().string();
  jwbase::SetServiceSettings(settings);
  // The host's sanitizer leaves the web engine's own library alone.
  const char* asan = std::getenv("ASAN_OPTIONS");
  ::setenv("ASAN_OPTIONS",
           (std::string(asan != nullptr ? asan : "") + ":new_delete_type_mismatch=0:detect_leaks=0")
               .c_str(),
           1);

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    QPointer<NotePadWindow> window = new NotePadWindow;
    window->setGeometry(60, 40, 560, 440);
    skin::SetSkin<ctrls::AnimateNcWindow>(window, "notepad_window");
    ctrls::BrowserCtrl* browser = window->browser();
    ASSERT_NE(browser, nullptr);
    browser->SetHostProgramForTesting(ZARN_BUILD_BIN_DIR "/qxbrowser");
    bool complete = false;
    browser->WhenDocumentComplete = [&](const std::string&) { complete = true; };
    // Asked for before the host is there: it shows once the host attaches.
    window->Navigate(service.Setting("gadget_host") + "/notepad/notepad.html");
    window->show();
    ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return complete; }, 60s));
    // The built-in skin's frame masks nothing away: the whole window shows, its close box
    // inside it; the page area lies under the 26-pixel caption, 22 above the bottom.
    EXPECT_TRUE(window->mask().isEmpty() || window->mask().contains(window->rect()))
        << window->mask().boundingRect().width() << "x" << window->mask().boundingRect().height();
    EXPECT_TRUE(window->rect().contains(window->close_box.geometry()));
    EXPECT_EQ(window->page_area().geometry(), QRect(0, 26, 560, 392));
    // The page's own ground shows in the middle of the page area.
    const auto page_shown = [&] {
      const QPoint middle = window->page_area().mapToGlobal(window->page_area().rect().center());
      const QImage shot = window->screen()->grabWindow(0, middle.x(), middle.y(), 1, 1).toImage();
      return !shot.isNull() && (shot.pixel(0, 0) & 0xFFFFFF) == 0xFFFBE6;
    };
    EXPECT_TRUE(testing_support::WaitUntilProcessingEvents(page_shown, 30s));
    // What the screen shows, without raising the window over the host's page.
    const QRect frame = window->frameGeometry();
    ASSERT_TRUE(testing_support::SavePng(
        window->screen()
            ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
            .toImage(),
        "notepad_page_" + std::to_string(round)));

    // The host ends: the failure shows, centred in the page area, and the window stays.
    ASSERT_GT(browser->HostPidForTesting(), 0);
    ::kill(browser->HostPidForTesting(), SIGKILL);
    ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
        [&] { return window->browser() == nullptr; }, 30s));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->failure_text().isVisible());
    EXPECT_EQ(window->failure_text().geometry(), QRect((560 - 200) / 2, (392 - 20) / 2, 200, 20));
    ASSERT_TRUE(testing_support::SaveWindowPng(*window, "notepad_failed_" + std::to_string(round)));
    EXPECT_TRUE(testing_support::NamedControlsAreDrawn(*window, {"notepad_title"}));
    window->close();  // and a new window starts a new host
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
  }
  jwbase::SetServiceSettings(before);
}
#endif

}  // namespace
}  // namespace jwtalk
