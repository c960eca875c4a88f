/*
 * Shows a user's picture, with an optional fade-in, and the two VIP badges. StartFade prepares the
 * picture over white and sets a time callback; each FadeStep builds one blended frame and hands it
 * to SetImage, until the last call shows the picture itself and stops the callback. The badges
 * pick their image by name from the shared VIP list.
 */
#include "ctrls/user_image.h"

#include "appdata/image_lists.h"
#include "ui/time_callback.h"

#include <QPainter>

#include <cstdlib>

namespace jwtalk {

namespace {

constexpr char kVipTip[] = "VIP会员";

QImage VipImage(std::string_view name) { return appdata::VipImagesOfCtrls().Get(name); }

}  // namespace

UserImageCtrl::UserImageCtrl(QWidget* parent) : ClickTrackingCtrl<QWidget>(parent) {}

// The callback is keyed by this object and captures it, so it must not outlive the control.
UserImageCtrl::~UserImageCtrl() { ui::KillTimeCallback(this); }

void UserImageCtrl::SetImage(const QImage& image) {
  shown_ = image;
  update();
}

void UserImageCtrl::StopFade() {
  ui::KillTimeCallback(this);
  offscreen_ = QImage();
  // IsFading looks at this image, so clearing it is what ends the fade for callers.
  pending_ = QImage();
}

void UserImageCtrl::StartFade(const QImage& picture, int steps, int period_ms) {
  if (steps <= 0) {
    StopFade();
    SetImage(picture);
    return;
  }
  StopFade();
  ui::SetTimeCallback(this, period_ms, [this] { FadeStep(); });
  total_ = steps;
  // With 4 steps this counts 3, 2, 1, 0, which gives strengths 63, 127, 191 and 255; a fifth call
  // finds -1 and finishes.
  remaining_ = steps - 1;
  pending_ = picture.convertToFormat(QImage::Format_ARGB32);
  offscreen_ = QImage(size(), QImage::Format_ARGB32);
  offscreen_.fill(Qt::white);
  QPainter painter(&offscreen_);
  painter.drawImage(0, 0, pending_);
}

// The new picture in its own outline, at (total - remaining) / total of its strength over
// white: the old picture is gone from the first step on.
void UserImageCtrl::FadeStep() {
  if (remaining_ < 0) {
    if (!pending_.isNull()) {
      // The picture must be shown before StopFade below clears pending_.
      SetImage(pending_);
    }
    StopFade();
    return;
  }
  last_opacity_ = (total_ - remaining_) * 255 / total_;
  QImage step(size(), QImage::Format_ARGB32);
  step.fill(Qt::white);
  {
    QPainter painter(&step);
    painter.setOpacity(last_opacity_ / 255.0);
    painter.drawImage(0, 0, offscreen_);
  }
  for (int y = 0; y < step.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(step.scanLine(y));
    const auto* own = y < pending_.height()
                          ? reinterpret_cast<const QRgb*>(pending_.constScanLine(y))
                          : nullptr;
    for (int x = 0; x < step.width(); ++x) {
      // Blending over white made each pixel opaque, so the picture's own alpha is put back; pixels
      // beyond the picture's edge become fully transparent.
      const int alpha = own != nullptr && x < pending_.width() ? qAlpha(own[x]) : 0;
      line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), alpha);
    }
  }
  SetImage(step);
  --remaining_;
}

void UserImageCtrl::paintEvent(QPaintEvent*) {
  if (shown_.isNull()) {
    return;
  }
  QPainter painter(this);
  painter.drawImage((width() - shown_.width()) / 2, (height() - shown_.height()) / 2, shown_);
}

QSize VipMarkSize() { return {18, 18}; }

SmallVipMark::SmallVipMark(QWidget* parent) : Button(parent) {
  setToolTip(QString::fromUtf8(kVipTip));
  SetGray(true);
}

void SmallVipMark::SetGray(bool gray) {
  // badge_ is only a view, which stays valid because both names are string literals.
  badge_ = gray ? "vip_small_gray" : "vip_small_light";
  SetImage(VipImage(badge_));
}

BigVipMark::BigVipMark(int level, QWidget* parent) : Button(parent) {
  setToolTip(QString::fromUtf8(kVipTip));
  SetLevel(level);
}

void BigVipMark::SetLevel(int level) {
  level_ = level;
  // Level 0 still counts as lit; -3 gives the grey badge with the text 3.
  badge_ = level < 0 ? "vip_big_gray" : "vip_big_light";
  SetImage(VipImage(badge_));
  update();
}

QString BigVipMark::LevelText() const { return QString::number(std::abs(level_)); }

void BigVipMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int state = GetVisualState();
  PaintStateLook(painter, rect(), state);
  QPoint at((width() - image().width()) / 2, (height() - image().height()) / 2);
  if (state == kPressed) {
    at += button_style().pressoffset;
  }
  if (!image().isNull()) {
    painter.drawImage(at, image());
  }
  QFont bold = font();
  bold.setBold(true);
  painter.setFont(bold);
  painter.setPen(QColor(86, 52, 0));
  const QFontMetrics metrics(bold);
  // drawText takes a baseline, so adding the ascent lines the top of the text up with the top of
  // the badge, and a pressed badge moves its number along.
  painter.drawText(at.x() + 28, at.y() + metrics.ascent(), LevelText());
  PaintFocus(painter);
}

}  // namespace jwtalk
