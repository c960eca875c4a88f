/*
 * Derives the picture's rectangle from a zoom percentage, a centre point and a base size at each
 * paint, then draws background, shadow, picture, navigator and texts from it. Mouse, wheel and
 * timer handlers change that state and ask for a repaint. The paint stores the rectangles of the
 * picture, the navigator frame and the thumbnail, and later mouse events are tested against them,
 * so hits refer to the last layout. The centre starts at (0, 0), so SetZoom or ZoomActualSize has
 * to run once the widget has its size. Stretched copies are kept between paints and dropped when
 * the picture changes or turns.
 */
#include "ctrls/image_view.h"

#include "appdata/translation_catalogue.h"
#include "ctrls/look_painter.h"
#include "skin/data_loader.h"
#include "ui/time_callback.h"
#include "ui/ui_clock.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace ctrls {

namespace {

// Each id is used together with the widget's pointer, so the zoom, caption, move and fit callbacks
// can be set and cancelled independently of one another.
enum TimerId { kZoomTimer = 0, kCaptionTimer = 1, kMoveTimer = 2, kFitTimer = 3 };
constexpr int kStepMs = 20;
constexpr int kStayVisible = 30;
// Zoom limits in percent: 10000 shows the base size a hundred times enlarged. SetZoomValue goes
// below the lower limit on purpose, down to 0.
constexpr double kMinZoom = 1;
constexpr double kMaxZoom = 10000;

// The suffix comes from the URL's path, so a query after the name does not disturb it: "a.JPG?w=2"
// still gives kJpg. The kind is taken from the name alone, not from the image data.
int KindOf(const QString& source) {
  const QString ext = QFileInfo(QUrl(source).path()).suffix().toLower();
  if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return ImageView::kJpg;
  if (ext == QLatin1String("bmp")) return ImageView::kBmp;
  if (ext == QLatin1String("png")) return ImageView::kPng;
  if (ext == QLatin1String("gif")) return ImageView::kGif;
  return ImageView::kOther;
}

// A local file: an absolute path or a file: URL. Answers its name without the folder.
bool LocalFileName(const QString& source, QString* name) {
  QString path;
  if (source.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
    path = QUrl(source).toLocalFile();
  } else if (source.startsWith(QLatin1Char('/'))) {
    path = source;
  } else {
    return false;
  }
  *name = QFileInfo(path).fileName();
  return true;
}

QFont SkinFont(const char* key) {
  return jwbase::GetDataLoader().Get<QFont>(key, skin::StandardFont());
}

// Each colour byte moved a part of the way to white.
void Lighten(QImage& image, const QRect& keep, int part) {
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (keep.contains(x, y)) continue;
      const QRgb c = line[x];
      const auto up = [part](int v) { return v + (255 - v) / part; };
      line[x] = qRgba(up(qRed(c)), up(qGreen(c)), up(qBlue(c)), qAlpha(c));
    }
  }
}

}  // namespace

// Built on the first call and shared from then on. Alpha falls linearly from the middle to 0 at a
// radius of 30: about 15 pixels out it is 128.
const ui::SpotImage& PictureShadow() {
  static const ui::SpotImage shadow = [] {
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 60; ++y) {
      for (int x = 0; x < 60; ++x) {
        const double dx = x - 29.5;
        const double dy = y - 29.5;
        // Capping the squared distance at 30 * 30 keeps alpha from going negative in the corners.
        const double d2 = std::min(dx * dx + dy * dy, 900.0);
        const int alpha = 255 - static_cast<int>(std::floor(255 * std::sqrt(d2 / 900)));
        // The format is premultiplied, so the colour must not exceed alpha. A fixed sixth of it
        // gives the same dark grey at any opacity, for example 21 at alpha 128.
        const int c = alpha / 6;
        image.setPixel(x, y, qRgba(c, c, c, alpha));
      }
    }
    return ui::SpotImage{image, QPoint(29, 29), QPoint(30, 30)};
  }();
  return shadow;
}

ImageView::ImageView(const QString& source_name, QWidget* parent)
    : QWidget(parent), source_name_(source_name), busy_(this), file_kind_(KindOf(source_name)) {
  // Moves are needed without a pressed button too: they set the cursor and record the point around
  // which the next zoom is anchored.
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  // paintEvent covers the whole widget with its canvas, so Qt need not erase it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  zoom_bg_ = jwbase::GetSkinImage("image_zoom");
  thumb_bg_ = jwbase::GetSkinImage("thumbnail_bg");
  text_bg_ = jwbase::GetSkinImage("imageview_text_bg");
  zoom_font_ = SkinFont("zoom_ft");
  info_font_ = SkinFont("fileinfo_ft");
  thumb_font_ = SkinFont("thumb_ft");
  busy_.resize(60, 60);
  for (int i = 1; i <= 12; ++i) {
    // A frame missing from the skin is skipped, which leaves a shorter animation instead of a
    // blank step.
    const QImage frame = jwbase::GetSkinImage("download" + std::to_string(i)).image;
    if (!frame.isNull()) busy_.AddFrame(frame, 100);
  }
  busy_.Start();
}

// The timer callbacks capture `this`, so all four must be cancelled before the widget goes away.
ImageView::~ImageView() {
  for (int id : {kZoomTimer, kCaptionTimer, kMoveTimer, kFitTimer}) ui::KillTimeCallback(this, id);
}

// Zoom and centre stay as they were; a caller that wants the new picture fitted calls SetZoom
// afterwards.
void ImageView::SetPicture(const QImage& picture) {
  picture_ = picture;
  // A new picture may have the same size as the old one, and then a size or rectangle check alone
  // would keep the old pixels.
  scaled_ = zoomed_ = QImage();
  base_ = picture.size();
  MakeThumbnail();
  update();
}

// Zoom percentages refer to base_, while picture_ only supplies the pixels. A 2000 pixel wide copy
// of a 4000 pixel wide picture is therefore drawn 2000 pixels wide at 50 percent.
void ImageView::SetPicture(const QImage& picture, const QSize& full_size) {
  SetPicture(picture);
  if (!full_size.isEmpty()) {
    base_ = full_size;
  }
}

void ImageView::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void ImageView::SetPictureSize(int width, int height) {
  // Only the orientation of the arguments counts, not their values: a base of 3000 x 2000 with
  // (200, 300) becomes 2000 x 3000. A square counts as not wide.
  if ((base_.width() > base_.height()) != (width > height)) {
    base_.transpose();
  }
}

void ImageView::MakeThumbnail() {
  if (!picture_.isNull()) {
    // The longer side becomes 120, so 3000 x 2000 gives 120 x 80.
    thumbnail_ = picture_.scaled(120, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
}

// Notches add up in velocity_ while an animation runs, so quick turns of the wheel zoom faster,
// not longer. A direction of 0 at rest changes no zoom and just brings up the caption.
void ImageView::ZoomStep(int direction, bool at_mouse) {
  // Only the sign counts: the viewer's keys and buttons pass a wheel delta of 120.
  direction = (direction > 0) - (direction < 0);
  // A turn the other way first drops the speed gathered so far: from 2, one notch back gives -1,
  // not 1.
  if (velocity_ * direction < 0) {
    velocity_ = 0;
  }
  velocity_ += direction;
  const double remaining = velocity_;
  ui::SetTimeCallback(
      this, kStepMs, [this, remaining, at_mouse] { AnimateZoom(remaining, true, at_mouse, false); },
      kZoomTimer);
}

// One tick of the zoom animation, which schedules the next one itself. `remaining` counts down
// from the velocity to 0, `first` marks the opening tick, and `snap` is decided there and handed
// on.
void ImageView::AnimateZoom(double remaining, bool first, bool at_mouse, bool snap) {
  // The closing tick. Setting the velocity to 0 is what lets the paint start the countdown that
  // removes the caption.
  if (remaining == 0) {
    ui::KillTimeCallback(this, kZoomTimer);
    velocity_ = 0;
    zoom_caption_ = true;
    update();
    return;
  }
  // A tick uses up a third of the velocity, so a run takes three ticks at any speed. At velocity 1
  // the factor is 1.0333 each time and 100 becomes about 110.3. Thirds do not add up exactly in
  // floating point, so a rest below 0.1 or of the wrong sign counts as 0.
  const auto next = [this](double& z, double& r) {
    z = z * (100 + velocity_ * 10 / 3) / 100;
    r -= velocity_ / 3;
    if (std::abs(r) < 0.1 || (r > 0) != (velocity_ > 0)) r = 0;
  };
  // The run is played through in advance to see whether it would cross 100 percent. From 95 at
  // velocity 1 it would go 98.2, 101.4, 104.8, so snap is set and the real run stops at 100.
  if (first) {
    double z = zoom_;
    double r = remaining;
    while (r != 0 && z > kMinZoom && z < kMaxZoom) next(z, r);
    snap = (zoom_ < 100 && z > 100) || (zoom_ > 100 && z < 100);
  }
  next(zoom_, remaining);
  // This holds for the remaining ticks too: a step from 100 to 103.3 is put back to 100.
  if (snap && ((velocity_ > 0 && zoom_ > 100) || (velocity_ < 0 && zoom_ < 100))) {
    zoom_ = 100;
  }
  zoom_ = std::clamp(zoom_, kMinZoom, kMaxZoom);
  zoom_caption_ = true;
  zoom_at_mouse_ = at_mouse;
  update();
  // At a limit the run ends at once, since further ticks would be clamped to the same value.
  if (zoom_ > kMinZoom && zoom_ < kMaxZoom) {
    ui::SetTimeCallback(
        this, kStepMs,
        [this, remaining, at_mouse, snap] { AnimateZoom(remaining, false, at_mouse, snap); },
        kZoomTimer);
  } else {
    ui::KillTimeCallback(this, kZoomTimer);
    velocity_ = 0;
  }
}

// Centres the picture above the bottom strip and fits it there. With steps of 3 the zoom grows
// through a quarter, a half and three quarters of the fit to the full fit at step 0. The fit is
// worked out anew at each step, so a resize in between is followed.
void ImageView::SetZoom(int margin, int steps) {
  anchor_x_ = anchor_y_ = -1;
  margin_ = margin;
  const int available = height() - bottom_strip;
  centre_x_ = width() / 2;
  centre_y_ = available / 2;
  double fit = 100;
  // No picture yet: nothing to fit (the base size would divide by zero).
  if (base_.width() > 0 && base_.height() > 0 &&
      (width() < base_.width() + 2 * margin || available < base_.height() + 2 * margin)) {
    // The side that is tighter in proportion decides. For a 2000 x 1000 base in a 1000 x 700 area
    // with margin 20, the height ratio 1.43 is below the width ratio 2, so the width gives 980 *
    // 100 / 2000 = 49 percent.
    const bool taller = double(base_.height()) / std::max(1, available) >
                        double(base_.width()) / std::max(1, width());
    fit = taller ? double(available - margin) * 100 / base_.height()
                 : double(width() - margin) * 100 / base_.width();
  }
  zoom_ = std::clamp(fit, kMinZoom, kMaxZoom);
  if (steps >= 1) {
    zoom_ = std::clamp(fit * (4 - steps) / 4, kMinZoom, kMaxZoom);
    update();
    ui::SetTimeCallback(
        this, kStepMs, [this, margin, steps] { SetZoom(margin, steps - 1); }, kFitTimer);
    return;
  }
  update();
}

void ImageView::SetZoomValue(double zoom) {
  zoom_ = std::max(0.0, zoom);
  update();
}

// Centres over the full height, unlike SetZoom, which leaves out the bottom strip: at a height of
// 770 the centre is at 385 instead of 350.
void ImageView::ZoomActualSize() {
  zoom_ = 100;
  centre_x_ = width() / 2;
  centre_y_ = height() / 2;
  update();
}

// Angles are in tenths of a degree: 0 turns a quarter clockwise, any other value a quarter back.
void ImageView::RotateBy(int direction) { Rotate(direction == 0 ? 900 : -900); }

void ImageView::Rotate(int angle) {
  rotation_ += angle;
  scaled_ = zoomed_ = QImage();
  QTransform turn;
  turn.rotate(angle / 10.0);
  // The stored pixels are turned themselves, so the angle is the change since the last call and
  // not the total in rotation_.
  if (!picture_.isNull()) picture_ = picture_.transformed(turn);
  if (!thumbnail_.isNull()) thumbnail_ = thumbnail_.transformed(turn);
  if (!picture_.isNull()) {
    // The base may be larger than the picture, so it is brought to the new orientation rather than
    // replaced by the picture's size.
    SetPictureSize(picture_.width(), picture_.height());
  } else if (angle % 1800 != 0) {
    // Without a picture to compare with, the angle decides: a half turn keeps width and height, a
    // quarter turn swaps them.
    base_.transpose();
  }
  update();
}

// Works from truncated half sizes, so the width is even: a base of 333 at 100 percent gives 332.
// The minimum of 1 keeps later divisions by the rectangle's size defined, even at zoom 0.
QRect ImageView::FitRect() {
  const int hw = static_cast<int>(base_.width() * zoom_ / 200);
  const int hh = static_cast<int>(base_.height() * zoom_ / 200);
  QRect r(QPoint(centre_x_ - hw, centre_y_ - hh), QSize(std::max(1, 2 * hw), std::max(1, 2 * hh)));
  // At least 30 pixels stay in view, above the bottom strip.
  int dx = 0;
  int dy = 0;
  if (r.x() + r.width() < kStayVisible) dx = kStayVisible - (r.x() + r.width());
  if (r.x() > width() - kStayVisible) dx = width() - kStayVisible - r.x();
  if (r.y() + r.height() < kStayVisible) dy = kStayVisible - (r.y() + r.height());
  const int lowest = height() - (2 * bottom_strip + kStayVisible);
  if (r.y() > lowest) dy = lowest - r.y();
  r.translate(dx, dy);
  // The correction goes back into the centre, otherwise dragging past the edge would pile up an
  // offset that has to be dragged back before the picture moves.
  centre_x_ += dx;
  centre_y_ += dy;
  return r;
}

// Keeps the picture point under the mouse in place while the size changes. With the left edge at
// 100, a width of 400 and the mouse at 200, the anchor is 0.25; at a width of 800 the left edge
// moves to 200 - 0.25 * 800 = 0.
QRect ImageView::ZoomAtMouse() {
  const QRect old = picture_rect_;
  // With the mouse beside the picture there is no point to hold, so the zoom goes around the
  // centre.
  if (!old.isValid() || !old.contains(last_mouse_)) {
    anchor_x_ = anchor_y_ = -1;
    return FitRect();
  }
  // A negative anchor means unset. It is kept over the ticks of a run, so rounding in each
  // rectangle does not make the picture drift.
  if (anchor_x_ < 0) {
    anchor_x_ = double(last_mouse_.x() - old.x()) / old.width();
    anchor_y_ = double(last_mouse_.y() - old.y()) / old.height();
  }
  const int w = std::max(1, static_cast<int>(base_.width() * zoom_ / 100));
  const int h = std::max(1, static_cast<int>(base_.height() * zoom_ / 100));
  const QRect r(static_cast<int>(last_mouse_.x() - anchor_x_ * w),
                static_cast<int>(last_mouse_.y() - anchor_y_ * h), w, h);
  // The centre follows, so that FitRect carries on from this place once the caption is gone.
  centre_x_ = r.center().x();
  centre_y_ = r.center().y();
  return r;
}

QRect ImageView::UpdatePictureRect() {
  // The mouse is the fixed point only while the zoom caption is up; panning and plain repaints go
  // through FitRect.
  picture_rect_ = zoom_caption_ && zoom_at_mouse_ ? ZoomAtMouse() : FitRect();
  return picture_rect_;
}

// Taken once and reused until resizeEvent empties it. The desktop is copied only on X11; elsewhere
// the background is black.
void ImageView::CaptureBackground() {
  if (!background_.isNull()) {
    return;
  }
  QImage shot;
  QScreen* screen = this->screen();
  if (screen != nullptr && QGuiApplication::platformName() == QLatin1String("xcb")) {
    const QPoint at = mapToGlobal(QPoint(0, 0));
    shot = screen->grabWindow(0, at.x(), at.y(), width(), height()).toImage();
  }
  if (shot.isNull()) {
    shot = QImage(size(), QImage::Format_RGB32);
    shot.fill(Qt::black);  // no screen to copy here
  }
  // The grab may come in device pixels, so it is brought to the widget's size; the 32-bit format
  // is what the loop below reads.
  background_ = shot.scaled(size()).convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < background_.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(background_.scanLine(y));
    for (int x = 0; x < background_.width(); ++x) {
      const QRgb c = line[x];
      line[x] = qRgb(qRed(c) / 2, qGreen(c) / 2, qBlue(c) / 2);
    }
  }
}

// For pictures shown no larger than their own pixels. The size is the whole key of the kept copy,
// which is why SetPicture and Rotate clear it.
const QImage& ImageView::GetScaledImage(const QSize& size) {
  if (scaled_.size() != size && !picture_.isNull()) {
    scaled_ = picture_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return scaled_;
}

void ImageView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  background_ = QImage();
  // The 60 pixel animation sits left of the middle and the loading text of paintEvent starts to
  // the right of it, so the two offsets of 70 belong together.
  busy_.move((width() - 60) / 2 - 70, (height() - 130) / 2);
}

// A local file shows its name and base size even before the picture arrives; other sources show
// the caption once there is a picture, and the loading notice until then.
QString ImageView::InfoText() const {
  if (drag_mode_ != kNoDrag) {
    return {};
  }
  QString name;
  if (LocalFileName(source_name_, &name)) {
    return QStringLiteral("%1 (%2 × %3)").arg(name).arg(base_.width()).arg(base_.height());
  }
  if (!picture_.isNull()) {
    return caption_;
  }
  return QString::fromStdString(appdata::Translate("Loading images, please wait..."));
}

// Breaks between characters, not words, since a file name may have no spaces. Empty text gives no
// lines.
QStringList ImageView::InfoLines(const QString& text, int width) const {
  const QFontMetrics metrics(info_font_);
  QStringList lines;
  QString line;
  for (int i = 0; i < text.size(); ++i) {
    // The two halves of a surrogate pair stay together; split, neither would be a valid character.
    const int n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString ch = text.mid(i, n);
    // Each line holds at least one character, however narrow the half width.
    if (!line.isEmpty() && metrics.horizontalAdvance(line + ch) > width) {
      lines.push_back(line);
      line.clear();
    }
    line += ch;
    i += n - 1;
  }
  if (!line.isEmpty()) lines.push_back(line);
  return lines;
}

// Text up to half the widget's width is centred on one line. Longer text is broken into lines that
// start at a quarter of the width.
void ImageView::DrawInfoText(QPainter& painter, const QString& text) {
  const QFontMetrics metrics(info_font_);
  painter.setFont(info_font_);
  painter.setPen(Qt::white);
  const int b = bottom_strip;
  const int h = height();
  const int tw = metrics.horizontalAdvance(text);
  if (tw <= width() / 2) {
    const int x = (width() - tw) / 2;
    if (!text.isEmpty()) {
      PaintStretchedImage(
          painter, text_bg_,
          QRect(QPoint(x - 5, h - b - 25), QPoint(x + tw + 5, h - b + metrics.height() - 15)),
          false);
    }
    painter.drawText(x, h - b - 20 + metrics.ascent(), text);
    return;
  }
  // Text that gets here is wider than half the widget and so not empty, which is why lines.front()
  // exists.
  const QStringList lines = InfoLines(text, width() / 2);
  const int x = width() / 4;
  const int lh = metrics.height();
  const int last_top = h - b - 20;
  // The last line keeps its place and the block grows upwards: at height 770, strip 70 and line
  // height 15, three lines start at 650, 665 and 680.
  const int first_top = last_top - (static_cast<int>(lines.size()) - 1) * lh;
  PaintStretchedImage(
      painter, text_bg_,
      QRect(QPoint(x - 5, first_top - 5),
            QPoint(x + metrics.horizontalAdvance(lines.front()) + 5, last_top + lh + 5)),
      false);
  for (int i = 0; i < lines.size(); ++i) {
    painter.drawText(x, first_top + i * lh + metrics.ascent(), lines[i]);
  }
}

// Draws a picture enlarged beyond its own pixels, together with its navigator. It reads
// picture_rect_, so UpdatePictureRect must have run for this paint.
void ImageView::DrawZoomed(QPainter& painter) {
  const QRect r = picture_rect_;
  const QRect visible = r & rect();
  if (!visible.isEmpty() && !picture_.isNull()) {
    // Rectangle and visible part together identify the kept piece; new or turned pixels are
    // covered by SetPicture and Rotate, which empty it.
    if (zoomed_.isNull() || zoomed_rect_ != r || zoomed_visible_ != visible) {
      // Only the part on screen is cut out and stretched.
      const double sx = double(picture_.width()) / r.width();
      const double sy = double(picture_.height()) / r.height();
      // Screen offsets are converted to picture pixels: 1000 pixels shown 4000 wide give a scale
      // of 0.25, so a view starting 800 pixels in reads from pixel 200.
      const QRectF source((visible.x() - r.x()) * sx, (visible.y() - r.y()) * sy,
                          visible.width() * sx, visible.height() * sy);
      zoomed_ = QImage(visible.size(), QImage::Format_ARGB32_Premultiplied);
      zoomed_.fill(Qt::transparent);  // a picture with transparent parts keeps them
      QPainter stretch(&zoomed_);
      stretch.setRenderHint(QPainter::SmoothPixmapTransform);
      stretch.drawImage(QRectF(QPointF(0, 0), QSizeF(visible.size())), picture_, source);
      zoomed_rect_ = r;
      zoomed_visible_ = visible;
    }
    painter.drawImage(visible.topLeft(), zoomed_);
  }
  const int h = height() - bottom_strip;
  const QRect box(QPoint(width() - 155, h - 155), QPoint(width() - 5, h));
  PaintStretchedImage(painter, thumb_bg_, box, false);
  if (thumbnail_.isNull()) {
    return;
  }
  const QSize ts = thumbnail_.size();
  // The thumbnail is centred below a band of 8 pixels kept for the zoom text.
  thumb_rect_ = QRect(QPoint(box.x() + (box.width() - ts.width()) / 2,
                             box.y() + 8 + (box.height() - 8 - ts.height()) / 2),
                      ts);
  const double fx = double(ts.width()) / r.width();
  const double fy = double(ts.height()) / r.height();
  // The visible part in thumbnail coordinates: for a 120 pixel thumbnail of a 4000 pixel wide
  // picture, a view of 1000 from 800 gives x 24 and width 30, then 22 and 34 after the widening by
  // 2.
  QRect frame(static_cast<int>((visible.x() - r.x()) * fx),
              static_cast<int>((visible.y() - r.y()) * fy), static_cast<int>(visible.width() * fx),
              static_cast<int>(visible.height() * fy));
  frame.adjust(-2, -2, 2, 2);
  // Lighten needs the frame relative to the thumbnail, the mouse handlers need it relative to the
  // widget, so both forms are kept.
  frame_rect_ = frame.translated(thumb_rect_.topLeft());
  QImage thumb = thumbnail_.convertToFormat(QImage::Format_ARGB32);
  const bool dragging = drag_mode_ == kDragNavigator;
  Lighten(thumb, frame, dragging ? 3 : 5);
  painter.drawImage(thumb_rect_.topLeft(), thumb);
  painter.setPen(dragging ? QColor(0, 158, 255) : QColor(Qt::white));
  painter.setBrush(Qt::NoBrush);
  const QRect outline = frame_rect_ & thumb_rect_;
  // A one pixel pen draws the right and bottom edges one pixel outside the rectangle, hence the
  // shrink.
  painter.drawRect(outline.adjusted(0, 0, -1, -1));
  painter.setFont(thumb_font_);
  painter.setPen(Qt::white);
  painter.drawText(box.x() + 15, box.y() + 5 + QFontMetrics(thumb_font_).ascent(),
                   QStringLiteral("缩放至 %1%").arg(static_cast<int>(zoom_)));
}

void ImageView::PaintShadow(QPainter& painter, const QRect& r) const {
  // Under an opaque picture the shadow never shows: only its ring around the picture is drawn,
  // which at a high zoom is a small part of a very large stretched image.
  const QRect shadow = r.adjusted(-14, -14, 14, 14);
  // Transparent parts let the shadow show through, so here it is painted whole.
  if (picture_.hasAlphaChannel()) {
    PaintStretchedImage(painter, PictureShadow(), shadow, false);
    return;
  }
  const QRegion ring = QRegion(shadow & rect()).subtracted(QRegion(r));
  if (ring.isEmpty()) {
    return;
  }
  painter.save();
  painter.setClipRegion(ring);
  PaintStretchedImage(painter, PictureShadow(), shadow, false);
  painter.restore();
}

void ImageView::paintEvent(QPaintEvent*) {
  CaptureBackground();
  QImage canvas(size(), QImage::Format_RGB32);
  {
    QPainter p(&canvas);
    frame_rect_ = thumb_rect_ = QRect();  // set again when the navigator is drawn
    const QRect r = UpdatePictureRect();
    if (!r.contains(rect())) {
      p.drawImage(0, 0, background_);
    }
    if (!picture_.isNull()) {
      PaintShadow(p, r);
      // Compared with the real pixels, not the base size: a 2000 pixel wide copy of a 4000 pixel
      // wide picture counts as enlarged from just over 50 percent.
      if (r.width() > picture_.width() || r.height() > picture_.height()) {
        DrawZoomed(p);
      } else {
        p.drawImage(r.topLeft(), GetScaledImage(r.size()));
      }
    }
    if (zoom_caption_) {
      const QImage& bg = zoom_bg_.image;
      const QSize cs = bg.isNull() ? QSize(120, 50) : bg.size();
      const QRect caption(QPoint((width() - cs.width()) / 2, (height() - cs.height()) / 2), cs);
      if (bg.isNull()) {
        p.fillRect(caption, QColor(0, 0, 0, 150));
      } else {
        p.drawImage(caption.topLeft(), bg);
      }
      p.setFont(zoom_font_);
      p.setPen(Qt::white);
      p.drawText(caption, Qt::AlignCenter, QStringLiteral("%1%").arg(static_cast<int>(zoom_)));
      if (velocity_ == 0) {
        // The caption goes half a second after the zoom came to rest.
        zoom_caption_ = false;
        ui::SetTimeCallback(
            this, 500, [this] { update(); }, kCaptionTimer);
      }
    }
    if (drag_mode_ == kNoDrag) {
      const QString text = InfoText();
      QString unused;
      // The loading notice stands beside the busy animation; file names and captions go to the
      // bottom.
      if (LocalFileName(source_name_, &unused) || !picture_.isNull()) {
        DrawInfoText(p, text);
      } else {
        p.setFont(info_font_);
        p.setPen(Qt::white);
        const int tw = QFontMetrics(info_font_).horizontalAdvance(text);
        p.drawText(width() / 2 - tw / 2 + 70, (height() - 85) / 2, text);
      }
    }
  }
  // The painter on the canvas has ended with the block above, so the finished image goes to the
  // screen in one step.
  QPainter(this).drawImage(0, 0, canvas);
}

void ImageView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    return;
  }
  setFocus(Qt::MouseFocusReason);
  const QPoint at = event->position().toPoint();
  // The navigator lies over the picture, so its frame is tested first.
  if (frame_rect_.contains(at)) {
    drag_mode_ = kDragNavigator;
  } else if (picture_rect_.contains(at)) {
    drag_mode_ = kDragPicture;
  } else {
    outside_click = true;
    return;
  }
  // A delayed move from before the press would otherwise be measured against the new drag start
  // and shift the picture.
  ui::KillTimeCallback(this, kMoveTimer);
  drag_start_ = at;
  grabMouse();
  UpdateCursor(at);
}

// Does not pass the event on: Qt's default handler would treat the second press as a new press and
// start a drag.
void ImageView::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::LeftButton && !picture_rect_.contains(at) &&
      !frame_rect_.contains(at)) {
    outside_double_click = true;
  }
}

void ImageView::EndDrag() {
  drag_mode_ = kNoDrag;
  releaseMouse();
  drag_start_ = QPoint(-1, -1);
  // The information line and the navigator's colours depend on the drag mode, so they are painted
  // anew.
  update();
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // The drag ends first because the cursor is chosen by the drag mode.
    EndDrag();
    UpdateCursor(event->position().toPoint());
  }
}

void ImageView::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  // Without this the widget would keep the mouse grabbed after losing the focus.
  if (drag_mode_ != kNoDrag) EndDrag();
}

void ImageView::UpdateCursor(QPoint point) {
  if (drag_mode_ != kNoDrag) {
    setCursor(Qt::ClosedHandCursor);
  } else if (picture_rect_.contains(point)) {
    setCursor(Qt::SizeAllCursor);
  } else {
    setCursor(Qt::ArrowCursor);
  }
}

// Limits how often a large picture is moved, since each move costs a repaint. Moves that come too
// soon are stored and carried out by a short timer.
void ImageView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  UpdateCursor(at);
  const bool large = picture_rect_.width() >= width() || picture_rect_.height() >= height();
  const uint32_t now = ui::TickCount();
  if (!moved_before_) {
    moved_before_ = true;
    last_move_ = now;
  }
  // A picture of 2000 x 1000 pixels waits 30 ms, smaller ones up to 1.5 million pixels 20 ms. The
  // product is taken in 64 bits so it cannot overflow an int.
  const uint32_t gap = picture_.width() * int64_t{picture_.height()} > 1500000 ? 30 : 20;
  if (large && now - last_move_ <= gap) {
    // The callback reads this field when it fires, so it uses the newest point.
    pending_move_ = at;
    ui::SetTimeCallback(
        this, 10, [this] { DragTo(pending_move_); }, kMoveTimer);
    return;
  }
  // A stored older point must not arrive after this newer one.
  ui::KillTimeCallback(this, kMoveTimer);
  DragTo(at);
}

// Runs for plain hovering too, where it only records the mouse and the zoom anchor. During a drag
// it applies the distance since drag_start_ and moves that start along.
void ImageView::DragTo(QPoint point) {
  last_move_ = ui::TickCount();
  last_mouse_ = point;
  if (picture_rect_.contains(point) && picture_rect_.width() > 0 && picture_rect_.height() > 0) {
    anchor_x_ = double(point.x() - picture_rect_.x()) / picture_rect_.width();
    anchor_y_ = double(point.y() - picture_rect_.y()) / picture_rect_.height();
  }
  if (drag_mode_ == kDragPicture) {
    // drag_start_ stays put here, so the whole distance is made up when the mouse comes back
    // inside.
    if (!rect().contains(point)) {
      return;
    }
    centre_x_ += point.x() - drag_start_.x();
    centre_y_ += point.y() - drag_start_.y();
    drag_start_ = point;
    if (file_kind_ != kPng && file_kind_ != kGif) {
      OnPictureMoved();
    }
  } else if (drag_mode_ == kDragNavigator && frame_rect_.width() > 0 && frame_rect_.height() > 0) {
    QRect moved = frame_rect_.translated(point - drag_start_);
    // The frame is kept within the thumbnail. Widened by 2 on each side it can be the larger of
    // the two, and the max keeps the upper bound from falling below the lower one, which
    // std::clamp requires.
    moved.moveLeft(
        std::clamp(moved.left(), thumb_rect_.left(),
                   std::max(thumb_rect_.left(), thumb_rect_.right() + 1 - moved.width())));
    moved.moveTop(
        std::clamp(moved.top(), thumb_rect_.top(),
                   std::max(thumb_rect_.top(), thumb_rect_.bottom() + 1 - moved.height())));
    const QPoint step = moved.topLeft() - frame_rect_.topLeft();
    // The picture moves against the frame, enlarged by the ratio of widget to frame: with a widget
    // of 1000 and a frame of 34, a step of 10 to the right moves the centre 294 to the left.
    centre_x_ -= step.x() * width() / frame_rect_.width();
    centre_y_ -= step.y() * height() / frame_rect_.height();
    // Further moves may come before the next paint, so they must start from the moved frame.
    frame_rect_ = moved;
    drag_start_ = point;
  }
  update();
}

void ImageView::wheelEvent(QWheelEvent* event) {
  // Set before the zoom starts, because ZoomAtMouse takes its fixed point from here.
  last_mouse_ = event->position().toPoint();
  const int delta = event->angleDelta().y();
  if (delta != 0) {
    ZoomStep(delta > 0 ? 1 : -1, true);
  }
  event->accept();
}

}  // namespace ctrls
