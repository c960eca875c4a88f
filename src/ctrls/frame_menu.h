#pragma once

#include "ctrls/nc_frame.h"

#include <QImage>
#include <QMenu>
#include <QSize>

#include <functional>
#include <memory>
#include <vector>

namespace ctrls {

// The soft edge of a menu's frame picture, whose grey levels (the red channel) are its
// opacity: the menu window keeps the most opaque band, and each of `depth` shadow layers (254
// above 255) one lower band at a constant alpha, the lowest band first. The top layer's band
// reaches up to 254, over the menu's own.
struct MenuBand {
  int low;
  int high;
  int alpha;  // the window's constant alpha, 0 to 255
};
struct MenuShadowBands {
  MenuBand menu;
  std::vector<MenuBand> layers;
};
[[nodiscard]] MenuShadowBands MenuBandsOf(int depth);

// The regions cut from the grey picture for a depth. When the menu's own band is empty, the
// menu takes the next band that holds pixels, with that band's alpha, and the layer of that
// band stays off. With depth -1 the menu keeps the opaque pixels and has no layers.
struct MenuOutline {
  struct Layer {
    std::vector<QRect> region;
    int alpha;
    bool enabled;
  };
  std::vector<QRect> menu_region;  // empty: nothing could be cut, the menu stays rectangular
  int menu_alpha = 255;
  std::vector<Layer> layers;
};
[[nodiscard]] MenuOutline CutMenuOutline(const QImage& grey, int depth);

// A popup menu in a skinned frame: the frame style's picture is the menu's background, its
// grey levels cut the menu's outline, and with a compositor the lower bands become shadow
// layers under the menu (or, with depth -1, one drop-shadow window). A press on the frame
// outside the items starts the system's move or size. Without a picture (or with a style that
// lets the system paint the frame) it is a plain menu. UI thread.
class FrameMenu : public NcCtrlBase, public QMenu {
 public:
  explicit FrameMenu(QWidget* parent = nullptr);
  ~FrameMenu() override;

  void SetStyle(const Style* style) override;
  void PaintFrame(QPainter& painter, const QRect& r) override;
  [[nodiscard]] bool IsSizeable() const override { return true; }

  // Whether the frame picture is the menu's background (the menu style leaves its panel out).
  [[nodiscard]] bool PaintsOwnFrame() const;

  // After the menu has hidden and dropped its shadows.
  std::function<void()> WhenClose;

  [[nodiscard]] int shadow_layer_count() const { return static_cast<int>(layers_.size()); }
  [[nodiscard]] QWidget* shadow_layer(int index) const;
  [[nodiscard]] QWidget* drop_shadow() const;
  [[nodiscard]] int window_alpha() const { return window_alpha_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  // A press on the frame, outside every item.
  virtual void FramePress(QMouseEvent& event);

 private:
  class Shadow;

  void Layout();
  void CutOutline(QSize menu_size);
  void DropShadows();
  void ShowShadows();
  [[nodiscard]] const QImage& Picture();

  QSize cached_size_{0, 0};
  std::vector<std::unique_ptr<Shadow>> layers_;
  std::unique_ptr<Shadow> drop_shadow_;
  QImage picture_;  // the frame picture at the menu's size, made opaque
  QImage grey_;     // the same with its red channel as alpha
  int window_alpha_ = 255;
};

}  // namespace ctrls
