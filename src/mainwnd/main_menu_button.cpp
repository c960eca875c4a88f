#include "mainwnd/main_menu_button.h"

#include "mainwnd/main_menu.h"
#include "mainwnd/main_wnd_client.h"
#include "skin/bind/skin_items.h"

namespace jwtalk {

MainMenuButton::MainMenuButton(MainWndClient& client, QWidget* parent)
    : ctrls::Button(parent), client_(client) {
  hide();
  WhenAction = [this] { OpenMenu(); };
  skin::ApplySkin<ctrls::Button>(this, "main_start");
}

MainMenuButton::~MainMenuButton() {
  if (MainMenu* menu = menu_.data()) {
    menu->WhenClose = nullptr;
    delete menu;
  }
}

void MainMenuButton::OpenMenu() {
  if (menu_ != nullptr) {
    return;
  }
  auto* menu = new MainMenu();
  menu_ = menu;
  // The items take the menu bar's look and its frames, the window the frame style.
  skin::ApplySkin<QWidget>(menu, "main_menu");
  skin::SetSkinOperateMenu(*menu, "main_menu");
  client_.BuildMainMenu(*menu);
  menu->WhenClose = [this, menu] { OnMenuClosed(*menu); };
  if (WhenMenu) {
    WhenMenu(true);
  }
  menu->popup(mapToGlobal(QPoint(0, height())) + QPoint(-9, 8));
}

void MainMenuButton::OnMenuClosed(MainMenu& menu) {
  menu.WhenClose = nullptr;
  menu_ = nullptr;
  skin::EraseSkinItems(static_cast<QWidget*>(&menu));
  skin::EraseSkinItems(static_cast<ctrls::NcCtrlBase*>(&menu));
  // A chosen command runs after the menu hid: the menu goes once the event is done.
  menu.deleteLater();
  if (WhenMenu) {
    WhenMenu(false);
  }
}

}  // namespace jwtalk
