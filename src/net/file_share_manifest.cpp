/*
 * Summarises the items of a manifest for display and accounting, working everything out anew from
 * items at each call, so nothing needs updating when items change.
 */
#include "net/file_share_manifest.h"

#include <algorithm>

namespace net {

int FileShareManifest::CountOf(int type) const {
  return static_cast<int>(std::count_if(items.begin(), items.end(),
                                        [&](const auto& item) { return item.type == type; }));
}

FileShareManifest::Kind FileShareManifest::kind() const {
  if (items.size() == 1) {
    return items.front().type == FileShareItem::kFile ? kOneFile : kOneOther;
  }
  const bool files = CountOf(FileShareItem::kFile) > 0;
  const bool folders = CountOf(FileShareItem::kFolder) > 0;
  if (files && !folders) {
    return kFiles;
  }
  if (folders && !files) {
    return kFolders;
  }
  // Besides files together with folders, this is the answer when there are neither: an empty
  // manifest, or several pictures.
  return kMixed;
}

uint64_t FileShareManifest::total_size() const {
  uint64_t total = 0;
  for (const auto& item : items) {
    total += item.size;
  }
  return total;
}

}  // namespace net
