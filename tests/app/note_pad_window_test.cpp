// The online notepad with the real browser host and the local service's page, on an X server
// of the test's own.
#include "app/note_pad_window.h"

#include "base/service_settings.h"
#include "ctrls/browser_ctrl.h"
#include "skin/bind/skin_items.h"
#include "skin/skin_loading.h"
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

// The frame in the client's blue; the page area below a 26-pixel caption, 22 above the bottom.
constexpr char kSkin[] = R"(
notepad_window
{
    has_nc false
    bg "#ff0968cd[8,26,8,22]"
    title_height 26
    borders "[4,4,4,4]"
    closebox { posx right[4,24]
        posy top[2,20]
        SetLabel "x" }
    minbox { posx right[28,24]
        posy top[2,20]
        SetLabel "-" }
    maxbox { posx right[-100,24]
        posy top[-100,20] }
    restorebox { posx right[-100,24]
        posy top[-100,20] }
}
notepad_iectrl
{
    pos { x size[4,4]
        y size[26,22] }
    frame0 "#ffffff" { margin [1,1,1,1] }
}
)";

#ifdef ZARN_BUILD_BIN_DIR
TEST(NotePadWindowScreens, ShowsThePageAndTheFailureOnceTheHostIsGone) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  testing_support::EnsureWidgetApp();
  skin::InstallSkinBindings();
  ASSERT_TRUE(skin::LoadSkinFromText(kSkin, {}));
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
    EXPECT_EQ(window->page_area().geometry(), QRect(4, 26, 552, 392));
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
    EXPECT_EQ(window->failure_text().geometry(), QRect((552 - 200) / 2, (392 - 20) / 2, 200, 20));
    ASSERT_TRUE(testing_support::SaveWindowPng(*window, "notepad_failed_" + std::to_string(round)));
    window->close();  // and a new window starts a new host
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
  }
  jwbase::SetServiceSettings(before);
}
#endif

}  // namespace
}  // namespace jwtalk
