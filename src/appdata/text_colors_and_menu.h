#pragma once

namespace appdata {

// What follows every application of the framework colours: the client's fixed text and
// highlight colours (#333333, #3C5998, the same under every skin and colourisation), and the
// skin's "Menu" item read into the standard menu-bar style, which popup menus paint with (a
// skin without it leaves the style as it was). Needs a QApplication; UI thread.
void ApplyTextColorsAndMenuStyle();
// Makes the skin's colour step end with ApplyTextColorsAndMenuStyle. Once, at start-up.
void InstallTextColorsAndMenuStyle();

}  // namespace appdata
