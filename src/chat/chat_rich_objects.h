#pragma once

#include "chat/clip_image.h"
#include "chat/face_set.h"
#include "ui/rich_object.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <string>

namespace jwtalk {

// An emoticon in rich text: the face and the key of the set that holds it (0 the built-in
// set, else an owner set of the FaceHandle).
struct FaceEx : Face {
  int owner = 0;
  // Copies the code out; answers the owner key.
  virtual int GetCode(std::u16string& code) const {
    code = this->code;
    return owner;
  }
  virtual ~FaceEx() = default;
};

// The objects of chat rich text. Each carries its content object as its value and draws it
// at (0, 0); their size is the picture's pixel size.
class FaceRichImage final : public ui::RichObject {
 public:
  static constexpr char kType[] = "face_image";
  explicit FaceRichImage(const FaceEx& face);

  [[nodiscard]] QVariant value() const { return QVariant::fromValue(face_); }
  [[nodiscard]] QSize PixelSize() const;
  [[nodiscard]] QImage Image() const;  // the first frame
  void Paint(QPainter& painter, const QRect& rect) const override;
  // The emoticon's code as UTF-8.
  [[nodiscard]] QByteArray Write() const override;
  // "wtext": the code as UTF-16, whatever format is asked.
  [[nodiscard]] std::string ClipFormats() const override { return "wtext"; }
  [[nodiscard]] QByteArray ClipData(const std::string& format) const override;

 private:
  FaceEx face_;
};

class ClipRichImage final : public ui::RichObject {
 public:
  static constexpr char kType[] = "clip_image";
  explicit ClipRichImage(const ClipImage& clip);

  [[nodiscard]] QVariant value() const { return QVariant::fromValue(clip_); }
  [[nodiscard]] QSize PixelSize() const { return clip_.image.size(); }
  [[nodiscard]] QImage Image() const { return clip_.image; }
  void Paint(QPainter& painter, const QRect& rect) const override;
  // The picture's stored form.
  [[nodiscard]] QByteArray Write() const override;
  // The picture as an image; nothing for any other format.
  [[nodiscard]] std::string ClipFormats() const override { return kImageFormat; }
  [[nodiscard]] QByteArray ClipData(const std::string& format) const override;
  // "另存为 ...": SaveAs of this picture.
  void Menu(QMenu& menu, QWidget* owner) const override;

  static constexpr char kImageFormat[] = "image/png";
  // Asks for a path (proposing "<name>.png" in the document folder, made when missing) and
  // writes the picture there as a 32-bit PNG. Nothing for a value that is no ClipImage.
  static void SaveAs(const QVariant& value, QWidget* owner);
  // The path the save dialog proposes for the picture.
  [[nodiscard]] static QString ProposedSavePath(const ClipImage& clip);
  // The save dialog; tests answer it.
  static inline std::function<QString(QWidget* owner, const QString& proposed)> AskSavePath;

 private:
  ClipImage clip_;
};

// A "face_image" object of the face, sized to its first picture.
[[nodiscard]] std::shared_ptr<ui::RichObject> MakeFaceObject(const FaceEx& face);
// A "clip_image" object of the picture, sized to it.
[[nodiscard]] std::shared_ptr<ui::RichObject> MakeClipRichObject(const ClipImage& clip);
// A "clip_image" object that shows the placeholder of the announced size while the picture
// is missing.
[[nodiscard]] std::shared_ptr<ui::RichObject> MakeClipShownObject(const ClipImage& clip);

// The value an object of these types carries; an empty value for any other object.
[[nodiscard]] QVariant RichObjectValue(const ui::RichObject& object);

// Registers "face_image" and "clip_image" with the rich text (once; any thread). Read back
// from stored text, a "clip_image" whose data is an image file of at most the largest object
// size becomes a picture object; any other data stays a plain object.
void RegisterChatObjectTypes();

}  // namespace jwtalk

Q_DECLARE_METATYPE(jwtalk::FaceEx)
