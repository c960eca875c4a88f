#pragma once

#include "net/sigslot.h"
#include "photo/photo.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <functional>
#include <string>

namespace jwtalk {

// The background the photo thumbnails fade into.
inline const QColor kPhotoBackground(36, 38, 35);

// One photo of the store as a square thumbnail (the control's width) with, below it, a mirrored
// reflection that fades into the background. Repaints when the photo changes. UI thread.
class PhotoCtrl : public QWidget, public sigslot::has_slots<> {
 public:
  explicit PhotoCtrl(CachedPhoto photo, QWidget* parent = nullptr);

  // A click on the picture (not on its reflection), with the photo's pid.
  std::function<void(const std::string& pid)> WhenClick;

  [[nodiscard]] CachedPhoto GetPhoto() const { return photo_; }
  // Builds the turned picture with its blended border and the reflection from the source.
  void PrepareImages(bool force);
  [[nodiscard]] const QImage& rotated() const { return rotated_; }
  [[nodiscard]] const QImage& reflection() const { return reflection_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void OnPhotoChanged();

  CachedPhoto photo_;
  QImage source_;  // the photo's thumbnail as first painted
  QImage rotated_;
  QImage reflection_;
};

}  // namespace jwtalk
