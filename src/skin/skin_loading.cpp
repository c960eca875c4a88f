/*
 * Replaces the skin description in the process-wide store and makes the controls read it again. A
 * load sets the skin folder, reads the description, marks the caches stale and only then runs the
 * callbacks, which would otherwise meet values of the earlier skin. Colour changes take a shorter
 * way: the description and the found file images stay, and narrower callback lists run.
 */
#include "skin/skin_loading.h"

#include "skin/data_loader.h"
#include "skin/framework_colors.h"
#include "skin/skin_package.h"

#include <sstream>
#include <utility>

namespace skin {

namespace {

bool IsFlagItem(const std::string& key) {
  return jwbase::GetDataLoader().HasKey(key) && jwbase::GetDataLoader().GetText(key) == "true";
}

void FinishLoad() {
  jwbase::GetDataLoader().MarkAllStale();
  RunCallbacks(WhenReapplySkinItems());
}

// Puts the description `text` in force, with no skin folder; the caches are stale after it.
bool LoadTextWithoutFolder(const std::string& text) {
  SetSkinFolder(std::string());  // no file of an earlier skin is read from now on
  jwbase::DataLoader& loader = jwbase::GetDataLoader();
  std::istringstream in(text);
  if (!loader.LoadFromStream(in)) {
    return false;
  }
  loader.MarkAllStale();
  return true;
}

}  // namespace

bool LoadSkinInfo(const std::string& folder) {
  // The folder comes first because both reads below build on it: "skins/blue/" leads to
  // "skins/blue/skin.info", then to the entry "skin.info" in "skins/blue.zip".
  SetSkinFolder(folder);
  jwbase::DataLoader& loader = jwbase::GetDataLoader();
  if (!loader.LoadFromFile(SkinFilePath("skin.info"))) {
    std::string bytes;
    if (!ReadSkinPackageFile("skin.info", bytes)) {
      return false;
    }
    std::istringstream in(bytes);
    if (!loader.LoadFromStream(in)) {
      return false;
    }
  }
  FinishLoad();
  return true;
}

bool LoadSkinFromText(const std::string& text, const std::vector<NamedImage>& images) {
  if (!LoadTextWithoutFolder(text)) {
    return false;
  }
  jwbase::DataLoader& loader = jwbase::GetDataLoader();
  // Last to first: of two images of one name the earlier one ends in the cache.
  for (auto it = images.rbegin(); it != images.rend(); ++it) {
    // An image named "logo" is entered as "@logo.png". This has to follow the stale marking in
    // LoadTextWithoutFolder, which would otherwise undo the found state set here.
    auto& entry = loader.Lookup("@" + it->name + ".png", ui::SpotImage());
    entry.value = it->image;
    entry.state = jwbase::DataLoader::kFound;
  }
  RunCallbacks(WhenReapplySkinItems());
  return true;
}

bool LoadSkinWithImageSource(const std::string& text, jwbase::DataLoader::FileImageSource images) {
  if (!LoadTextWithoutFolder(text)) {
    return false;
  }
  // Set before the callbacks run, since controls may ask for their images while they are
  // re-applied.
  jwbase::GetDataLoader().SetFileImageFallback(std::move(images));
  RunCallbacks(WhenReapplySkinItems());
  return true;
}

// For the key "button" this looks up "button.nocolorize-item"; a missing item, "True" or "1" all
// answer false.
bool IsNoColorizeItem(const std::string& key) { return IsFlagItem(key + ".nocolorize-item"); }

bool IsAnimateColorizeItem(const std::string& key) { return IsFlagItem(key + ".animate-colorize"); }

void MarkAllStaleKeepFileImages() {
  jwbase::DataLoader& loader = jwbase::GetDataLoader();
  std::vector<jwbase::DataLoader::Entry<ui::SpotImage>*> file_images;
  for (auto& [key, entry] : loader.GetMap<ui::SpotImage>()) {
    // Only images already found are noted, so one that was missing or stale is not turned into a
    // found one afterwards.
    if (!key.empty() && key.front() == '@' && entry.state == jwbase::DataLoader::kFound) {
      file_images.push_back(&entry);
    }
  }
  // MarkAllStale spares nothing, so the noted entries get their state back afterwards. The
  // pointers rely on it leaving the entries in place in the map.
  loader.MarkAllStale();
  for (auto* entry : file_images) {
    entry->state = jwbase::DataLoader::kFound;
  }
}

void OnColorizeChanged() {
  MarkAllStaleKeepFileImages();
  ApplyFrameworkColors();
  RunCallbacks(WhenReapplyColorizableSkinItems());
}

// Runs for each animation step, so it leaves the framework colours alone and reaches only the
// controls registered for animation.
void OnColorizeAnimated() {
  MarkAllStaleKeepFileImages();
  RunCallbacks(WhenReapplyAnimateColorizeSkinItems());
}

// The list is built on the first call, so code that registers during static initialisation finds
// it ready. Callers share the one list through the reference.
CallbackList& WhenReapplySkinItems() {
  static CallbackList callbacks;
  return callbacks;
}

CallbackList& WhenReapplyColorizableSkinItems() {
  static CallbackList callbacks;
  return callbacks;
}

CallbackList& WhenReapplyAnimateColorizeSkinItems() {
  static CallbackList callbacks;
  return callbacks;
}

}  // namespace skin
