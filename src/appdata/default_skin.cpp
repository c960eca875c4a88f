#include "appdata/default_skin.h"

#include "appdata/image_lists.h"
#include "base/hsi_color.h"
#include "skin/data_loader.h"

#include <QFile>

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

const std::string& DefaultSkinDescription() {
  static const std::string text = [] {
    QFile file(":/skin/default_skin.info");
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
  }();
  return text;
}

void RegisterDefaultSkinImages() {
  skin::LoadSkinFromText(DefaultSkinDescription(), DefaultSkinImages());
}

void RegisterStartLooks() {
  for (const char* key : {"main_start.look0", "main_start.look1", "main_start.look2"}) {
    jwbase::RegisterColorizeCache(jwbase::GetSkinImage(key).image);
  }
}

}  // namespace appdata
