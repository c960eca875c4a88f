#pragma once

// Header only: the suites that include it link the skin libraries; the support library links
// none of the program's.

#include "appdata/image_lists.h"
#include "skin/bind/skin_setup.h"
#include "skin/framework_colors.h"
#include "support/qt_widget_app.h"

#include <mutex>

namespace testing_support {

// The looks as the program's start-up sets them: the skin's standard font, the image lists that
// rich text names, the skin system, then the built-in skin. The skin is loaded again at each
// call, so a test that changed it starts from the built-in one.
inline void UseBuiltInSkin() {
  EnsureWidgetApp();
  static std::once_flag once;
  std::call_once(once, [] {
    skin::InitDefaultSkinFont();
    appdata::RegisterImageLists();
    skin::InstallSkinSystem();
  });
  skin::LoadBuiltInSkin();
}

}  // namespace testing_support
