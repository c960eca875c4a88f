#include "chat/chat_rich_objects.h"

#include "ui/utf16.h"

#include <QPainter>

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

QSize FirstFrameSize(const Face& face) {
  return face.frames.empty() ? QSize() : face.frames.front().first.size();
}

}  // namespace

FaceRichImage::FaceRichImage(const FaceEx& face)
    : ui::RichObject(ObjectData(kType, FirstFrameSize(face))), face_(face) {}

QSize FaceRichImage::PixelSize() const { return FirstFrameSize(face_); }

QImage FaceRichImage::Image() const {
  return face_.frames.empty() ? QImage() : face_.frames.front().first;
}

void FaceRichImage::Paint(QPainter& painter, const QRect& rect) const {
  const int frame = face_.current_frame;
  if (frame >= 0 && frame < static_cast<int>(face_.frames.size())) {
    painter.drawImage(rect.topLeft(), face_.frames[frame].first);
  }
}

QByteArray FaceRichImage::Write() const {
  return QByteArray::fromStdString(ui::WideToUtf8(face_.code));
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

std::shared_ptr<ui::RichObject> MakeFaceObject(const FaceEx& face) {
  return std::make_shared<FaceRichImage>(face);
}

std::shared_ptr<ui::RichObject> MakeClipRichObject(const ClipImage& clip) {
  return std::make_shared<ClipRichImage>(clip);
}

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
  std::call_once(once, [] {
    // Stored faces keep the framework's default: their text is a plain value.
    ui::RegisterRichObjectType(FaceRichImage::kType,
                               [](const ui::RichObjectData&) { return nullptr; });
    ui::RegisterRichObjectType(
        ClipRichImage::kType,
        [](const ui::RichObjectData& data) -> std::shared_ptr<ui::RichObject> {
          const QImage picture = QImage::fromData(data.data);
          if (picture.isNull()) {
            return nullptr;
          }
          return MakeClipRichObject(ClipImage(picture));
        });
  });
}

}  // namespace jwtalk
