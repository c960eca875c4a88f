#pragma once

#include "ui/rich_object.h"

#include <QByteArray>

#include <string>

class QMimeData;

namespace ui {

// The text an object gives for the clipboard format "wtext" (UTF-16, two bytes a character);
// empty for an object that offers none.
[[nodiscard]] std::u16string ObjectWText(const RichObject& object);

// A plain text as a drag or the clipboard carries it in `format`: "wtext" as UTF-16, anything
// else as UTF-8.
[[nodiscard]] QByteArray PlainTextClip(const std::u16string& text, const std::string& format);

// Puts the object's clipboard formats with its data into `mime`: "wtext" as text/plain, image
// formats as the image, any other format by its own name. False when the object offers none.
bool PutObjectOnMime(const RichObject& object, QMimeData& mime);

// The formats a drag of plain text offers.
inline constexpr char kPlainTextFormats[] = "wtext;text";

}  // namespace ui
