#include "chat/muc_list_splitter.h"

#include "appdata/image_lists.h"

#include <QPainter>

#include <algorithm>

namespace jwtalk {

QSize MucListSplitter::GetImageSize(int view_width) {
  return {std::max(view_width - 20, 20), kImageHeight};
}

QSize MucListSplitter::GetSize(int view_width) {
  return GetImageSize(view_width) + QSize(2 * kMargin, 2 * kMargin);
}

void MucListSplitter::Paint(QPainter& painter, const QRect& row, int view_width) {
  const QRect picture(row.topLeft() + QPoint(kMargin, kMargin), GetImageSize(view_width));
  painter.drawImage(picture, appdata::ChatImg().Get("mucsplitter"));
}

}  // namespace jwtalk
