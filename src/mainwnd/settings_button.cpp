/*
 * Dresses a button the caller owns; the skin goes on first, because the gear is chosen by what the
 * skin left empty.
 */
#include "mainwnd/settings_button.h"

#include "appdata/translation_catalogue.h"
#include "ctrls/button.h"
#include "skin/bind/skin_items.h"

namespace jwtalk {

void SetUpSettingsButton(ctrls::Button& button, std::function<void()> action) {
  skin::ApplySkin<ctrls::Button>(&button, "main_setup_btn");
  if (button.image().isNull() && button.text().isEmpty()) {
    button.setText(QString::fromUtf8("\u2699"));
  }
  button.setToolTip(QString::fromStdString(appdata::Translate("Settings")));
  // Neither a click nor Tab moves the focus here, so a field being typed in keeps it.
  button.setFocusPolicy(Qt::NoFocus);
  button.WhenAction = std::move(action);
}

}  // namespace jwtalk
