#pragma once

#include <QSize>
#include <QString>

#include <vector>

class QWidget;

namespace jwtalk {

// Where a control of the settings window sits, as its layouts give it in pixels of the
// reference GUI font: across, two of the distance from the left edge, the width and the
// distance from the right edge; down, two of the distance from the top, the height and the
// distance from the bottom (-1 for the one not given).
struct SettingsSpan {
  int near = -1;
  int length = -1;
  int far = -1;
};
[[nodiscard]] constexpr SettingsSpan LeftWidth(int left, int width) { return {left, width, -1}; }
[[nodiscard]] constexpr SettingsSpan LeftRight(int left, int right) { return {left, -1, right}; }
[[nodiscard]] constexpr SettingsSpan RightWidth(int right, int width) { return {-1, width, right}; }
[[nodiscard]] constexpr SettingsSpan TopHeight(int top, int height) { return {top, height, -1}; }
[[nodiscard]] constexpr SettingsSpan BottomHeight(int bottom, int height) {
  return {-1, height, bottom};
}

struct SettingsPlace {
  QWidget* ctrl;
  SettingsSpan x;
  SettingsSpan y;
};

// Puts every control at its place inside an area of `area`, each length scaled by the GUI
// font's zoom (ui::Zx, ui::Zy). UI thread.
void PlaceSettingsCtrls(const std::vector<SettingsPlace>& places, QSize area);

// A text of the translation catalogue, as the settings pages show it.
[[nodiscard]] QString SettingsText(const char* key);

}  // namespace jwtalk
