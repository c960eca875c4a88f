#pragma once

#include "ctrls/button.h"
#include "mainwnd/main_menu.h"

#include <QPointer>

#include <functional>

namespace jwtalk {

class MainWndClient;

// The main panel's menu button ("main_start"). The panel places it nowhere; a skin that gives
// the key a place and shows it makes it reachable. A press opens the main menu, filled by the
// Client, 9 pixels left of and 8 below the button's lower-left corner; the menu is made for
// each opening and deleted once it has closed. UI thread.
class MainMenuButton : public ctrls::Button {
 public:
  MainMenuButton(MainWndClient& client, QWidget* parent);
  ~MainMenuButton() override;

  void OpenMenu();
  // The open menu, or null.
  [[nodiscard]] MainMenu* menu() const { return menu_; }

  // True as the menu opens, false once it has closed (the main window pauses auto-hide).
  std::function<void(bool open)> WhenMenu;

 private:
  void OnMenuClosed(MainMenu& menu);

  MainWndClient& client_;
  QPointer<MainMenu> menu_;
};

}  // namespace jwtalk
