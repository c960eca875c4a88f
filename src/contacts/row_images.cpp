#include "contacts/row_images.h"

#include "appdata/app_images.h"
#include "skin/data_loader.h"

#include <QPainter>
#include <QPainterPath>

#include <map>

namespace contacts {

namespace {

// True when no pixel of the picture shows: the image lists give such stand-ins until the skin
// has the picture.
bool IsBlank(const QImage& image) {
  if (image.isNull()) {
    return true;
  }
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      if (qAlpha(line[x]) != 0) {
        return false;
      }
    }
  }
  return true;
}

// The default head drawn at a size: the application's "portrait30", or while the skin lacks
// it a silhouette.
QImage DrawDefaultHead(const QImage& portrait, int size) {
  if (!IsBlank(portrait)) {
    return portrait.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(198, 226, 250));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(62, 130, 204));
  painter.drawEllipse(QRectF(size * 0.32, size * 0.16, size * 0.36, size * 0.36));
  painter.drawEllipse(QRectF(size * 0.14, size * 0.58, size * 0.72, size * 0.6));
  return image;
}

}  // namespace

// Grey, keeping the alpha of every pixel.
QImage Grayscale(const QImage& image) {
  QImage gray = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < gray.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(gray.scanLine(y));
    for (int x = 0; x < gray.width(); ++x) {
      const int g = qGray(line[x]);
      line[x] = qRgba(g, g, g, qAlpha(line[x]));
    }
  }
  return gray.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The default head, kept per size while the application's picture stays the same.
QImage DefaultHead(int size) {
  struct Made {
    QImage portrait;
    QImage head;
  };
  static std::map<int, Made> made;  // UI thread only
  const QImage portrait = appdata::GetAppImagePortrait30();
  Made& slot = made[size];
  if (slot.head.isNull() || slot.portrait != portrait) {
    slot = {portrait, DrawDefaultHead(portrait, size)};
  }
  return slot.head;
}

// The open and closed marks when the skin has none: a small triangle.
QImage GroupMark(bool open) {
  const ui::SpotImage& skin = jwbase::GetSkinImage(open ? "group_opened" : "group_closed");
  if (!skin.IsEmpty()) {
    return skin.image;
  }
  QImage image(12, 12, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(110, 130, 160));
  QPainterPath path;
  if (open) {
    path.moveTo(2, 4);
    path.lineTo(10, 4);
    path.lineTo(6, 9);
  } else {
    path.moveTo(4, 2);
    path.lineTo(9, 6);
    path.lineTo(4, 10);
  }
  path.closeSubpath();
  painter.drawPath(path);
  return image;
}

}  // namespace contacts
