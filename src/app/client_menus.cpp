// The pop-up menus of the main panel and the tray icon, built by the Client.
#include "app/client.h"
#include "appdata/translation_catalogue.h"
#include "base/mp_jwtalk.h"
#include "base/service_settings.h"
#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "ctrls/prompt.h"
#include "net/status.h"
#include "skin/data_loader.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"
#include "storage/jid_convert.h"
#include "storage/user_account_store.h"
#include "talk/talk_pump.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>

namespace jwtalk {
namespace {

// Sent as the ver parameter of the feedback page address in BuildHelpMenu.
constexpr char kProgramVersion[] = "1.127";

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

// A null skin image gives an empty icon, so the entry still appears, only without a picture.
QIcon MenuImage(const char* key) {
  const QImage& image = jwbase::GetSkinImage(key).image;
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// The menu is the connection's context object, so the command is disconnected when the menu is
// destroyed. The returned action lets the caller adjust the entry, as BuildMainMenu does to make
// one checkable.
template <class F>
QAction* AddEntry(QMenu& menu, const char* text, const char* image, F command) {
  QAction* action = menu.addAction(image != nullptr ? MenuImage(image) : QIcon(), Tr(text));
  QObject::connect(action, &QAction::triggered, &menu, command);
  return action;
}

// A sub-menu that `build` fills each time it opens.
void AddSubMenu(QMenu& menu, const char* text, const char* image,
                std::function<void(QMenu&)> build) {
  QMenu* sub = menu.addMenu(image != nullptr ? MenuImage(image) : QIcon(), Tr(text));
  // Building at aboutToShow makes the entries reflect the state at that moment, and clearing first
  // keeps them from piling up on the second opening. The builder is moved into the lambda, so it
  // lives as long as the connection.
  QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, build = std::move(build)] {
    sub->clear();
    build(*sub);
  });
}

// An application's name as a menu text: "&" is a mnemonic there.
QString MenuText(const std::string& name) {
  // Doubling makes Qt show the character itself: "R&D" becomes "R&&D" and reads as R&D, instead of
  // losing the "&" and underlining the D.
  return QString::fromStdString(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

// Only the first page is tested: an empty list or an empty first entry counts as no settings page,
// and the menus then omit Settings.
bool Client::HasSettingsPage() const {
  return !parts_.config_pages.empty() && !parts_.config_pages.front().empty();
}

// The sign of the converted id is flipped for use in web addresses: a conversion result of -42
// gives 42. Without an own record the answer is 0.
int64_t Client::OwnNumericId() const {
  const Buddy* self = data_manager_ ? data_manager_->GetSelf() : nullptr;
  return self != nullptr ? -JidTextToUid(self->jid.Str()) : 0;
}

void Client::BuildMainMenu(QMenu& menu) {
  // Read once so that the entries of one build agree on the connection state; a later change shows
  // only after a rebuild.
  const bool online = GetPumpState() == PUMP_ONLINE;
  if (online) {
    AddHomePageMenu(menu);
  }
  menu.addSeparator();
  if (HasSettingsPage()) {
    AddEntry(menu, "Settings", "clientmenu_5", [this] { ShowConfigWindow(0); });
  }
  QAction* com_login = AddEntry(menu, "Enable When Login Website", nullptr, [this] {
    UserConfigManager& config = GetUserConfig();
    // Flips the stored value and ignores the action's check mark, so the toggle starts from the
    // current setting even if it changed after the menu was built.
    config.SetUserValue("main.com-login", !config.GetBool("main.com-login"));
  });
  com_login->setCheckable(true);
  com_login->setChecked(GetUserConfig().GetBool("main.com-login"));
  if (online) {
    AddSubMenu(menu, "Update Status(&A)", "clientmenu_9",
               [this](QMenu& sub) { BuildStatusMenu(sub); });
  }
  AddSubMenu(menu, "Help(&H)", "clientmenu_8", [this](QMenu& sub) { BuildHelpMenu(sub); });
  menu.addSeparator();
  if (online) {
    AddEntry(menu, "Switch account(&R)", "clientmenu_10", [this] { SwitchAccount(); });
  }
  AddEntry(menu, "Logout(&X)", "clientmenu1_1", [this] { Quit(); });
}

// Settings needs a connection here, which it does not in BuildMainMenu. Offline, Login takes the
// place of Switch account.
void Client::BuildTrayIconMenu(QMenu& menu, std::function<void()> show_main_window) {
  const bool online = GetPumpState() == PUMP_ONLINE;
  AddEntry(menu, "Open Facebook", "clientmenu_2",
           [this] { OpenWebPage("https://" + jwbase::GetServiceSettings().web_host); });
  if (online && HasSettingsPage()) {
    AddEntry(menu, "Settings", "clientmenu_5", [this] { ShowConfigWindow(0); });
  }
  menu.addSeparator();
  // The callback is moved into the command, so it outlives this call; an empty one makes the entry
  // do nothing.
  AddEntry(menu, "Show Zarn Main Page(&P)", "clientmenu1_1", [show = std::move(show_main_window)] {
    if (show) {
      show();
    }
  });
  menu.addSeparator();
  if (online) {
    AddEntry(menu, "Switch account(&R)", "clientmenu_10", [this] { SwitchAccount(); });
  } else {
    AddEntry(menu, "Login(&L)", nullptr, [this] { LoginFromTray(); });
  }
  AddSubMenu(menu, "Help(&H)", "clientmenu_8", [this](QMenu& sub) { BuildHelpMenu(sub); });
  menu.addSeparator();
  AddEntry(menu, "Logout(&X)", "clientmenu1_1", [this] { Quit(); });
}

void Client::BuildStatusMenu(QMenu& menu) {
  AddEntry(menu, "Online(&O)", "state_online1",
           [this] { SetPresence(net::Status::kShowOnline, 1); });
  AddEntry(menu, "Busy(&B)", "state_busy1", [this] { SetPresence(net::Status::kShowDnd, 1); });
  AddEntry(menu, "AFK(&L)", "state_leave1", [this] { SetPresence(net::Status::kShowAway, 1); });
  AddEntry(menu, "Hide(&H)", "state_hide1",
           [this] { SetPresence(net::Status::kShowInvisible, 1); });
}

void Client::BuildProfileMenu(QMenu& menu) {
  AddEntry(menu, "My Profile(&M)", nullptr, [this] { OpenOwnProfilePage(); });
}

// Checks the state itself, so calling it offline adds no entry whether or not the caller has
// tested first.
void Client::AddHomePageMenu(QMenu& menu) {
  if (GetPumpState() == PUMP_ONLINE) {
    AddSubMenu(menu, "My Home Page(&M)", "clientmenu_2",
               [this](QMenu& sub) { BuildHomePageMenu(sub); });
  }
}

void Client::BuildHomePageMenu(QMenu& menu) {
  AddEntry(menu, "Profile Page(&P)", nullptr, [this] { OpenOwnProfilePage(); });
  // With an own id of 42 the address ends in /photo/42. Host and id are read at the click, not
  // when the menu is built.
  AddEntry(menu, "My Photos(&A)", nullptr, [this] {
    OpenWebPage(jwbase::GetServiceSettings().photo_host + "/photo/" +
                std::to_string(OwnNumericId()));
  });
  AddEntry(menu, "My Notes(&B)", nullptr,
           [this] { OpenWebPage(jwbase::GetServiceSettings().blog_host + "/MyBlog.do"); });
}

void Client::BuildAccountMenu(QMenu& menu) {
  AddEntry(menu, "Switch account(&R)", "clientmenu_10", [this] { SwitchAccount(); });
}

void Client::BuildHelpMenu(QMenu& menu) {
  const auto feedback = [this] {
    OpenWebPage(jwbase::GetServiceSettings().product_site +
                "/uninstall_feedback?ver=" + kProgramVersion);
  };
  AddEntry(menu, "Feedback(&F)", nullptr, feedback);
  AddEntry(menu, "Help Topics(&T)", nullptr, feedback);
  AddEntry(menu, "About(&A)", nullptr, [this] { ShowAbout(); });
}

void Client::OpenOwnProfilePage() {
  // web_root ends in "/".
  OpenWebPage(jwbase::GetServiceSettings().web_root + std::to_string(OwnNumericId()));
}

void Client::SwitchAccount() {
  // Stored before the logout is queued, so the flag is already set when Logout runs. With
  // timer_owner_ as its context, the queued call is dropped if that object is destroyed first.
  jwbase::AppConfig().SetValue("run.quit-manual", true);
  // After the menu has closed.
  QTimer::singleShot(0, &timer_owner_, [this] { (void)Logout(); });
}

// Tries the saved auto-login account and falls back to the main window. The attempt needs
// main.auto-login switched on, a name, and either password or pwdmd5; if one of the three is
// lacking, the fallback is taken. An account in use elsewhere gets a prompt and ends there, with
// neither a login nor the window.
void Client::LoginFromTray() {
  if (GetPumpState() == PUMP_ONLINE) {
    return;
  }
  UserAccountInfo saved;
  LoginInfo login;
  login.show = net::Status::kShowOnline;
  if (GetUserAccountStore().LoadAutoLogin("jwtalk", saved)) {
    login = ToLoginInfo(saved);
    // Set again because assigning the converted account replaced the whole struct, including the
    // value given above.
    login.show = net::Status::kShowOnline;
  }
  const bool has_secret = !login.password.empty() || !login.pwdmd5.empty();
  if (jwbase::AppConfig().GetBool("main.auto-login") && !login.name.empty() && has_secret) {
    if (IsLoggedInElsewhere(login)) {
      const std::string text = appdata::Translate(
          "This account has been logged in another computer, please use another account!");
      // A prompt supplied through parts_ takes precedence over the built-in dialog.
      if (parts_.prompt_ok) {
        parts_.prompt_ok(GetTopWindow(), text);
      } else {
        (void)ctrls::ShowPromptOKText(GetTopWindow(), QString::fromStdString(text));
      }
      return;
    }
    (void)LogIn(login);
    return;
  }
  ShowMainWindow();
}

void Client::BuildAppMenu(QMenu& menu) {
  // Remembered so that a later RefreshAppMenu can refill the same menu, and stored before the
  // request so that a refresh during it already finds the menu.
  app_menu_ = &menu;
  if (app_list_) {
    app_list_->Request(false);
  }
  RefreshAppMenu();
}

void Client::RefreshAppMenu() {
  QMenu* menu = app_menu_;
  if (menu == nullptr) {
    return;
  }
  menu->clear();
  const std::vector<AppListEntry> apps =
      app_list_ ? app_list_->GetApps() : std::vector<AppListEntry>{};
  // An empty list covers two cases, finished without apps and not finished yet. A missing
  // app_list_ counts as the second, so the loading text is shown.
  if (apps.empty()) {
    const bool finished = app_list_ && app_list_->GetState() == AppListPort::kFinished;
    // The first text is not in the catalogue.
    menu->addAction(finished ? QStringLiteral("U have no any app.") : Tr("Loading..."));
  }
  for (const AppListEntry& app : apps) {
    QAction* action = menu->addAction(MenuText(app.name));
    // The address is copied into the command, since the list it comes from is local and gone by
    // the time of the click.
    QObject::connect(action, &QAction::triggered, menu,
                     [this, url = app.url] { OpenWebPage(url); });
  }
  // A hidden menu needs no fitting, as Qt sizes a pop-up when it is shown.
  if (!menu->isVisible()) {
    return;
  }
  // Fit the open pop-up to its new entries, below its top within the work area.
  const QRect area = menu->screen() != nullptr ? menu->screen()->availableGeometry() : QRect();
  const QSize natural = menu->sizeHint();
  int height = natural.height();
  if (area.isValid()) {
    // QRect::bottom() is top plus height minus one, hence the + 1. With a bottom of 1039 and the
    // menu at y = 800 there is room for 240, so a natural height of 400 is cut to 240 and one of
    // 150 stays.
    height = std::min(height, area.bottom() + 1 - menu->y());
  }
  menu->setGeometry(menu->x(), menu->y(), natural.width(), height + 2);
  menu->update();
}

void Client::ShowConfigWindow(int page) {
  if (config_window_ || !parts_.config_window) {
    return;  // an open one stays on its page
  }
  config_window_ = parts_.config_window(*this, page, [this] {
    // The window's own close: it goes once its callback has returned.
    QTimer::singleShot(0, &timer_owner_, [this] { config_window_.reset(); });
  });
  // The factory may return null; nothing opens then, and the next call tries again.
  if (config_window_) {
    config_window_->Open();
  }
}

}  // namespace jwtalk
