#pragma once

#include <QRect>
#include <QSize>

class QPainter;

namespace jwtalk {

// The divider row of the group-chat member list: a thin picture between the members in the
// room (sort values up to 8) and those who are not (13 and up). It cannot be selected, has no
// tip, menu or hover background, and a list holds one at most (its key is fixed). UI thread.
class MucListSplitter {
 public:
  static constexpr int kSortValue = 10;
  static constexpr int kKey = 127;
  static constexpr int kMargin = 2;
  static constexpr int kImageHeight = 3;

  // The picture: the view's width less 20, at least 20; 3 high.
  [[nodiscard]] static QSize GetImageSize(int view_width);
  // The whole row: the picture with 2 pixels on every side, 7 high.
  [[nodiscard]] static QSize GetSize(int view_width);
  // Paints the chat image "mucsplitter" stretched over the picture's place in `row`.
  static void Paint(QPainter& painter, const QRect& row, int view_width);
};

}  // namespace jwtalk
