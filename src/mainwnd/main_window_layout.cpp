/*
 * Chooses the main window's skin key and works out where the signed-in window goes.
 * RestoreMainWindowRect reads the four stored sides, raises them to the least size, writes them
 * back under other keys with the height class from MainPanelState, and only then looks at the
 * screens. CentredRect gives the place when the stored sides are unusable or lie on no screen. The
 * functions keep no state of their own.
 */
#include "mainwnd/main_window_layout.h"

#include "config/config_impl.h"

#include <algorithm>

namespace jwtalk {

std::optional<std::string> MainWindowSkinKey(const std::string& language, bool signed_in) {
  const char* suffix = nullptr;
  if (language.empty() || language == "EN-US") {
    suffix = "en";
  } else if (language == "ZH-CN") {
    suffix = "cn";
  } else if (language == "ZH-TW") {
    suffix = "tw";
  } else {
    return std::nullopt;
  }
  return std::string(signed_in ? "window_main_" : "window_init_") + suffix;
}

int MainPanelState(int height) {
  if (height > 525) return 1;
  if (height > 464) return 2;
  if (height > 408) return 3;
  return 4;
}

QRect CentredRect(const QRect& around, QSize size) {
  QRect rect(QPoint(0, 0), size);
  rect.moveCenter(around.center());
  return rect;
}

QRect RestoreMainWindowRect(jwbase::ConfigImpl& config, const QRect& current,
                            const std::vector<QRect>& screens) {
  int top = 0;
  int bottom = 0;
  int left = 0;
  int right = 0;
  if (!config.GetValue("main.pos-top", top) || !config.GetValue("main.pos-bottom", bottom) ||
      !config.GetValue("main.pos-left", left) || !config.GetValue("main.pos-right", right) ||
      right <= left || bottom <= top) {
    return CentredRect(current, kMainWindowMinSize);
  }
  // Only the right and bottom sides move, so the top left corner stays: left 100 and right 300
  // become 100 and 463.
  right = std::max(right, left + kMainWindowMinSize.width());
  bottom = std::max(bottom, top + kMainWindowMinSize.height());
  config.SetValue("main.mainpanelrecttop", top);
  config.SetValue("main.mainpanelrectbottom", bottom);
  config.SetValue("main.mainpanelrectleft", left);
  config.SetValue("main.mainpanelrectright", right);
  config.SetValue("main.mainpanelstate", MainPanelState(bottom - top));
  // The stored right and bottom are exclusive: 100 and 463 give a width of 363, where
  // QRect::right() would answer 462.
  const QRect stored(left, top, right - left, bottom - top);
  const bool on_a_screen = std::any_of(screens.begin(), screens.end(),
                                       [&](const QRect& screen) { return screen.intersects(stored); });
  if (!on_a_screen && !screens.empty()) {
    return CentredRect(screens.front(), stored.size());
  }
  return stored;
}

}  // namespace jwtalk
