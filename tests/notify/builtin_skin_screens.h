#pragma once

// For the notification windows' pictures: the built-in skin as the program starts it, and the
// sanitizer options of a browser host that the picture starts.

#include "appdata/default_skin.h"
#include "appdata/text_colors_and_menu.h"
#include "skin/bind/menu_style.h"
#include "skin/bind/skin_items.h"
#include "skin/framework_colors.h"
#include "support/qt_widget_app.h"

#include <cstdlib>
#include <string>

namespace notify_test {

// The bindings, the menus' style, the built-in skin's pictures and its colours.
inline void LoadBuiltInSkin() {
  testing_support::EnsureWidgetApp();
  skin::InstallSkinBindings();
  skin::InstallMenuStyle();
  appdata::InstallTextColorsAndMenuStyle();
  appdata::RegisterDefaultSkinImages();
  skin::ApplyFrameworkColors();
}

// The web engine's allocations do not pair up the way the sanitizer expects: a browser host
// started from now on runs without those two checks.
inline void RelaxSanitizerForBrowserHost() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  ::setenv("ASAN_OPTIONS",
           (std::string(asan != nullptr ? asan : "") + ":new_delete_type_mismatch=0:detect_leaks=0")
               .c_str(),
           1);
}

}  // namespace notify_test
