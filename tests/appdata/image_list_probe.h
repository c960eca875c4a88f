#pragma once

// Shared by the tests that check which image lists rich text reaches.

#include "ui/rich_object.h"

#include <QImage>
#include <QPainter>

#include <string>

namespace appdata_test {

// Paints an "iml" rich object of `data` ("List:Image") into a transparent picture and tells
// whether anything was drawn: an image of a registered list is transparent until the built-in
// skin brings its pixels, the placeholder of an unknown list has a grey outline.
inline bool DrawsPlaceholder(const std::string& data) {
  ui::RichObjectData object;
  object.type = "iml";
  object.size = QSize(8, 8);
  object.data = QByteArray::fromStdString(data);
  QImage canvas(8, 8, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  ui::CreateRichObject(object)->Paint(painter, QRect(0, 0, 8, 8));
  painter.end();
  return canvas.pixel(0, 0) != 0;  // the placeholder draws its outline
}

}  // namespace appdata_test
