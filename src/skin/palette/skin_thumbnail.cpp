/*
 * Paints one picker item and reacts to the mouse. Entering and leaving start a fade, whose
 * animator steps move a percentage and ask for a repaint; painting then picks or blends the frame
 * for the current state. Presses either delete or select, and reach the owner through two
 * callbacks that may be left unset.
 */
#include "skin/palette/skin_thumbnail.h"

#include "ctrls/animator.h"
#include "skin/data_loader.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

namespace skin {
namespace {

constexpr int kFadePeriodMs = 50;
constexpr int kFadeSteps = 3;

const QImage& SkinPicture(const char* key) { return jwbase::GetSkinImage(key).image; }

}  // namespace

QImage BlendImages(const QImage& from, const QImage& to, int percent) {
  // Both sides become 32 bits a pixel so that their scan lines can be read as QRgb.
  const QImage a = from.convertToFormat(QImage::Format_ARGB32);
  QImage b = to.convertToFormat(QImage::Format_ARGB32);
  if (b.size() != a.size()) {
    b = b.scaled(a.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  QImage mixed(a.size(), QImage::Format_ARGB32);
  // The division cuts towards zero, so results lean to `from`: 10 to 20 at 25 percent gives 12,
  // and 20 to 10 gives 18.
  const auto mix = [percent](int x, int y) { return x + percent * (y - x) / 100; };
  for (int y = 0; y < a.height(); ++y) {
    const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    auto* out = reinterpret_cast<QRgb*>(mixed.scanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      out[x] = qRgba(mix(qRed(pa[x]), qRed(pb[x])), mix(qGreen(pa[x]), qGreen(pb[x])),
                     mix(qBlue(pa[x]), qBlue(pb[x])), mix(qAlpha(pa[x]), qAlpha(pb[x])));
    }
  }
  return mixed;
}

SkinThumbnail::SkinThumbnail(int index, bool deletable, QWidget* parent)
    : QWidget(parent), index_(index), deletable_(deletable), mark_(this) {
  mark_.background = ui::Look(jwbase::GetSkinImage("skin_delete"));
  mark_.setToolTip(QStringLiteral("删除"));
  mark_.hide();
}

void SkinThumbnail::SetSkin(const SkinEntry& entry) {
  entry_ = entry;
  setToolTip(QString::fromStdString(entry.record.name));
  update();
}

void SkinThumbnail::SetSelected(bool selected) {
  selected_ = selected;
  update();
}

QImage SkinThumbnail::FrameImage() const {
  const QImage& normal = SkinPicture("selectcolorframe1");
  const QImage& hover = SkinPicture("selectcolorframe2");
  // Selection overrides the hover state, though a fade may go on running underneath.
  if (selected_) {
    return SkinPicture("selectcolorframe3");
  }
  switch (frame_state_) {
    case kHover:
      return hover;
    case kToHover:
      // The percentage rises in both directions; the two fades differ only in which look they
      // start from.
      return BlendImages(normal, hover, blend_);
    case kToNormal:
      return BlendImages(hover, normal, blend_);
    default:
      return normal;
  }
}

void SkinThumbnail::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QImage& picture = entry_.record.picture;
  // The full picture only decides the kind of skin; what is drawn is the thumbnail, so an entry
  // needs both loaded.
  if (!picture.isNull() && picture.width() > 0) {
    painter.drawImage(0, 0, entry_.record.thumbnail);
  } else {
    painter.fillRect(rect(), entry_.record.base_color);
  }
  const QImage frame = FrameImage();
  if (!frame.isNull()) {
    painter.drawImage(rect(), frame);
  }
}

void SkinThumbnail::enterEvent(QEnterEvent*) {
  // Coming back from the mark can bring another enter event while the hover never ended; the fade
  // must not start again then.
  if (hover_) {
    return;
  }
  if (deletable_) {
    mark_.setGeometry(kDeleteMark);
    mark_.show();
    mark_.raise();
  }
  hover_ = true;
  StartFade(kToHover);
}

void SkinThumbnail::leaveEvent(QEvent*) {
  // Moving onto the mark leaves the item for the mark; the pointer is still over the item.
  if (rect().contains(mapFromGlobal(QCursor::pos())) && mark_.isVisible()) {
    return;
  }
  LeaveHover();
}

void SkinThumbnail::LeaveHover() {
  mark_.hide();
  hover_ = false;
  StartFade(kToNormal);
}

void SkinThumbnail::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    return;
  }
  // Tested before selection, so a press on the mark neither selects the item nor calls WhenClick.
  if (deletable_ && kDeleteMark.contains(event->position().toPoint())) {
    if (WhenDelete) {
      WhenDelete(entry_.id);
    }
    // Runs after the callback and still uses this item, so WhenDelete must not destroy it on the
    // spot.
    LeaveHover();
    return;
  }
  if (!selected_) {
    // Selected before the callback, so the owner already sees the new state. Nothing here
    // deselects the item again; that takes SetSelected(false).
    SetSelected(true);
    if (WhenClick) {
      WhenClick(*this);
    }
  }
}

void SkinThumbnail::StartFade(FrameState state) {
  frame_state_ = state;
  blend_ = 0;
  // Removes an unfinished fade first, so that two animators do not both write blend_.
  ctrls::DeleteAnimatorsOf(this);
  auto* animator = new ctrls::Animator(this);
  animator->SetParams(kFadePeriodMs, kFadeSteps);
  animator->WhenStep = [this](QWidget*, int step, int steps) {
    // With three steps, steps 0, 1 and 2 give 25, 50 and 75 percent.
    blend_ = (step + 1) * 100 / (steps + 1);
    update();
  };
  animator->WhenFinish = [this] {
    frame_state_ = frame_state_ == kToHover ? kHover : kNormal;
    update();
  };
  animator->Start();
}

}  // namespace skin
