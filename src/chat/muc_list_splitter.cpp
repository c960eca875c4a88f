#include "chat/muc_list_splitter.h"

#include "appdata/image_lists.h"

#include <algorithm>

namespace jwtalk {

QImage MucListSplitter::GetImage() const { return appdata::ChatImg().Get("mucsplitter"); }

QSize MucListSplitter::GetImageSize() const {
  const int view = tree() != nullptr ? tree()->viewport()->width() : 0;
  return {std::max(view - 20, 20), 3};
}

}  // namespace jwtalk
