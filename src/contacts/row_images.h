#pragma once

#include <QImage>

namespace contacts {

// Pictures the contact rows share. UI thread.

// Grey, keeping the alpha of every pixel.
[[nodiscard]] QImage Grayscale(const QImage& image);
// The default head at a size: the application's "portrait30", or while the skin lacks it a
// silhouette.
[[nodiscard]] QImage DefaultHead(int size);
// The open or closed mark of a group or section row: the skin's "group_opened" and
// "group_closed", or while the skin lacks them a small triangle.
[[nodiscard]] QImage GroupMark(bool open);

}  // namespace contacts
