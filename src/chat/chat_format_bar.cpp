#include "chat/chat_format_bar.h"

#include "appdata/image_lists.h"
#include "appdata/translation_catalogue.h"
#include "chat/chat_font_faces.h"
#include "chat/chat_images.h"
#include "config/user_config_manager.h"
#include "skin/font_faces.h"

#include <QColorDialog>
#include <QFont>
#include <QFontInfo>
#include <QPixmap>

#include <algorithm>
#include <array>

namespace jwtalk {
namespace {

constexpr std::array kSizes{8, 9, 10, 11, 12, 14, 16, 18, 20, 22};
constexpr int kSizeListWidth = 50;
constexpr int kListHeight = 20;

QColor ColorOfInk(uint32_t ink) {  // 0x00BBGGRR
  return QColor(ink & 0xFF, (ink >> 8) & 0xFF, (ink >> 16) & 0xFF);
}

uint32_t InkOfColor(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}

QIcon IconOf(const QImage& image) { return QIcon(QPixmap::fromImage(image)); }

// A fixed gap between the bar's items (the bar itself keeps none).
QWidget* Gap(QWidget* parent, int width) {
  auto* gap = new QWidget(parent);
  gap->setFixedSize(width, 1);
  return gap;
}

}  // namespace

ChatFormatBar::ChatFormatBar(UserConfigManager& config, QWidget* parent)
    : TinyBar(parent),
      config_(config),
      faces_(/*popup_width=*/0, this),
      sizes_(/*popup_width=*/0, this),
      bold_(AddItem([this] { Write("bold", bold_.isChecked() ? "1" : "0"); })),
      italic_(AddItem([this] { Write("italic", italic_.isChecked() ? "1" : "0"); })),
      color_(AddItem([this] { PickColor(); })) {
  // The lists go first: the buttons were made by the initialisers above.
  QAction* first = actions().value(0);
  insertWidget(first, Gap(this, 30));
  insertWidget(first, &faces_);
  insertWidget(first, Gap(this, 4));
  insertWidget(first, &sizes_);
  insertWidget(first, Gap(this, 4));
  for (const auto& [name, index] : ChatFontFaces().entries()) {
    faces_.addItem(QString::fromStdString(name));
  }
  for (const int size : kSizes) {
    sizes_.addItem(QString::number(size));
  }
  faces_.setFixedHeight(kListHeight);
  sizes_.setFixedSize(kSizeListWidth, kListHeight);
  const appdata::ImageList& images = appdata::ChatImg();
  bold_.setIcon(IconOf(images.Get("B")));
  bold_.setCheckable(true);
  bold_.setToolTip(QString::fromStdString(appdata::Translate("Bold")));
  italic_.setIcon(IconOf(images.Get("I")));
  italic_.setCheckable(true);
  italic_.setToolTip(QString::fromStdString(appdata::Translate("Italic")));
  color_.setToolTip(QString::fromStdString(appdata::Translate("Colour")));
  connect(&faces_, &QComboBox::currentTextChanged, this,
          [this](const QString& face) { Write("face", face.toStdString()); });
  connect(&sizes_, &QComboBox::currentTextChanged, this,
          [this](const QString& size) { Write("size", size.toStdString()); });
  setFixedHeight(kHeight);
}

void ChatFormatBar::PickColor() {
  const QColor picked = QColorDialog::getColor(ColorOfInk(ink_), this);
  if (picked.isValid()) {
    Write("color", std::to_string(InkOfColor(picked)));
  }
}

void ChatFormatBar::Write(const std::string& key, const std::string& value) {
  if (!showing_) {
    config_.SetUserString(std::string(kFontFormat.prefix) + key, value);
  }
}

void ChatFormatBar::Show(const ChatFormat& format) {
  showing_ = true;
  const QString family =
      format.face_name.empty() ? skin::FaceFamily(format.face)
                               : QString::fromStdString(format.face_name);
  int face = -1;
  if (format.face_name.empty()) {
    // The standard font and the generic families ("Sans Serif") are names for an installed
    // face: the list shows the face they are drawn in.
    face = faces_.findText(QFontInfo(QFont(family)).family());
  }
  if (face < 0) {
    face = faces_.findText(family);  // also a face that one of several makers' names tells
  }
  // A face the list lacks shows the list's first entry.
  faces_.setCurrentIndex(face >= 0 ? face : 0);
  const int size = sizes_.findText(QString::number(PixelsToPoints(format.height)));
  if (size >= 0) {
    sizes_.setCurrentIndex(size);
  }
  bold_.setChecked(format.bold);
  italic_.setChecked(format.italic);
  if (format.ink != ink_ || color_.icon().isNull()) {
    ink_ = format.ink;
    // The picture's black pixels take the ink; its outline and transparency stay.
    color_.setIcon(IconOf(
        RecolorImage(appdata::ChatImg().Get("color"), Qt::black, ColorOfInk(ink_))));
  }
  showing_ = false;
}

void ChatFormatBar::resizeEvent(QResizeEvent* event) {
  // The face list gives up width first in a narrow pane, so that everything stays in view.
  faces_.setFixedWidth(std::clamp(width() - kReserve, 80, 150));
  TinyBar::resizeEvent(event);
}

}  // namespace jwtalk
