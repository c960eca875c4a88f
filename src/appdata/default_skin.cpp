/*
 * Joins the compiled-in description with the SkinDefault pictures and hands both to the skin
 * loader, which gets a lookup callback instead of ready pictures. DefaultSkinImages is the other
 * way to them and unpacks the whole list at once. RegisterStartLooks reads through the skin store,
 * so it has to run after a skin was loaded.
 */
#include "appdata/default_skin.h"

#include "appdata/image_lists.h"
#include "base/hsi_color.h"
#include "skin/data_loader.h"

#include <QFile>

#include <string_view>

namespace appdata {

const std::vector<skin::NamedImage>& DefaultSkinImages() {
  static const std::vector<skin::NamedImage> images = [] {
    const ImageList& list = SkinDefault();
    std::vector<skin::NamedImage> named;
    named.reserve(static_cast<size_t>(list.GetCount()));
    for (int i = 0; i < list.GetCount(); ++i) {
      named.push_back({std::string(list.Item(i).name), ui::SpotImage{list.Get(i), {}, {}}});
    }
    return named;
  }();
  return images;
}

namespace {

// The file images of the built-in skin: "name.png" is the SkinDefault picture of that name.
bool BuiltInFileImage(const std::string& file_name, ui::SpotImage& out) {
  constexpr std::string_view kSuffix = ".png";
  if (!file_name.ends_with(kSuffix)) {
    return false;
  }
  const ImageList& list = SkinDefault();
  // The suffix test above keeps this subtraction from going below zero; "close.png" is looked up
  // as "close".
  const int index =
      list.Find(std::string_view(file_name).substr(0, file_name.size() - kSuffix.size()));
  if (index < 0) {
    return false;
  }
  out = ui::SpotImage{list.Get(index), {}, {}};
  return true;
}

}  // namespace

const std::string& DefaultSkinDescription() {
  static const std::string text = [] {
    QFile file(":/skin/default_skin.info");
    // A resource that cannot be opened gives an empty text, which is then kept like a good one.
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
  }();
  return text;
}

void RegisterDefaultSkinImages() {
  skin::LoadSkinWithImageSource(DefaultSkinDescription(), &BuiltInFileImage);
}

void RegisterStartLooks() {
  for (const char* key : {"main_start.look0", "main_start.look1", "main_start.look2"}) {
    jwbase::RegisterColorizeCache(jwbase::GetSkinImage(key).image);
  }
}

}  // namespace appdata
