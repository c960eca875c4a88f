/*
 * Each function here only forwards, in a fixed order, to the modules that own the bindings, menu
 * style, text colours, colouriser and built-in looks.
 */
#include "skin/bind/skin_setup.h"

#include "appdata/default_skin.h"
#include "appdata/text_colors_and_menu.h"
#include "ctrls/colorize.h"
#include "skin/bind/menu_style.h"
#include "skin/bind/skin_items.h"

namespace skin {

void InstallSkinSystem() {
  InstallSkinBindings();
  InstallMenuStyle();
  appdata::InstallTextColorsAndMenuStyle();
  ctrls::InstallColorizeRoutines();
}

void LoadBuiltInSkin() {
  appdata::RegisterDefaultSkinImages();
  appdata::RegisterStartLooks();
}

}  // namespace skin
