#pragma once

#include "ctrls/skin_binder.h"
#include "skin/ctrl_styles.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class QMouseEvent;
class QPainter;
class QWidget;

namespace ctrls {

// Hit zones of a frame: 0 top-left, 1 top, 2 top-right, 3 left, 4 caption (move), 5 right,
// 6 bottom-left, 7 bottom, 8 bottom-right; -1 nothing.
enum FrameZone { kZoneNone = -1, kZoneMove = 4, kZoneGrip = 8 };
[[nodiscard]] int ResizeBorderHitTest(const skin::NcCtrlBaseStyle& style, QSize size, int x,
                                      int y);
[[nodiscard]] Qt::CursorShape ZoneCursor(int zone);
[[nodiscard]] Qt::Edges ZoneEdges(int zone);  // empty for the move zone and none

// The soft edge of a frame of `shadow` layers as one window's alpha: background alpha a
// becomes table[a]. n layers (a value above 255 counts as 254): the nearly opaque pixels
// become opaque, each layer's band takes the layer's alpha, alpha below 5 is dropped. 0: every
// visible pixel opaque. -1 (drop shadow): only the opaque pixels belong to the window; the
// rest is the shadow, kept as it is.
using AlphaTable = std::array<uint8_t, 256>;
[[nodiscard]] AlphaTable ShadowAlphaTable(int shadow);
[[nodiscard]] int ShadowLayerCount(int shadow);  // 0 for none and for the drop shadow
// The lowest background alpha that belongs to the window's own (opaque) region.
[[nodiscard]] int WindowRegionLowAlpha(int shadow);

// The frame's background at `size`: the picture stretched over it (made opaque first when
// the frame has layers) with its alpha mapped through the shadow table. `shape` receives the
// stretched picture's own alpha.
[[nodiscard]] QImage RenderFrameBackground(const skin::NcCtrlBaseStyle& style, QSize size,
                                           bool active, QImage* shape = nullptr);

// Everything of a frame but its background: logo and title (cut at the space, no ellipsis).
void PaintFrameDecoration(QPainter& painter, const skin::NcCtrlBaseStyle& style,
                          const QString& title, bool active, const QRect& r);

// The face of a framed control: its style (never owned) and the frame operations.
class NcCtrlBase {
 public:
  using Style = skin::NcCtrlBaseStyle;
  virtual ~NcCtrlBase() { NotifyPartDestroyed(this); }
  virtual void SetStyle(const Style* style) = 0;
  virtual void PaintFrame(QPainter& painter, const QRect& r) = 0;
  [[nodiscard]] virtual bool IsSizeable() const = 0;
  [[nodiscard]] const Style* nc_style() const { return style_; }

 protected:
  const Style* style_ = &Style::StyleDefault();
};

// The frame machinery behind the NcCtrl template: shape, mask, painting, zones and drags of
// one widget. UI thread.
class NcFrame {
 public:
  NcFrame(QWidget& widget, NcCtrlBase& face);

  // Whether the frame paints the window (has_nc off and a background picture).
  [[nodiscard]] bool Skinned() const;
  // Frameless or not, translucent when a compositor runs (decided once, before the window is
  // created: call from the constructor and on style changes).
  void ApplyWindowFlags();
  // Rebuilds the shape when the size changed; a move costs nothing.
  void Layout();
  void Forget();  // the cached size and region: the next Layout rebuilds
  void Paint(QPainter& painter, const QString& title);
  // The look the caption paints: the window's activation, swapped while inverted.
  [[nodiscard]] bool IsActive() const;
  // Swaps the active and inactive caption looks (the caption flash), or stops swapping.
  void SetCaptionInverted(bool inverted);
  [[nodiscard]] bool caption_inverted() const { return caption_inverted_; }

  // The mouse: true when the frame took the event.
  bool Press(QMouseEvent& event);
  bool Move(QMouseEvent& event);
  bool Release(QMouseEvent& event);
  // A caption double click toggles maximised.
  [[nodiscard]] bool IsCaption(QPoint p) const;
  // Starts the system's move (or follows the mouse where the system cannot).
  void StartMove(QPoint global);
  void StartZone(int zone, QPoint global);

  [[nodiscard]] bool translucent() const { return translucent_; }
  [[nodiscard]] int mask_updates() const { return mask_updates_; }
  [[nodiscard]] const QImage& background(bool active);
  [[nodiscard]] int zone() const { return zone_; }

 private:
  void ApplyMask();

  QWidget& widget_;
  NcCtrlBase& face_;
  QSize cached_size_{0, 0};
  QImage shape_;
  QImage background_[2];  // inactive, active; built on first paint at the cached size
  std::vector<QRect> region_;
  bool translucent_ = false;
  bool caption_inverted_ = false;
  int mask_updates_ = 0;
  int zone_ = kZoneNone;
  // A drag the frame follows itself (the system could not take it).
  int follow_zone_ = kZoneNone;
  QPoint follow_start_;
  QRect follow_geometry_;
};

}  // namespace ctrls
