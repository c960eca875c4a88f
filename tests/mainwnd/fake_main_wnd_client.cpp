/*
 * Stands in for the client when the main window is tested: it points the process's home and data
 * directories at a temporary folder, starts from empty settings, and answers menu and state
 * requests with simple recorded results. Menu commands add their text to one shared list, which a
 * test reads after triggering an action.
 */
#include "fake_main_wnd_client.h"

#include "appdata/translation_catalogue.h"
#include "config/config_impl.h"
#include "support/qt_widget_app.h"

#include <QCoreApplication>
#include <QMenu>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace mainwnd_test {

FakeMainWndClient::FakeMainWndClient() {
  if (QCoreApplication::instance() == nullptr) {  // the end-to-end suite makes its own
    testing_support::EnsureWidgetApp();
  }
  // The last argument overwrites values that already exist, so a second fake in the same process
  // moves everything to its own home.
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  std::filesystem::create_directories(home.path() / "data" / "Zarn");
  jwbase::AppConfig().ClearSettings();
  jwbase::UserConfig().ClearSettings();
}

FakeMainWndClient::~FakeMainWndClient() {
  // The body runs before the members are destroyed, so the temporary home still exists while the
  // settings are reset.
  config.Reset(false);
  jwbase::AppConfig().ClearSettings();
}

std::unique_ptr<QWidget> FakeMainWndClient::MakeInitPanel(QWidget* login_panel) {
  auto panel = std::make_unique<QWidget>();
  panel->setObjectName("start panel");
  init_panels.push_back(login_panel);
  return panel;
}

void FakeMainWndClient::BuildMainMenu(QMenu& menu) {
  ++main_menus_built;
  for (const char* text : {"Settings", "-", "Switch account(&R)", "Logout(&X)"}) {
    if (std::string_view(text) == "-") {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(QString::fromStdString(appdata::Translate(text)));
    // With the menu as context, the connection ends when the menu is destroyed. The captured
    // pointer is to a string literal, so it outlives the loop.
    QObject::connect(action, &QAction::triggered, &menu,
                     [this, text] { commands_run.emplace_back(text); });
  }
}

namespace {

void AddCommand(QMenu& menu, const char* text, std::vector<std::string>& commands_run) {
  QAction* action = menu.addAction(QString::fromUtf8(text));
  QObject::connect(action, &QAction::triggered, &menu,
                   [&commands_run, text] { commands_run.emplace_back(text); });
}

}  // namespace

void FakeMainWndClient::BuildStatusMenu(QMenu& menu) { AddCommand(menu, "Status", commands_run); }
void FakeMainWndClient::BuildProfileMenu(QMenu& menu) {
  AddCommand(menu, "Profile", commands_run);
}
void FakeMainWndClient::BuildAccountMenu(QMenu& menu) {
  AddCommand(menu, "Account", commands_run);
}

void FakeMainWndClient::SetState(int new_state) {
  // Stored before the signals, so a slot that asks GetPumpState() or GetSelfUid() already gets the
  // answer for the new state.
  state = new_state;
  SignalStateChanging(new_state);
  SignalStateChanged(new_state);
}

}  // namespace mainwnd_test
