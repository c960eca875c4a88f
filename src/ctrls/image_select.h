#pragma once

#include "ui/look.h"

#include <QImage>
#include <QMargins>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

namespace ctrls {

// A grid of small images with tool tips; a click picks one. UI thread.
class ImageSelect : public QWidget {
 public:
  explicit ImageSelect(QWidget* parent = nullptr);

  // Replaces the images and their tips; image i sits in cell i, row by row.
  void Set(std::vector<QImage> images, QStringList tips);
  void SetLook(const ui::Look& look);
  void SetCellSize(int width, int height);
  void SetColumns(int columns);
  void SetInset(int inset);

  // The image under the point, or -1 (also left of or above the grid).
  [[nodiscard]] int GetIndexAt(int x, int y) const;
  [[nodiscard]] int GetRows() const;
  [[nodiscard]] QMargins GridMargins() const;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] int hot() const { return hot_; }

  std::function<void(int index)> WhenSelect;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  [[nodiscard]] int CellWidth() const { return cell_width_ + 2 * inset_; }
  [[nodiscard]] int CellHeight() const { return cell_height_ + 2 * inset_; }

  int columns_ = 10;
  int inset_ = 4;
  ui::Look look_;
  int cell_width_ = 16;
  int cell_height_ = 16;
  std::vector<QImage> images_;
  QStringList tips_;
  int hot_ = -1;
};

}  // namespace ctrls
