#pragma once

#include "ui/look.h"

#include <QColor>
#include <QImage>
#include <QWidget>

namespace ctrls {

// A plain area painted with one look (a colour or a stretched picture). UI thread.
class StaticRect : public QWidget {
 public:
  explicit StaticRect(QWidget* parent = nullptr);
  // Repaints only when the look differs.
  void SetBackground(const ui::Look& look);
  void SetColor(const QColor& color) { SetBackground(ui::Look(color)); }
  [[nodiscard]] const ui::Look& background() const { return background_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ui::Look background_;
};

// A picture shown at its own size in the middle of the control. UI thread.
class ImageCtrl : public QWidget {
 public:
  explicit ImageCtrl(QWidget* parent = nullptr);
  void SetImage(const QImage& image);
  [[nodiscard]] const QImage& image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
};

}  // namespace ctrls
