/*
 * Makes rich objects that paint an image scaled to their rectangle, taking the image either from
 * encoded bytes in the object's data or from a named list. The factories are handed out by type
 * name, and a list must be registered before an object that refers to it is created.
 */
#include "ui/rich_image_types.h"

#include <QPainter>

#include <mutex>
#include <utility>

namespace ui {
namespace {

std::mutex lists_mutex;
std::map<std::string, ImageListLookup>& ImageLists() {  // guarded by lists_mutex
  static std::map<std::string, ImageListLookup> lists;
  return lists;
}

// An image drawn scaled to the object's size.
class ImageRichObject : public RichObject {
 public:
  ImageRichObject(const RichObjectData& data, QImage image)
      : RichObject(data), image_(std::move(image)) {}

  void Paint(QPainter& painter, const QRect& rect) const override {
    if (!image_.isNull() && !rect.isEmpty()) {
      painter.drawImage(rect, image_);
    }
  }

 private:
  QImage image_;
};

std::shared_ptr<RichObject> FromImageData(const RichObjectData& data) {
  return std::make_shared<ImageRichObject>(data, QImage::fromData(data.data));
}

// The data is split at the first colon: "icons:open" asks the list "icons" for "open". Without a
// colon or a registered list the result is null.
std::shared_ptr<RichObject> FromImageList(const RichObjectData& data) {
  const std::string text = data.data.toStdString();
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) {
    return nullptr;
  }
  // The lookup is copied under the lock but called after its release, so it may itself register a
  // list without deadlocking.
  ImageListLookup lookup;
  {
    std::lock_guard lock(lists_mutex);
    const auto found = ImageLists().find(text.substr(0, colon));
    if (found != ImageLists().end()) {
      lookup = found->second;
    }
  }
  return lookup ? std::make_shared<ImageRichObject>(data, lookup(text.substr(colon + 1))) : nullptr;
}

}  // namespace

std::map<std::string, RichObjectFactory> BuiltInRichObjectTypes() {
  return {{"PNG", FromImageData},
          {"PING", FromImageData},
          {"rawimage", FromImageData},
          {"iml", FromImageList}};
}

void RegisterImageList(const std::string& list_name, ImageListLookup lookup) {
  std::lock_guard lock(lists_mutex);
  // Registering a name again replaces its earlier lookup.
  ImageLists()[list_name] = std::move(lookup);
}

}  // namespace ui
