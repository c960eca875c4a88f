#pragma once

// Shared by the tests that check which image lists rich text reaches.

#include "ui/rich_object.h"

#include <QImage>
#include <QPainter>

#include <string>

namespace appdata_test {

// Paints an "iml" rich object of `data` ("List:Image") into a transparent picture and tells
// whether the placeholder of an unknown list was drawn: a grey one-pixel outline around a clear
// inside, which no picture of a registered list draws.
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
  const QRgb grey = qRgb(128, 128, 128);
  return canvas.pixel(0, 0) == grey && canvas.pixel(7, 7) == grey && canvas.pixel(4, 4) == 0;
}

}  // namespace appdata_test
