/*
 * Gives a widget a window frame drawn from a style's pictures, with its own title, window shape,
 * moving and resizing. The free functions work from the style and sizes alone: hit zones, the
 * mapping of picture alpha to shown alpha, and the rendered background. NcFrame caches their
 * results per size: Layout renders the active background and sets the window mask from its alpha,
 * and Paint draws the cached picture, logo and title. Forget must run after a style change, or
 * Layout takes an unchanged size as nothing to do. Press starts a move or resize through the
 * system, and Move and Release carry it on when the system declines.
 */
#include "ctrls/nc_frame.h"

#include "base/image_routines.h"
#include "ctrls/compositor.h"
#include "ctrls/look_painter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace ctrls {

// Zones number the frame row by row: 0 to 2 along the top, 3 and 5 at the sides, 6 to 8 along the
// bottom, with 4 the title strip and -1 the inside. In a 400 by 300 window with borders of 4 and a
// title height of 24, (399, 2) gives 2, (200, 20) gives 4 and (200, 100) gives -1.
int ResizeBorderHitTest(const skin::NcCtrlBaseStyle& s, QSize size, int x, int y) {
  const int w = size.width();
  const int h = size.height();
  const QRect& b = s.borders;  // widths as coordinates: left, top, right, bottom
  const int left = b.left(), top = b.top(), right = b.right(), bottom = b.bottom();
  // Tested first, so the size grip wins over the inside and the borders it overlaps.
  if (x >= w - s.size_grip.width() && x < w && y >= h - s.size_grip.height() && y < h) {
    return 8;
  }
  if (y < top) {
    return x < left ? 0 : x >= w - right ? 2 : 1;
  }
  if (y < h - bottom) {
    if (x < left) return 3;
    if (x >= w - right) return 5;
    return y - top < s.title_height ? 4 : -1;
  }
  return x < left ? 6 : x >= w - right ? 8 : 7;
}

Qt::CursorShape ZoneCursor(int zone) {
  switch (zone) {
    case 0: case 8: return Qt::SizeFDiagCursor;
    case 2: case 6: return Qt::SizeBDiagCursor;
    case 1: case 7: return Qt::SizeVerCursor;
    case 3: case 5: return Qt::SizeHorCursor;
    default: return Qt::ArrowCursor;
  }
}

// The title strip and the inside have no edges, so callers must treat a move separately from a
// resize.
Qt::Edges ZoneEdges(int zone) {
  switch (zone) {
    case 0: return Qt::TopEdge | Qt::LeftEdge;
    case 1: return Qt::TopEdge;
    case 2: return Qt::TopEdge | Qt::RightEdge;
    case 3: return Qt::LeftEdge;
    case 5: return Qt::RightEdge;
    case 6: return Qt::BottomEdge | Qt::LeftEdge;
    case 7: return Qt::BottomEdge;
    case 8: return Qt::BottomEdge | Qt::RightEdge;
    default: return {};
  }
}

// A shadow of -1 also gives 0 here; callers that treat it differently test for it first.
int ShadowLayerCount(int shadow) {
  if (shadow <= 0) return 0;
  return shadow > 255 ? 254 : shadow;
}

int WindowRegionLowAlpha(int shadow) {
  if (shadow == -1) return 255;
  const int n = ShadowLayerCount(shadow);
  // The lowest alpha that counts as fully opaque. Four layers give 254 * 4 / 5 + 1 = 204; without
  // layers each pixel that is not fully transparent counts.
  return n == 0 ? 1 : 254 * n / (n + 1) + 1;
}

// Maps a picture's alpha to the alpha shown. With four layers the bands start at 5, 51, 102 and
// 153 and show 26, 77, 128 and 179, and from 204 on the result is 255; so alpha 100 becomes 77.
// Entry 0 is 0 for any shadow, which RenderFrameBackground needs to avoid dividing by zero.
AlphaTable ShadowAlphaTable(int shadow) {
  AlphaTable table{};
  if (shadow == -1) {
    // A shadow of -1 keeps the picture's own alpha.
    for (int a = 0; a < 256; ++a) table[a] = static_cast<uint8_t>(a);
    return table;
  }
  const int n = ShadowLayerCount(shadow);
  const int o = WindowRegionLowAlpha(shadow);
  // Below alpha 5 nothing is shown, whatever band the layers would give it.
  for (int a = n == 0 ? 1 : 5; a < 256; ++a) {
    if (a >= o) {
      table[a] = 255;
      continue;
    }
    // The highest layer whose band holds a: band i starts at t_i (5 for the lowest).
    for (int i = n - 1; i >= 0; --i) {
      const int t = i == 0 ? 5 : 254 * i / (n + 1) + 1;
      if (a >= t) {
        table[a] = static_cast<uint8_t>((508 * i + n + 255) / (2 * n + 2) + 1);
        break;
      }
    }
  }
  return table;
}

namespace {

QImage Stretch(const ui::SpotImage& picture, QSize size, bool mask) {
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  // Source mode copies colour and alpha as they are instead of blending them with the cleared
  // image.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  PaintStretchedImage(painter, picture, QRect(QPoint(0, 0), size), mask);
  return out;
}

// An inactive window without its own picture falls back to the normal one. Null means that there
// is no usable normal picture either; the result points into the style.
const ui::SpotImage* BackgroundOf(const skin::NcCtrlBaseStyle& s, bool active) {
  const ui::SpotImage* inactive = s.bg_nofocus.image();
  if (!active && inactive != nullptr && !inactive->IsEmpty()) return inactive;
  const ui::SpotImage* bg = s.bg.image();
  return bg != nullptr && !bg->IsEmpty() ? bg : nullptr;
}

}  // namespace

QImage RenderFrameBackground(const skin::NcCtrlBaseStyle& s, QSize size, bool active,
                             QImage* shape) {
  const ui::SpotImage* picture = BackgroundOf(s, active);
  if (picture == nullptr || size.isEmpty()) {
    // The caller's shape is left untouched in this case.
    return {};
  }
  // With layers the picture is made opaque before its alpha is mapped: each pixel's colour is
  // divided by its own alpha and multiplied by the mapped one. Stretching samples the nearest
  // pixel, so this equals stretching the opaque picture, with one stretch instead of two.
  const QImage stretched = Stretch(*picture, size, s.mask);
  const AlphaTable table = ShadowAlphaTable(s.shadow);
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < size.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(stretched.constScanLine(y));
    auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      const QRgb p = in[x];
      const int a = qAlpha(p);
      const int alpha = table[a];
      if (alpha == 0) {
        o[x] = 0;
      } else if (alpha == a) {
        o[x] = p;
      } else {
        // The channels are premultiplied, so none exceeds a and the scaled ones cannot exceed
        // alpha: red 50 at alpha 100 mapped to 255 becomes 127. Here a is not 0, because alpha 0
        // maps to 0 and was handled above.
        o[x] = qRgba(qRed(p) * alpha / a, qGreen(p) * alpha / a, qBlue(p) * alpha / a, alpha);
      }
    }
  }
  if (shape != nullptr) {
    *shape = stretched;
  }
  return out;
}

void PaintFrameDecoration(QPainter& painter, const skin::NcCtrlBaseStyle& s, const QString& title,
                          bool active, const QRect& r) {
  const ui::SpotImage* logo = s.logo.image();
  if (!active && s.logo_nofocus.image() != nullptr && !s.logo_nofocus.image()->IsEmpty()) {
    logo = s.logo_nofocus.image();
  }
  if (logo != nullptr && !logo->IsEmpty() && s.logo_pos.x != skin::kEmptyLogc) {
    auto [x0, x1] = CalcFramePos(s.logo_pos.x, r.width());
    auto [y0, y1] = CalcFramePos(s.logo_pos.y, r.height());
    // Equal ends mean the position gives no extent, so the logo keeps its natural size.
    if (x1 == x0) x1 = x0 + logo->image.width();
    if (y1 == y0) y1 = y0 + logo->image.height();
    painter.drawImage(QRect(r.left() + x0, r.top() + y0, x1 - x0, y1 - y0), logo->image);
  }
  if (title.isEmpty()) {
    return;
  }
  auto [x0, x1] = CalcFramePos(s.title_pos.x, r.width());
  auto [y0, y1] = CalcFramePos(s.title_pos.y, r.height());
  // A title without an extent gets practically unlimited room; the clip below still ends it at the
  // frame.
  if (x1 == x0) x1 = x0 + 30000;
  if (y1 == y0) y1 = y0 + 30000;
  const QRect space(r.left() + x0, r.top() + y0, x1 - x0, y1 - y0);
  // Cut at the space, never elided: the title's end simply is not shown.
  const QRect clip = space.intersected(r);
  const QFontMetrics metrics(s.font);
  const QPoint base(space.left(), space.top() + metrics.ascent());
  if (s.title_shadow && s.title_shadow_color.isValid()) {
    // The 6 extra pixels leave 3 on each side for the glow. The text is drawn at offset 3 and the
    // halo placed 3 up and left, so the glow lies exactly under the title painted after it.
    const int w = metrics.horizontalAdvance(title) + 6;
    const int h = metrics.height() + 6;
    const QImage halo = jwbase::MakeGlowImage(
        [&](QPainter& p) {
          p.setFont(s.font);
          p.setPen(Qt::black);
          p.drawText(QPoint(3, 3 + metrics.ascent()), title);
        },
        w, h, s.title_shadow_color, 2);
    painter.save();
    painter.setClipRect(clip);
    painter.drawImage(space.topLeft() - QPoint(3, 3), halo);
    painter.restore();
  }
  painter.save();
  painter.setClipRect(clip);
  painter.setFont(s.font);
  const QColor ink = active ? s.title_color : s.title_color_nofocus;
  painter.setPen(ink.isValid() ? ink : QColor(Qt::black));
  painter.drawText(base, title);
  painter.restore();
}

NcFrame::NcFrame(QWidget& widget, NcCtrlBase& face) : widget_(widget), face_(face) {}

bool NcFrame::Skinned() const {
  const NcCtrlBase::Style* s = face_.nc_style();
  // Asks for the active picture on purpose: a style with only an inactive one does not count as
  // skinned, so a skinned frame has a picture in both states.
  return s != nullptr && !s->has_nc && BackgroundOf(*s, true) != nullptr;
}

void NcFrame::ApplyWindowFlags() {
  if (!widget_.isWindow()) {
    return;
  }
  const bool skinned = Skinned();
  const bool visible = widget_.isVisible();
  widget_.setWindowFlag(Qt::FramelessWindowHint, skinned);
  // Translucency is settled only while there is no native window. The attribute and translucent_
  // change together, since ApplyMask and Press rely on the flag matching the window.
  if (!widget_.testAttribute(Qt::WA_WState_Created)) {
    translucent_ = skinned && CompositorActive();
    widget_.setAttribute(Qt::WA_TranslucentBackground, translucent_);
  }
  if (visible && !widget_.isVisible()) {
    widget_.show();  // changing the flags hid it
  }
  Forget();
}

void NcFrame::Forget() {
  // The empty size makes the next Layout do its work even if the widget's size is unchanged.
  // region_ stays, so ApplyMask can still tell whether the mask differs.
  cached_size_ = QSize(0, 0);
  background_[0] = background_[1] = QImage();
}

bool NcFrame::IsActive() const {
  const QWidget* focus = QApplication::focusWidget();
  const bool active = widget_.isActiveWindow() ||
                      (focus != nullptr && (focus == &widget_ || widget_.isAncestorOf(focus)));
  // Inversion swaps the two appearances: an active window with an inverted caption reports false.
  return active != caption_inverted_;
}

void NcFrame::SetCaptionInverted(bool inverted) {
  if (inverted == caption_inverted_) return;
  caption_inverted_ = inverted;
  widget_.update();
}

const QImage& NcFrame::background(bool active) {
  // Rendered on first use and kept until Forget or a resize in Layout drops it; the returned
  // reference shows whatever the cache then holds.
  QImage& cached = background_[active ? 1 : 0];
  if (cached.isNull() && face_.nc_style() != nullptr) {
    cached = RenderFrameBackground(*face_.nc_style(), widget_.size(), active);
  }
  return cached;
}

void NcFrame::Layout() {
  if (face_.nc_style() == nullptr) {
    return;
  }
  if (!Skinned()) {
    // An empty cached size marks the first pass after Forget, so an old skin's mask is removed
    // once and not on each call.
    if (cached_size_.isEmpty()) {
      cached_size_ = widget_.size();
      if (!region_.empty()) {
        widget_.clearMask();
        // Emptied along with the mask, or a later skin with the same rectangles would look
        // unchanged to ApplyMask and get no mask.
        region_.clear();
      }
    }
    return;
  }
  if (widget_.size().isEmpty() || widget_.size() == cached_size_) {
    return;  // a move: nothing to rebuild
  }
  cached_size_ = widget_.size();
  background_[0] = QImage();
  // The active picture is rendered at once because its alpha, kept in shape_, defines the window's
  // region; the inactive one waits until background() asks for it.
  background_[1] = RenderFrameBackground(*face_.nc_style(), cached_size_, true, &shape_);
  ApplyMask();
}

void NcFrame::ApplyMask() {
  const int shadow = face_.nc_style()->shadow;
  // A window that cannot blend is cut to its opaque pixels, while a translucent one keeps each
  // pixel that shows at all. With four layers the limit is 204 in the first case and 5 in the
  // second.
  int low = WindowRegionLowAlpha(shadow);
  if (translucent_) {
    const AlphaTable table = ShadowAlphaTable(shadow);
    low = 1;
    while (low < 256 && table[low] == 0) ++low;
  }
  std::vector<QRect> rects = jwbase::ImageAlphaRects(shape_, low, 255);
  if (rects == region_ || rects.empty()) {
    return;  // unchanged, or nothing to show: the window keeps its region
  }
  region_ = std::move(rects);
  QRegion mask;
  // QRegion takes these as given, so they must come sorted from top to bottom, then left to right,
  // without overlaps.
  mask.setRects(region_.data(), static_cast<int>(region_.size()));
  widget_.setMask(mask);
  ++mask_updates_;
}

void NcFrame::Paint(QPainter& painter, const QString& title) {
  const NcCtrlBase::Style* s = face_.nc_style();
  if (s == nullptr || !Skinned()) {
    return;
  }
  const bool active = IsActive();
  const QImage& bg = background(active);
  painter.save();
  // Replaces the pixels with their alpha, so translucent parts do not blend with what was there.
  // The restore brings normal blending back for the logo and title.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(0, 0, bg);
  painter.restore();
  PaintFrameDecoration(painter, *s, title, active, widget_.rect());
}

bool NcFrame::IsCaption(QPoint p) const {
  return face_.nc_style() != nullptr &&
         ResizeBorderHitTest(*face_.nc_style(), widget_.size(), p.x(), p.y()) == kZoneMove;
}

void NcFrame::StartMove(QPoint global) { StartZone(kZoneMove, global); }

void NcFrame::StartZone(int zone, QPoint global) {
  QWindow* window = widget_.window()->windowHandle();
  // The system is asked first. If it accepts, follow_zone_ stays kZoneNone, and Press and Move can
  // tell that the frame has nothing to track.
  const bool system = window != nullptr && (zone == kZoneMove ? window->startSystemMove()
                                                              : window->startSystemResize(
                                                                    ZoneEdges(zone)));
  if (!system) {
    // No window manager to ask: the frame follows the mouse itself.
    follow_zone_ = zone;
    follow_start_ = global;
    follow_geometry_ = widget_.window()->geometry();
  }
}

// Returns true when the press is used up; false leaves it to the caller, as for the inside of a
// window that cannot be dragged by it, or a border of one that is not sizeable.
bool NcFrame::Press(QMouseEvent& event) {
  const NcCtrlBase::Style* s = face_.nc_style();
  if (s == nullptr || event.button() != Qt::LeftButton) {
    return false;
  }
  const QPoint p = event.position().toPoint();
  // The valid() test covers a shape that is still empty or smaller than the widget.
  if (translucent_ && s->shadow == -1 && Skinned() && shape_.valid(p) &&
      qAlpha(shape_.pixel(p)) < 255) {
    event.accept();
    return true;  // the drop shadow: a press there does nothing
  }
  int zone = ResizeBorderHitTest(*s, widget_.size(), p.x(), p.y());
  zone_ = zone;
  if (zone < 0) {
    if (!s->can_drag) return false;
    // With can_drag, a press anywhere inside moves the window like one on the title.
    zone = kZoneMove;
  }
  if (zone != kZoneMove && !face_.IsSizeable()) {
    return false;
  }
  StartZone(zone, event.globalPosition().toPoint());
  zone_ = follow_zone_ == kZoneNone ? kZoneNone : zone;
  event.accept();
  return true;
}

bool NcFrame::Move(QMouseEvent& event) {
  const NcCtrlBase::Style* s = face_.nc_style();
  // Comes before the style check, so a drag under way goes on even if the style is taken away.
  if (follow_zone_ != kZoneNone && (event.buttons() & Qt::LeftButton)) {
    // Measured from the start of the drag and applied to the starting geometry, so rounding and
    // skipped events do not add up.
    const QPoint d = event.globalPosition().toPoint() - follow_start_;
    QRect g = follow_geometry_;
    const Qt::Edges edges = ZoneEdges(follow_zone_);
    if (follow_zone_ == kZoneMove) {
      g.translate(d);
    } else {
      // Moves this edge alone: dragged 10 to the right, the window starts 10 further right and is
      // 10 narrower, while its right edge stays.
      if (edges & Qt::LeftEdge) g.setLeft(g.left() + d.x());
      if (edges & Qt::RightEdge) g.setRight(g.right() + d.x());
      if (edges & Qt::TopEdge) g.setTop(g.top() + d.y());
      if (edges & Qt::BottomEdge) g.setBottom(g.bottom() + d.y());
    }
    widget_.window()->setGeometry(g);
    return true;
  }
  if (s == nullptr) {
    return false;
  }
  if (!face_.IsSizeable()) {
    widget_.setCursor(Qt::ArrowCursor);
    return false;
  }
  // While the left button is held the zone found earlier is kept, so the cursor does not change as
  // the pointer drifts off the border.
  if (zone_ < 0 || !(event.buttons() & Qt::LeftButton)) {
    const QPoint p = event.position().toPoint();
    zone_ = ResizeBorderHitTest(*s, widget_.size(), p.x(), p.y());
  }
  widget_.setCursor(ZoneCursor(zone_));
  return false;
}

bool NcFrame::Release(QMouseEvent& event) {
  // Only a drag the frame follows itself ends here; other releases go back to the caller.
  if (event.button() != Qt::LeftButton || follow_zone_ == kZoneNone) {
    return false;
  }
  follow_zone_ = kZoneNone;
  zone_ = kZoneNone;
  return true;
}

}  // namespace ctrls
