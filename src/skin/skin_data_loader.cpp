#include "skin/skin_data_loader.h"

#include "skin/skin_package.h"

#include <array>
#include <fstream>

namespace skin {

bool SkinDataLoader::Read(const std::string& name, std::string& out) {
  if (CurrentSkinFolder().empty() || !IsSkinFileName(name)) {
    return false;
  }
  std::ifstream file(SkinFilePath(name), std::ios::binary);
  if (file.is_open()) {
    const size_t start = out.size();
    try {
      std::array<char, 4096> chunk{};
      while (file.read(chunk.data(), chunk.size()) || file.gcount() > 0) {
        out.append(chunk.data(), static_cast<size_t>(file.gcount()));
      }
      if (!file.bad()) {
        return true;
      }
    } catch (const std::ios_base::failure&) {
      // Opened but unreadable (a folder of that name, say): as if it were not there.
    }
    out.resize(start);
  }
  return ReadSkinPackageFile(name, out);
}

}  // namespace skin

namespace jwbase {

DataLoader& GetDataLoader() {
  // Built on first use, which the skin's start-up makes happen before any window exists.
  static skin::SkinDataLoader loader;
  return loader;
}

const ui::SpotImage& GetSkinImage(const std::string& key) {
  return GetDataLoader().GetOnce<ui::SpotImage>(key);
}

}  // namespace jwbase
