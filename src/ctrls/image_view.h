#pragma once

#include "ctrls/anim_ctrls.h"
#include "ui/look.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdint>

namespace ctrls {

// The 60 x 60 soft shadow painted as a frame around a shown picture.
[[nodiscard]] const ui::SpotImage& PictureShadow();

// The canvas of the photo viewer: one picture over a dimmed snapshot of the desktop, zoomed by
// the wheel (animated, around the mouse), panned by dragging, turned in quarter turns, with a
// navigator box while enlarged, a zoom caption while zooming, and a line with the file name
// and size, the caption or a loading notice. Paints into an off-screen image. UI thread.
class ImageView : public QWidget {
 public:
  enum FileKind { kJpg = 0, kBmp = 1, kPng = 2, kGif = 3, kOther = 4 };
  enum DragMode { kNoDrag = 0, kDragPicture = 1, kDragNavigator = 2 };

  explicit ImageView(const QString& source_name, QWidget* parent = nullptr);
  ~ImageView() override;

  void SetPicture(const QImage& picture);
  // The same for a picture that stands for a larger one (a reduced copy): zoomed as if it had
  // `full_size`, when that is not empty.
  void SetPicture(const QImage& picture, const QSize& full_size);
  void SetCaption(const QString& caption);
  // Turns the stored base size to the orientation of (width, height).
  void SetPictureSize(int width, int height);
  void SetZoom(int margin, int steps);
  // One notch in the direction of `direction`'s sign.
  void ZoomStep(int direction, bool at_mouse);
  void ZoomActualSize();
  void RotateBy(int direction);
  void Rotate(int angle);
  void MakeThumbnail();

  // Sets the zoom (percent) as it stands, at least 0: the closing shrink of the viewer.
  void SetZoomValue(double zoom);
  [[nodiscard]] double zoom() const { return zoom_; }
  [[nodiscard]] const QImage& picture() const { return picture_; }
  [[nodiscard]] QSize base_size() const { return base_; }
  [[nodiscard]] QPoint centre() const { return {centre_x_, centre_y_}; }
  [[nodiscard]] QRect picture_rect() const { return picture_rect_; }
  [[nodiscard]] QRect navigator_frame() const { return frame_rect_; }
  [[nodiscard]] int file_kind() const { return file_kind_; }
  [[nodiscard]] int drag_mode() const { return drag_mode_; }
  [[nodiscard]] bool caption_shown() const { return zoom_caption_; }
  [[nodiscard]] AnimationCtrl& busy() { return busy_; }
  // The text line as it stands now (empty while a drag runs).
  [[nodiscard]] QString InfoText() const;
  // The lines the information text is broken into for a width.
  [[nodiscard]] QStringList InfoLines(const QString& text, int width) const;
  // Computes the picture rectangle for the current zoom (the paint does it too).
  QRect UpdatePictureRect();

  bool outside_click = false;
  bool outside_double_click = false;
  int bottom_strip = 70;

 protected:
  virtual void OnPictureMoved() {}

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void AnimateZoom(double remaining, bool first, bool at_mouse, bool snap);
  [[nodiscard]] QRect FitRect();
  [[nodiscard]] QRect ZoomAtMouse();
  void CaptureBackground();
  [[nodiscard]] const QImage& GetScaledImage(const QSize& size);
  void DrawZoomed(QPainter& painter);
  void DrawInfoText(QPainter& painter, const QString& text);
  void PaintShadow(QPainter& painter, const QRect& r) const;
  void DragTo(QPoint point);
  void EndDrag();
  void UpdateCursor(QPoint point);

  int centre_x_ = 0;
  int centre_y_ = 0;
  QImage background_;
  QImage picture_;
  QImage scaled_;
  // The part of the zoomed picture on view, as last stretched: a repaint at the same zoom and
  // place (the caption, the navigator's hover) only draws it again.
  QImage zoomed_;
  QRect zoomed_rect_;     // the picture's rectangle it was stretched for
  QRect zoomed_visible_;  // the part of that rectangle it holds
  QImage thumbnail_;
  QSize base_{0, 0};
  int rotation_ = 0;
  int margin_ = 0;
  double velocity_ = 0;
  double zoom_ = 100;
  QPoint drag_start_{-1, -1};
  QPoint last_mouse_{-1, -1};
  double anchor_x_ = -1;
  double anchor_y_ = -1;
  QRect picture_rect_;
  QRect frame_rect_;
  QRect thumb_rect_;
  ui::SpotImage zoom_bg_, thumb_bg_, text_bg_;
  QString source_name_;
  QString caption_;
  AnimationCtrl busy_;
  int file_kind_ = kOther;
  int drag_mode_ = kNoDrag;
  bool zoom_caption_ = false;
  bool zoom_at_mouse_ = false;
  QFont zoom_font_, info_font_, thumb_font_;
  uint32_t last_move_ = 0;
  bool moved_before_ = false;
  QPoint pending_move_;
};

}  // namespace ctrls
