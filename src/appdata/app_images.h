#pragma once

#include <QImage>

namespace appdata {

// The application's own pictures, which do not follow the skin (tray pictures, window icons,
// default head pictures): image `index` (0 to 60) of the "ApplicationRes" list.
[[nodiscard]] QImage GetAppImage(int index);
[[nodiscard]] inline QImage GetAppImagePortraitNew() { return GetAppImage(20); }
[[nodiscard]] inline QImage GetAppImagePortrait30() { return GetAppImage(21); }
[[nodiscard]] inline QImage GetAppImageTabicoOrgan() { return GetAppImage(8); }

}  // namespace appdata
