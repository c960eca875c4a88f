#pragma once

#include "skin/colorize_hook.h"
#include "skin/data_loader.h"
#include "ui/look.h"

#include <string>
#include <vector>

namespace skin {

// One image of a compiled-in image list; file images of a skin given as text ("@name.png")
// are answered from such a list.
struct NamedImage {
  std::string name;  // without ".png"
  ui::SpotImage image;
};

// Loads the skin in `folder` (its "skin.info", else the one in its package) into the
// process-wide store, marks every cache stale and re-applies the skin. When neither
// description can be read the previous skin stays in force (with `folder` as the current
// folder) and the answer is false. UI thread, like everything here.
bool LoadSkinInfo(const std::string& folder);
// Loads a skin given as INFO text, with `images` entered as its file images. An invalid text
// leaves the previous description in force and answers false.
bool LoadSkinFromText(const std::string& text, const std::vector<NamedImage>& images);
// The same with the file images asked of `images` when first read, so that only the pictures
// in use are ever made; they also stand for the files a later skin lacks.
bool LoadSkinWithImageSource(const std::string& text, jwbase::DataLoader::FileImageSource images);

// The per-control flags at the control's skin key: the child "nocolorize-item"
// (respectively "animate-colorize") with the exact text "true".
[[nodiscard]] bool IsNoColorizeItem(const std::string& key);
[[nodiscard]] bool IsAnimateColorizeItem(const std::string& key);

// Marks every cache stale but keeps the found file images: they never follow the colour.
void MarkAllStaleKeepFileImages();
// The reactions to a change of the colourisation and to one step of its animation.
void OnColorizeChanged();
void OnColorizeAnimated();

// What re-applies the skin to the bound controls: every one, those that follow the colour, and
// those that follow each animation step. The skin-item registry appends to these lists.
[[nodiscard]] CallbackList& WhenReapplySkinItems();
[[nodiscard]] CallbackList& WhenReapplyColorizableSkinItems();
[[nodiscard]] CallbackList& WhenReapplyAnimateColorizeSkinItems();

}  // namespace skin
