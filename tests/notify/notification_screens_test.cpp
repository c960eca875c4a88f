// Pictures of the notification windows with the built-in skin, as the program starts it, for a
// person to look at: the centre with the local service's demo notifications in English and
// Chinese and without any, a pop-up, and the chat toast, whose name must stay readable on its
// body and whose head picture must sit below its title band.

#include "appdata/translation_catalogue.h"
#include "builtin_skin_screens.h"
#include "config/config_impl.h"
#include "local_service_web.h"
#include "notify/buddy_chat_message_ctrl.h"
#include "notify/buddy_records.h"
#include "notify/notification_pop_wnd.h"
#include "notify/notification_wnd.h"
#include "notify/notify_host_window.h"
#include "notify/notify_session.h"
#include "notify/toast_hosts.h"
#include "notify_test_env.h"
#include "social/fb_user_config_info.h"
#include "social/notification_query.h"
#include "storage/message.h"
#include "support/local_service.h"
#include "support/qt_widget_app.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "ui/rich_text_view.h"
#include "ui/ui_clock.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QRgb>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using testing_support::LocalService;

void Settle() {
  (void)testing_support::WaitUntilProcessingEvents([] { return false; }, 500ms);
}

// What the screen shows of `window`.
QImage Grab(QWidget& window) {
  const QRect frame = window.frameGeometry();
  return window.screen()
      ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
      .toImage();
}

double Luminance(QColor color) {
  const auto channel = [](int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) +
         0.0722 * channel(color.blue());
}

// The contrast of white against `color` (1 to 21).
double ContrastWithWhite(QColor color) { return 1.05 / (Luminance(color) + 0.05); }

// The ground of a text in `area` of `shot`: the colour most of its pixels have (the letters and
// their smoothed edges are the rest).
QColor GroundOf(const QImage& shot, const QRect& area) {
  std::map<QRgb, int> counts;
  const QRect inside = area.intersected(shot.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      ++counts[shot.pixel(x, y)];
    }
  }
  if (counts.empty()) {
    return {};
  }
  return QColor(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                  return a.second < b.second;
                })->first);
}

TEST(NotificationScreens, TheCentreWithTheDemoNotificationsAndWithout) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({}));
    return;
  }
  notify_test::LoadBuiltInSkin();
  testing_support::TempDir dir;
  LocalService service(dir.path() / "service",
                       {.half = LocalService::Half::kWebOnly, .peers = false});
  ASSERT_TRUE(service.Start()) << service.ReadOutput();
  const kerv::ScopedLocalServiceSettings settings(service);
  const std::string token = kerv::DemoAccessToken(service);
  ASSERT_FALSE(token.empty());
  kerv::FBUserConfigInfo::Instance().SetAccessToken(token);

  for (const auto& [language, code, name] :
       {std::tuple{"EN-US", appdata::kLangEnUs, "en"},
        std::tuple{"ZH-CN", appdata::kLangZhCnUtf8, "zh_cn"}}) {
    SCOPED_TRACE(language);
    jwbase::AppConfig().SetValue("main.Language", std::string(language));
    appdata::SetCurrentLanguage(code);
    NotificationWnd centre;
    centre.Query();
    ASSERT_TRUE(
        testing_support::WaitUntilProcessingEvents([&] { return centre.isVisible(); }, 20s));
    // The rows' pictures come from the service.
    (void)testing_support::WaitUntilProcessingEvents([] { return false; }, 2s);
    ASSERT_TRUE(testing_support::SaveWindowPng(centre, std::string("notification_centre_") + name));
  }

  appdata::SetCurrentLanguage(appdata::kLangEnUs);
  NotificationWnd empty;
  empty.OnQueryResult(0, "");  // no answer: the placeholder
  Settle();
  ASSERT_TRUE(testing_support::SaveWindowPng(empty, "notification_centre_empty"));

  NotificationItem item;
  item.title = "Alice Walker commented on Ben Carter's post.";
  item.picture = service.web_url() + "picture/100001.png";
  item.updated = QDateTime::currentSecsSinceEpoch();
  NotificationPopWnd popup(item);
  popup.Open();
  (void)testing_support::WaitUntilProcessingEvents([] { return false; }, 2s);
  ASSERT_TRUE(testing_support::SaveWindowPng(popup, "notification_popup"));
  const QColor ground =
      GroundOf(Grab(popup), QRect(popup.text().mapTo(&popup, QPoint(0, 0)), popup.text().size()));
  EXPECT_GE(ContrastWithWhite(ground), 4.5)
      << "the white title on the pop-up " << ground.name().toStdString();
  kerv::FBUserConfigInfo::Instance().ClearAccessToken();
}

TEST(NotificationScreens, TheChatToastsNameIsReadableBelowItsTitleBand) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({}));
    return;
  }
  notify_test::LoadBuiltInSkin();
  ui::ManualClock clock{0};
  notify_test::FakeNotifyClient client;
  const net::Jid chatter("2004@chat.zarn.im");
  client.AddFriend(chatter.Str(), "张三丰");
  NotifySession session(&client, MakeToastHosts());
  session.SetScreenSaverProbe([] { return false; });
  session.SetSoundPlayer([](const std::string&) {});
  session.AddChatNotify(new BuddyChatMessageData(&client, chatter, Message{}));
  auto* host = static_cast<NotifyHostWindow*>(session.chat_host());
  ASSERT_NE(host, nullptr);
  clock.Advance(300);
  Settle();
  ASSERT_TRUE(testing_support::SaveWindowPng(*host, "notification_chat_toast"));
  const QImage shot = Grab(*host);
  ASSERT_FALSE(shot.isNull());

  auto* ctrl = dynamic_cast<BuddyChatMessageCtrl*>(host->current_ctrl());
  ASSERT_NE(ctrl, nullptr);
  // The name's line and the head picture, where the screen shows them.
  const auto place = [&](QWidget* widget) {
    return QRect(widget->mapTo(host, QPoint(0, 0)), widget->size());
  };
  ASSERT_NE(ctrl->text_line(), nullptr);
  ASSERT_NE(ctrl->head_image(), nullptr);
  ASSERT_TRUE(ctrl->text_line()->toPlainText().contains("张三丰"));
  const QColor ground = GroundOf(shot, place(ctrl->text_line()));
  EXPECT_GE(ContrastWithWhite(ground), 4.5)
      << "white text on the toast's body " << ground.name().toStdString();

  // The title band: the rows from the top whose middle pixel has the band's colour.
  const QColor band = shot.pixelColor(shot.width() / 2, 3);
  int band_bottom = 3;
  while (band_bottom + 1 < shot.height() &&
         shot.pixelColor(shot.width() / 2, band_bottom + 1) == band) {
    ++band_bottom;
  }
  EXPECT_GT(place(ctrl->head_image()).top(), band_bottom) << "the head picture lies below the band";
  EXPECT_GE(place(&host->list()).top(), band_bottom) << "the list clears the band";
}

}  // namespace
}  // namespace jwtalk
