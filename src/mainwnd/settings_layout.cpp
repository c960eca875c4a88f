/*
 * Turns the spans of the settings layouts into widget geometry, each axis resolved separately with
 * its own zoom; the area itself is taken as real pixels and not zoomed.
 */
#include "mainwnd/settings_layout.h"

#include "appdata/translation_catalogue.h"
#include "ui/zoom.h"

#include <QWidget>

#include <algorithm>
#include <utility>

namespace jwtalk {
namespace {

// The start and the length of one span inside `extent` pixels, its numbers zoomed by `zoom`.
std::pair<int, int> Resolve(const SettingsSpan& span, int extent, int (*zoom)(int)) {
  // The sign is tested before zooming, so a value not given stays -1.
  const int near = span.near >= 0 ? zoom(span.near) : -1;
  const int length = span.length >= 0 ? zoom(span.length) : -1;
  const int far = span.far >= 0 ? zoom(span.far) : -1;
  if (near >= 0 && length >= 0) {
    return {near, length};
  }
  if (near >= 0) {
    // Near 10 and far 20 in an extent of 300, unzoomed, leave a length of 270; too small an extent
    // gives 0.
    return {near, std::max(0, extent - near - std::max(0, far))};
  }
  // Far 10 and length 80 in 300 start at 210.
  return {extent - std::max(0, far) - std::max(0, length), std::max(0, length)};
}

}  // namespace

void PlaceSettingsCtrls(const std::vector<SettingsPlace>& places, QSize area) {
  for (const SettingsPlace& place : places) {
    const auto [x, width] = Resolve(place.x, area.width(), &ui::Zx);
    const auto [y, height] = Resolve(place.y, area.height(), &ui::Zy);
    place.ctrl->setGeometry(x, y, width, height);
  }
}

QString SettingsText(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

}  // namespace jwtalk
