/*
 * Wraps emoticons and pictures as rich text objects that carry their own copy of the content, so
 * drawing, storing, copying and saving need nothing from outside. The Make functions build the
 * objects from live content, and RichObjectValue gets that content back out.
 * RegisterChatObjectTypes covers the way back from stored text, where picture bytes are checked
 * and decoded before an object is made of them.
 */
#include "chat/chat_rich_objects.h"

#include "chat/chat_param.h"
#include "ui/rich_object_clip.h"
#include "ui/utf16.h"

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QMenu>
#include <QPainter>
#include <QStandardPaths>

#include <mutex>

namespace jwtalk {
namespace {

ui::RichObjectData ObjectData(const char* type, QSize pixels) {
  ui::RichObjectData data;
  data.type = type;
  data.size = pixels;
  data.zoom = ui::kZoomOneToOne;  // the size is in pixels
  return data;
}

// The picture of an image file's bytes; null for anything else and for a picture larger than
// an object may be.
QImage ReadStoredPicture(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer);
  // The limit is in megabytes. 3967 * 3967 * 4 is 62,948,356 bytes, which divides down to 60; the
  // added 1 makes room for the remainder, so the largest allowed picture at four bytes a pixel
  // still decodes.
  reader.setAllocationLimit(kMaxClipSide * kMaxClipSide * 4 / (1024 * 1024) + 1);
  const QSize size = reader.size();
  // The size comes from the reader before the pixels are decoded, so an oversized picture costs no
  // decoding. A format that cannot tell its size in advance is refused as well.
  if (!size.isValid() || size.width() > kMaxClipSide || size.height() > kMaxClipSide) {
    return {};
  }
  return reader.read();
}

QSize FirstFrameSize(const Face& face) {
  return face.frames.empty() ? QSize() : face.frames.front().first.size();
}

}  // namespace

// The base is built before face_, so the size has to be taken from the parameter and not from the
// member.
FaceRichImage::FaceRichImage(const FaceEx& face)
    : ui::RichObject(ObjectData(kType, FirstFrameSize(face))), face_(face) {}

QSize FaceRichImage::PixelSize() const { return FirstFrameSize(face_); }

QImage FaceRichImage::Image() const {
  return face_.frames.empty() ? QImage() : face_.frames.front().first;
}

// Draws the current frame of the object's own copy, unscaled, at the top left of `rect`. A frame
// index outside the list, as with a face without frames, draws nothing.
void FaceRichImage::Paint(QPainter& painter, const QRect& rect) const {
  const int frame = face_.current_frame;
  if (frame >= 0 && frame < static_cast<int>(face_.frames.size())) {
    painter.drawImage(rect.topLeft(), face_.frames[frame].first);
  }
}

QByteArray FaceRichImage::Write() const {
  return QByteArray::fromStdString(ui::WideToUtf8(face_.code));
}

QByteArray FaceRichImage::ClipData(const std::string&) const {
  return ui::PlainTextClip(face_.code, "wtext");
}

ClipRichImage::ClipRichImage(const ClipImage& clip)
    : ui::RichObject(ObjectData(kType, clip.image.size())), clip_(clip) {}

void ClipRichImage::Paint(QPainter& painter, const QRect& rect) const {
  if (!clip_.image.isNull()) {
    painter.drawImage(rect.topLeft(), clip_.image);
  }
}

QByteArray ClipRichImage::Write() const {
  return QByteArray::fromStdString(StoredImageForm(clip_.image));
}

// The PNG is made anew at each request, so the object holds no encoded copy.
QByteArray ClipRichImage::ClipData(const std::string& format) const {
  if (format != kImageFormat || clip_.image.isNull()) {
    return {};
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  clip_.image.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG");
  return png;
}

void ClipRichImage::Menu(QMenu& menu, QWidget* owner) const {
  const QVariant clip = value();
  QAction* save = menu.addAction(QStringLiteral("另存为 ..."));
  // The lambda holds a copy of the value and not `this`, so the picture outlives the object if the
  // text changes while the menu is open. `owner` is a bare pointer and must still exist when the
  // action fires.
  QObject::connect(save, &QAction::triggered, save, [clip, owner] { SaveAs(clip, owner); });
}

// Asking for the path already creates the folder, so the dialog opens in one that exists.
QString ClipRichImage::ProposedSavePath(const ClipImage& clip) {
  // The receive folder without a user's choice: the document folder.
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  QDir().mkpath(folder);
  return QDir(folder).filePath(QString::fromStdString(clip.sha1) + QStringLiteral(".png"));
}

void ClipRichImage::SaveAs(const QVariant& value, QWidget* owner) {
  // A QVariant of another type would yield a converted or default ClipImage, so the type is
  // compared exactly before any dialog appears.
  if (value.metaType() != QMetaType::fromType<ClipImage>()) {
    return;
  }
  const ClipImage clip = value.value<ClipImage>();
  const QString proposed = ProposedSavePath(clip);
  const QString path = AskSavePath ? AskSavePath(owner, proposed)
                                   : QFileDialog::getSaveFileName(owner, QString(), proposed);
  // An empty path means that the dialog was cancelled.
  if (!path.isEmpty()) {
    // PNG whatever the extension says.
    clip.image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG");
  }
}

std::shared_ptr<ui::RichObject> MakeFaceObject(const FaceEx& face) {
  return std::make_shared<FaceRichImage>(face);
}

std::shared_ptr<ui::RichObject> MakeClipRichObject(const ClipImage& clip) {
  return std::make_shared<ClipRichImage>(clip);
}

// The placeholder becomes the object's picture, so Image, Write and the carried value give it too;
// the other fields of `clip` stay as they were.
std::shared_ptr<ui::RichObject> MakeClipShownObject(const ClipImage& clip) {
  if (!clip.image.isNull()) {
    return MakeClipRichObject(clip);
  }
  ClipImage waiting = clip;
  waiting.image = MakeClipPlaceholder(clip.width, clip.height);
  return MakeClipRichObject(waiting);
}

QVariant RichObjectValue(const ui::RichObject& object) {
  if (const auto* face = dynamic_cast<const FaceRichImage*>(&object)) {
    return face->value();
  }
  if (const auto* clip = dynamic_cast<const ClipRichImage*>(&object)) {
    return clip->value();
  }
  return {};
}

void RegisterChatObjectTypes() {
  static std::once_flag once;
  // call_once lets a second thread wait until the first has finished, so both types are registered
  // when any call returns.
  std::call_once(once, [] {
    // Stored faces keep the framework's default: their text is a plain value.
    ui::RegisterRichObjectType(FaceRichImage::kType,
                               [](const ui::RichObjectData&) { return nullptr; });
    ui::RegisterRichObjectType(
        ClipRichImage::kType,
        [](const ui::RichObjectData& data) -> std::shared_ptr<ui::RichObject> {
          const QImage picture = ReadStoredPicture(data.data);
          if (picture.isNull()) {
            return nullptr;
          }
          return MakeClipRichObject(ClipImage(picture));
        });
  });
}

}  // namespace jwtalk
