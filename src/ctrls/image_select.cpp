/*
 * Lays out equal cells in rows, draws an image in each and reports the clicked one through
 * WhenSelect. GridMargins and the cell size are the shared geometry behind sizeHint, GetIndexAt
 * and paintEvent, so drawing and hit testing agree. Mouse moves keep hot_ at the framed cell, or
 * at -1 when the pointer is on none.
 */
#include "ctrls/image_select.h"

#include "ctrls/look_painter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace ctrls {

// Without tracking, moves would arrive only with a button held and hot_ would not follow the
// pointer.
ImageSelect::ImageSelect(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

void ImageSelect::Set(std::vector<QImage> images, QStringList tips) {
  images_ = std::move(images);
  tips_ = std::move(tips);
  // The old index may lie past the end of the new images.
  hot_ = -1;
  updateGeometry();
  update();
}

void ImageSelect::SetLook(const ui::Look& look) {
  look_ = look;
  updateGeometry();
  update();
}

void ImageSelect::SetCellSize(int width, int height) {
  cell_width_ = width;
  cell_height_ = height;
  updateGeometry();
  update();
}

void ImageSelect::SetColumns(int columns) {
  // GetRows and the painting divide by this, so it must not be zero.
  columns_ = std::max(1, columns);
  updateGeometry();
  update();
}

void ImageSelect::SetInset(int inset) {
  inset_ = inset;
  updateGeometry();
  update();
}

int ImageSelect::GetRows() const {
  const int count = static_cast<int>(images_.size());
  // Rounds up: 24 images in 12 columns give 35 / 12 = 2 rows, 25 give 3 and none give 0.
  return (count + columns_ - 1) / columns_;
}

QMargins ImageSelect::GridMargins() const {
  return look_.IsNull() ? QMargins(3, 3, 4, 4) : LookMargins(look_);
}

QSize ImageSelect::sizeHint() const {
  const QMargins m = GridMargins();
  return {columns_ * CellWidth() + m.left() + m.right(),
          GetRows() * CellHeight() + m.top() + m.bottom()};
}

int ImageSelect::GetIndexAt(int x, int y) const {
  const QMargins m = GridMargins();
  // Division truncates toward zero: a point just left of or above the grid is outside it.
  if (x < m.left() || y < m.top()) {
    return -1;
  }
  const int column = (x - m.left()) / CellWidth();
  const int row = (y - m.top()) / CellHeight();
  if (column >= columns_ || row >= GetRows()) {
    return -1;
  }
  const int index = column + row * columns_;
  // The last row may be partly empty, and its free cells pick nothing.
  return index < static_cast<int>(images_.size()) ? index : -1;
}

void ImageSelect::paintEvent(QPaintEvent*) {
  QImage canvas(size(), QImage::Format_ARGB32_Premultiplied);
  {
    QPainter p(&canvas);
    if (look_.IsNull()) {
      p.fillRect(rect(), Qt::white);
      p.setPen(QColor(228, 228, 228));
      p.drawRect(rect().adjusted(0, 0, -1, -1));
    } else {
      // A new QImage holds undefined pixels, so the canvas is cleared before the look is painted
      // on it.
      canvas.fill(Qt::transparent);
      PaintLook(p, rect(), look_);
    }
    const QMargins m = GridMargins();
    const int cw = CellWidth();
    const int ch = CellHeight();
    const int rows = GetRows();
    p.setPen(QColor(192, 192, 192));
    for (int c = 0; c <= columns_; ++c) {
      const int x = m.left() + c * cw;
      p.drawLine(x, m.top(), x, m.top() + rows * ch + 1);
    }
    for (int r = 0; r <= rows; ++r) {
      const int y = m.top() + r * ch;
      p.drawLine(m.left(), y, m.left() + columns_ * cw, y);
    }
    if (hot_ >= 0) {
      const int x = m.left() + (hot_ % columns_) * cw;
      const int y = m.top() + (hot_ / columns_) * ch;
      p.setPen(QColor(64, 64, 64));
      p.drawRect(x - 1, y - 1, cw + 1, ch + 1);
    }
    for (int i = 0; i < static_cast<int>(images_.size()); ++i) {
      const QImage& image = images_[static_cast<size_t>(i)];
      // Centres the image: one 12 wide in a cell of 16 moves in by 2, and a larger one spills over
      // both sides.
      const int x = m.left() + (i % columns_) * cw + inset_ + (cell_width_ - image.width()) / 2;
      const int y = m.top() + (i / columns_) * ch + inset_ + (cell_height_ - image.height()) / 2;
      p.drawImage(x, y, image);
    }
  }
  QPainter(this).drawImage(0, 0, canvas);
}

void ImageSelect::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const int index = GetIndexAt(at.x(), at.y());
  // Spares a repaint for each move within one cell.
  if (index == hot_) {
    return;
  }
  hot_ = index;
  // There may be fewer tips than images; an image without one clears the tool tip.
  const QString tip = index >= 0 && index < tips_.size() ? tips_[index] : QString();
  setToolTip(tip);
  update();
}

void ImageSelect::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const int index = GetIndexAt(at.x(), at.y());
  if (event->button() == Qt::LeftButton && index >= 0 && WhenSelect) {
    WhenSelect(index);
  }
}

void ImageSelect::leaveEvent(QEvent*) {
  if (hot_ >= 0) {
    hot_ = -1;
    update();
  }
}

}  // namespace ctrls
