#pragma once

#include "skin/skin_loading.h"

#include <string>
#include <vector>

namespace appdata {

// The built-in skin, which needs no skin folder: its description (data/skin/default_skin.info)
// and the SkinDefault pictures, both compiled in.

// The SkinDefault pictures as the skin store takes them, each under its name: all of them,
// unpacked at the first call and kept for the process.
[[nodiscard]] const std::vector<skin::NamedImage>& DefaultSkinImages();
// The built-in description, as compiled in.
[[nodiscard]] const std::string& DefaultSkinDescription();

// Puts the built-in skin in force: the description replaces the store's tree, the current skin
// folder becomes empty, the file image "@" + name + ".png" is the picture of that name (so the
// description's file images read no file; each picture is unpacked when first read) and every
// bound control takes the skin again.
void RegisterDefaultSkinImages();
// Registers the colour index of the start button's looks 0 to 2 of the skin in force, so that
// each colourisation step treats their distinct colours instead of every pixel. Look 3 is the
// picture of look 0 and is left out.
void RegisterStartLooks();

}  // namespace appdata
