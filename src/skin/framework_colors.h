#pragma once

#include "skin/colorize_hook.h"

#include <QColor>

#include <optional>
#include <string>

namespace skin {

// The colour written at `key` (the text of a top-level key such as "ColorFace"), never
// colourised; none when the key is missing or its text is not a colour.
[[nodiscard]] std::optional<QColor> FindSkinColor(const std::string& key);

// Sets Qt's face (window and button), menu and mark (highlight) colours from "ColorFace",
// "ColorMenu" and "ColorMark"; a colour the skin does not give keeps its current value. Then
// runs WhenSkinColorsApplied. Needs a QApplication for the colours; UI thread.
void ApplyFrameworkColors();
[[nodiscard]] CallbackList& WhenSkinColorsApplied();

// The skin's start-up settings: the standard font (Tahoma, else the serif face, 12 pixels),
// the framework colours now and whenever the desktop theme changes, and the reactions to the
// colourisation. Call once, after the QApplication exists and before any window is built.
void InitDefaultSkinFont();

}  // namespace skin
