#include "chat/chat_format_bar.h"

#include "chat/chat_font_faces.h"
#include "config/user_config_manager.h"
#include "skin/font_faces.h"

#include <QColorDialog>
#include <QPainter>

#include <algorithm>
#include <array>

namespace jwtalk {
namespace {

constexpr std::array kSizes{8, 9, 10, 11, 12, 14, 16, 18, 20, 22};

QColor ColorOfInk(uint32_t ink) {  // 0x00BBGGRR
  return QColor(ink & 0xFF, (ink >> 8) & 0xFF, (ink >> 16) & 0xFF);
}

uint32_t InkOfColor(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}

}  // namespace

ChatFormatBar::ChatFormatBar(UserConfigManager& config, QWidget* parent)
    : QWidget(parent), config_(config), faces_(this), sizes_(this), bold_(this), italic_(this),
      color_(this) {
  for (const auto& [name, index] : ChatFontFaces().entries()) {
    faces_.addItem(QString::fromStdString(name));
  }
  for (const int size : kSizes) {
    sizes_.addItem(QString::number(size));
  }
  bold_.setText("B");
  QFont font = bold_.font();
  font.setBold(true);
  bold_.setFont(font);
  bold_.setCheckable(true);
  italic_.setText("I");
  font.setBold(false);
  font.setItalic(true);
  italic_.setFont(font);
  italic_.setCheckable(true);
  color_.setToolTip(tr("Colour"));
  connect(&faces_, &QComboBox::currentTextChanged, this,
          [this](const QString& face) { Write("face", face.toStdString()); });
  connect(&sizes_, &QComboBox::currentTextChanged, this,
          [this](const QString& size) { Write("size", size.toStdString()); });
  bold_.WhenAction = [this] { Write("bold", bold_.isChecked() ? "1" : "0"); };
  italic_.WhenAction = [this] { Write("italic", italic_.isChecked() ? "1" : "0"); };
  color_.WhenAction = [this] {
    const QColor picked = QColorDialog::getColor(ColorOfInk(ink_), this);
    if (picked.isValid()) {
      Write("color", std::to_string(InkOfColor(picked)));
    }
  };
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
  // A face the list lacks shows the list's first entry.
  const int face = faces_.findText(family);
  faces_.setCurrentIndex(face >= 0 ? face : 0);
  const int size = sizes_.findText(QString::number(PixelsToPoints(format.height)));
  if (size >= 0) {
    sizes_.setCurrentIndex(size);
  }
  bold_.setChecked(format.bold);
  italic_.setChecked(format.italic);
  ink_ = format.ink;
  QImage swatch(12, 12, QImage::Format_ARGB32_Premultiplied);
  swatch.fill(ColorOfInk(ink_));
  color_.SetImage(swatch);
  showing_ = false;
}

void ChatFormatBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int h = kHeight - 4;
  // The face list gives up width first in a narrow pane, so that everything stays in view.
  const int faces = std::clamp(width() - kReserve, 80, 150);
  faces_.setGeometry(30, 2, faces, h);
  sizes_.setGeometry(30 + faces + 4, 2, 50, h);
  const int buttons = 30 + faces + 4 + 50 + 4;
  bold_.setGeometry(buttons, 2, h, h);
  italic_.setGeometry(buttons + h + 2, 2, h, h);
  color_.setGeometry(buttons + 2 * (h + 2), 2, h, h);
}

void ChatFormatBar::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
}
}  // namespace jwtalk
