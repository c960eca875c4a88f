/*
 * Cuts a pop-up menu's outline from the grey levels of its frame picture and spreads the softer
 * levels over separate windows beneath it. Layout drives this after a show, a resize or a new
 * style, and CutOutline turns the picture into masks and window opacities through CutMenuOutline
 * and MenuBandsOf. cached_size_ holds the size last laid out, and zero forces a new cut. Hiding
 * the menu destroys the shadow windows, and Layout makes them anew.
 */
#include "ctrls/frame_menu.h"

#include "base/image_routines.h"
#include "ctrls/compositor.h"
#include "ctrls/look_painter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWindow>

namespace ctrls {

namespace {

QRegion RegionOf(const std::vector<QRect>& rects) {
  QRegion region;
  // setRects takes the rectangles as they are: they must not overlap and must be sorted by top,
  // then left.
  region.setRects(rects.data(), static_cast<int>(rects.size()));
  return region;
}

}  // namespace

MenuShadowBands MenuBandsOf(int depth) {
  MenuShadowBands bands{{255, 255, 255}, {}};
  if (depth == -1) {
    return bands;
  }
  const int l = ShadowLayerCount(depth);
  bands.menu.low = (l * 254 / (l + 1) + 1) & 0xFF;
  bands.layers.resize(static_cast<size_t>(l));
  int high = 254;
  // Each band ends just below the one above it. Three layers give 128 to 254 at alpha 160, 64 to
  // 127 at 96 and 5 to 63 at 33, while the menu's own band starts at 191; levels 0 to 4 belong to
  // no band.
  for (int i = l - 1; i >= 0; --i) {
    const int low = i == 0 ? 5 : i * 254 / (l + 1) + 1;
    const int alpha = ((508 * i + l + 255) / (2 * l + 2) + 1) & 0xFF;
    bands.layers[static_cast<size_t>(i)] = {low, high, alpha};
    high = low - 1;
  }
  return bands;
}

MenuOutline CutMenuOutline(const QImage& grey, int depth) {
  const MenuShadowBands bands = MenuBandsOf(depth);
  MenuOutline outline;
  outline.menu_region = jwbase::ImageAlphaRects(grey, bands.menu.low, bands.menu.high);
  outline.layers.resize(bands.layers.size());
  // Runs from the most opaque layer down, so an empty menu band is replaced by the nearest one
  // with pixels. With three layers and a picture whose lightest level is 100, the menu takes 64 to
  // 127 at alpha 96 and only layer 0 can stay on.
  for (int i = static_cast<int>(bands.layers.size()) - 1; i >= 0; --i) {
    const MenuBand& band = bands.layers[static_cast<size_t>(i)];
    MenuOutline::Layer& layer = outline.layers[static_cast<size_t>(i)];
    layer.alpha = band.alpha;
    std::vector<QRect> region = jwbase::ImageAlphaRects(grey, band.low, band.high);
    if (!outline.menu_region.empty()) {
      layer.enabled = !region.empty();
      layer.region = std::move(region);
    } else {
      // The menu's own band held nothing: the menu takes this one, less opaque.
      layer.enabled = false;
      if (!region.empty()) {
        outline.menu_region = std::move(region);
        outline.menu_alpha = band.alpha;
      }
    }
  }
  return outline;
}

// One band of the soft edge (or, translucent, the whole drop shadow): a window under the menu
// that shows the frame picture and takes no input.
class FrameMenu::Shadow : public QWidget {
 public:
  // Has no parent, so the menu's smart pointers alone own it, and it must not outlive the menu
  // whose images it paints.
  Shadow(const FrameMenu& menu, bool translucent)
      : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                             Qt::WindowTransparentForInput),
        menu_(menu),
        translucent_(translucent) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground, translucent);
  }
  bool enabled = true;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, translucent_ ? menu_.grey_ : menu_.picture_);
  }

 private:
  const FrameMenu& menu_;
  bool translucent_;
};

FrameMenu::FrameMenu(QWidget* parent) : QMenu(parent) { setMouseTracking(true); }

FrameMenu::~FrameMenu() { DropShadows(); }

QWidget* FrameMenu::shadow_layer(int index) const {
  return index >= 0 && index < shadow_layer_count() ? layers_[static_cast<size_t>(index)].get()
                                                    : nullptr;
}

QWidget* FrameMenu::drop_shadow() const { return drop_shadow_.get(); }

void FrameMenu::SetStyle(const Style* style) {
  style_ = style;
  // The number of layers follows the style's depth, so the old ones go before Layout runs, and the
  // zero size keeps Layout off its path for an unchanged size.
  DropShadows();
  cached_size_ = QSize(0, 0);
  Layout();
  update();
}

bool FrameMenu::PaintsOwnFrame() const {
  if (style_ == nullptr || style_->has_nc) {
    return false;
  }
  const ui::SpotImage* image = style_->bg.image();
  return image != nullptr && !image->IsEmpty();
}

const QImage& FrameMenu::Picture() {
  if (picture_.size() != size() && PaintsOwnFrame() && !size().isEmpty()) {
    QImage stretched(size(), QImage::Format_ARGB32);
    stretched.fill(Qt::transparent);
    {
      QPainter painter(&stretched);
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      PaintStretchedImage(painter, *style_->bg.image(), QRect(QPoint(0, 0), size()), style_->mask);
    }
    // The picture's grey levels are its opacity; the windows show its colours solid and owe
    // their softness to their regions and alphas.
    picture_ = QImage(size(), QImage::Format_ARGB32);
    grey_ = QImage(size(), QImage::Format_ARGB32);
    for (int y = 0; y < stretched.height(); ++y) {
      const auto* in = reinterpret_cast<const QRgb*>(stretched.constScanLine(y));
      auto* solid = reinterpret_cast<QRgb*>(picture_.scanLine(y));
      auto* grey = reinterpret_cast<QRgb*>(grey_.scanLine(y));
      for (int x = 0; x < stretched.width(); ++x) {
        const QRgb p = in[x];
        solid[x] = qRgba(qRed(p), qGreen(p), qBlue(p), 255);
        // The red level becomes the alpha that CutMenuOutline sorts into bands; the picture's own
        // alpha is dropped. Format_ARGB32 is not premultiplied, so the colours keep their full
        // values.
        grey[x] = qRgba(qRed(p), qGreen(p), qBlue(p), qRed(p));
      }
    }
  }
  return picture_;
}

void FrameMenu::PaintFrame(QPainter& painter, const QRect& r) {
  if (!PaintsOwnFrame()) {
    return;
  }
  const QImage& picture = Picture();
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(r.topLeft(), picture);
  painter.restore();
}

void FrameMenu::paintEvent(QPaintEvent* event) {
  {
    // This painter must end before QMenu opens its own on the same widget, hence the inner block.
    QPainter painter(this);
    PaintFrame(painter, rect());
  }
  QMenu::paintEvent(event);
}

void FrameMenu::Layout() {
  if (style_ == nullptr || !isWindow()) {
    return;
  }
  if (!PaintsOwnFrame()) {
    // Runs once after a style change or a hide, clearing a mask left from an earlier picture.
    if (cached_size_.isEmpty()) {
      cached_size_ = size();
      clearMask();
    }
    return;
  }
  const QRect r = geometry();
  // Made even while the menu is hidden, but not shown; CutOutline gives them their real place.
  if (layers_.empty() && style_->shadow > 0 && CompositorActive()) {
    const int n = ShadowLayerCount(style_->shadow);
    for (int k = 0; k < n; ++k) {
      layers_.push_back(std::make_unique<Shadow>(*this, false));
      layers_.back()->setGeometry(0, 0, 1, 1);
    }
  }
  // A hidden menu is not cut; showEvent comes back here once it is visible.
  if (r.isEmpty() || !isVisible()) {
    return;
  }
  if (r.size() == cached_size_) {
    for (auto& layer : layers_) layer->setGeometry(r);
    if (drop_shadow_) drop_shadow_->setGeometry(r);
    return;
  }
  if (style_->shadow == -1 && !drop_shadow_ && CompositorActive()) {
    drop_shadow_ = std::make_unique<Shadow>(*this, true);
  }
  if (drop_shadow_) {
    drop_shadow_->setGeometry(r);
  }
  cached_size_ = r.size();
  CutOutline(r.size());
}

void FrameMenu::CutOutline(QSize menu_size) {
  (void)Picture();
  const MenuOutline outline = CutMenuOutline(grey_, style_->shadow);
  if (!outline.menu_region.empty()) {
    setMask(RegionOf(outline.menu_region));
  }
  window_alpha_ = outline.menu_alpha;
  setWindowOpacity(window_alpha_ / 255.0);
  const QRect r(pos(), menu_size);
  // Without a compositor layers_ is empty while the outline may still list bands, so the loop is
  // bounded by both.
  for (size_t i = 0; i < layers_.size() && i < outline.layers.size(); ++i) {
    Shadow& layer = *layers_[i];
    const MenuOutline::Layer& band = outline.layers[i];
    layer.enabled = band.enabled;
    layer.setGeometry(r);
    layer.setWindowOpacity(band.alpha / 255.0);
    if (band.enabled) {
      layer.setMask(RegionOf(band.region));
    }
    layer.setVisible(layer.enabled && isVisible());
  }
  if (isVisible()) {
    raise();  // layers made while the menu is open must not cover it
  }
}

void FrameMenu::ShowShadows() {
  for (auto& layer : layers_) {
    layer->setVisible(layer->enabled && isVisible());
  }
  if (drop_shadow_) {
    drop_shadow_->setVisible(isVisible());
  }
}

void FrameMenu::DropShadows() {
  layers_.clear();
  drop_shadow_.reset();
}

void FrameMenu::resizeEvent(QResizeEvent* event) {
  QMenu::resizeEvent(event);
  Layout();
}

void FrameMenu::moveEvent(QMoveEvent* event) {
  QMenu::moveEvent(event);
  // Masks are relative to their own window, so a move needs no new cut.
  for (auto& layer : layers_) layer->move(pos());
  if (drop_shadow_) drop_shadow_->move(pos());
}

void FrameMenu::showEvent(QShowEvent* event) {
  QMenu::showEvent(event);
  // The shadows map first, so that the menu comes above them.
  Layout();
  ShowShadows();
}

void FrameMenu::hideEvent(QHideEvent* event) {
  QMenu::hideEvent(event);
  // The next show then cuts masks for its new layers instead of only placing them.
  cached_size_ = QSize(0, 0);
  DropShadows();
  if (WhenClose) {
    WhenClose();
  }
}

void FrameMenu::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (event->button() == Qt::LeftButton && rect().contains(p) && actionAt(p) == nullptr) {
    // Mouse events arrive accepted, so the flag is cleared first; afterwards it tells whether
    // FramePress took the press, and if not, QMenu gets it.
    event->ignore();
    FramePress(*event);
    if (event->isAccepted()) {
      return;
    }
  }
  QMenu::mousePressEvent(event);
}

void FrameMenu::FramePress(QMouseEvent& event) {
  if (!PaintsOwnFrame()) {
    return;
  }
  const QPoint p = event.position().toPoint();
  int hit = ResizeBorderHitTest(*style_, size(), p.x(), p.y());
  if (hit == kZoneNone) {
    if (!style_->can_drag) {
      return;
    }
    hit = kZoneMove;
  }
  QWindow* window = windowHandle();
  // There is no handle before the native window exists; the press then goes on to QMenu.
  if (window == nullptr) {
    return;
  }
  if (hit == kZoneMove) {
    (void)window->startSystemMove();
  } else {
    (void)window->startSystemResize(ZoneEdges(hit));
  }
  event.accept();
}

void FrameMenu::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // PaintsOwnFrame is tested first because it also rules out a null style_. Over an item or with
  // the left button down the cursor is reset, while a plain menu's cursor is left alone.
  if (PaintsOwnFrame() && actionAt(p) == nullptr && !(event->buttons() & Qt::LeftButton)) {
    setCursor(ZoneCursor(ResizeBorderHitTest(*style_, size(), p.x(), p.y())));
  } else if (PaintsOwnFrame()) {
    unsetCursor();
  }
  QMenu::mouseMoveEvent(event);
}

}  // namespace ctrls
