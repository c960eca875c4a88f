#pragma once

#include <QRect>

#include <optional>
#include <string>
#include <vector>

namespace jwbase {
class ConfigImpl;
}

namespace jwtalk {

// The main window's sizes: before log-in, and the least size after it.
inline constexpr QSize kLoginWindowSize{662, 328};
inline constexpr QSize kMainWindowMinSize{363, 650};

// The skin key of the main window for a "main.Language" value ("" counts as "EN-US"), before
// or after log-in; none for another language.
[[nodiscard]] std::optional<std::string> MainWindowSkinKey(const std::string& language,
                                                           bool signed_in);

// The rectangle of the signed-in window. The stored "main.pos-*" sides, raised to the least
// size, when all four are numbers, form a rectangle that is not empty and it lies on one of
// the screens' rectangles: then the "main.mainpanelrect*" sides and "main.mainpanelstate" are
// written. A stored rectangle on no screen (its monitor is gone) keeps its size, centred on
// the primary screen (the first one). Otherwise the least size, centred on `current`.
[[nodiscard]] QRect RestoreMainWindowRect(jwbase::ConfigImpl& config, const QRect& current,
                                          const std::vector<QRect>& screens);

// The height class of a restored main window.
[[nodiscard]] int MainPanelState(int height);

// A rectangle of `size` centred on `around`.
[[nodiscard]] QRect CentredRect(const QRect& around, QSize size);

}  // namespace jwtalk
