/*
 * Sets up a panel with a settings button at its top right and a connect button whose skin follows
 * the configured language.
 */
#include "mainwnd/init_panel.h"

#include "config/config_impl.h"
#include "mainwnd/settings_button.h"
#include "skin/bind/skin_items.h"
#include "ui/ctrl_pos.h"

namespace jwtalk {

InitPanel::InitPanel(std::function<void()> show_settings, QWidget* owner, QWidget* parent)
    : ctrls::FramePanel<QWidget>(parent), owner_(owner), setup_(this), connect_(this) {
  ui::Pos(*this).SizePos();

  ui::Pos(setup_).RightPos(65, 28).TopPos(0, 24);
  SetUpSettingsButton(setup_, std::move(show_settings));

  // Placed nowhere until the main window (or the skin item) gives it a place.
  ui::Pos(connect_).LeftPos(0, 0).TopPos(0, 0);
  const std::string item = ConnectButtonSkinItem(jwbase::AppConfig().GetString("main.Language"));
  if (!item.empty()) {
    skin::ApplySkin<ctrls::Button>(&connect_, item);
  }
}

// The match is exact and case-sensitive. An unset language counts as English; one not listed gives
// an empty name, and the constructor then applies no skin to the connect button.
std::string InitPanel::ConnectButtonSkinItem(const std::string& language) {
  if (language.empty() || language == "EN-US") {
    return "connect_btn_en";
  }
  if (language == "ZH-CN" || language == "ZH-TW") {
    return "connect_btn";
  }
  return {};
}

}  // namespace jwtalk
