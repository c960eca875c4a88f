/*
 * Shows a fixed grid of emoticons, animates the one under the pointer and reports the clicked one.
 * The constructor makes its own scaled copy of the set, and HitTest and CellRect convert between
 * points and indices in grid coordinates. Mouse moves go through SetHover, which stops the old
 * cell's animation and starts the new one's; a timer then advances frame_ and repaints just that
 * cell. hover_ doubles as the selection: OnClose hands over its code, and OnDismiss clears it.
 */
#include "chat/emotion_window.h"

#include "base/image_routines.h"
#include "ui/time_callback.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace jwtalk {
namespace {

// Cells repeat every 30 by 29 pixels but are 24 wide and high, which leaves the gaps HitTest
// rejects. The 24 are the 20-pixel picture plus 2 on each side.
constexpr int kMargin = 3;
constexpr int kCellWidth = 30;
constexpr int kCellHeight = 29;
constexpr int kCell = 24;
constexpr int kBigPicture = 30;
constexpr int kSharpenAmount = 40;
constexpr int kDefaultDelay = 100;
constexpr int kAnimationTimer = 1;
const QColor kBorder(192, 192, 192);
const QColor kInside(255, 255, 255);

// A picture of at most 20 by 20 is kept as it is. A 24 by 24 one is only scaled, a 32 by 32 one is
// scaled and then sharpened. Larger pictures are stretched to the full square, whatever their
// proportions.
QImage FitPicture(const QImage& image) {
  if (image.width() <= EmotionWindow::kPicture && image.height() <= EmotionWindow::kPicture) {
    return image;
  }
  QImage scaled = image.scaled(EmotionWindow::kPicture, EmotionWindow::kPicture,
                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (image.width() > kBigPicture || image.height() > kBigPicture) {
    // Much smaller than drawn: the scaling blurs it.
    scaled = jwbase::SharpenImage(scaled, kSharpenAmount);
  }
  return scaled;
}

}  // namespace

// The copy leaves out current_frame, so each face here rests on frame 0.
EmotionWindow::EmotionWindow(const FaceSet& source) {
  for (int i = 0; i < source.Count(); ++i) {
    const Face* face = source.Get(i);
    Face copy;
    copy.code = face->code;
    copy.name = face->name;
    for (const auto& [image, delay] : face->frames) {
      copy.frames.emplace_back(FitPicture(image), delay);
    }
    faces_.Add(copy);
  }
  // Without tracking Qt sends move events only while a button is held, and hovering would go
  // unnoticed.
  setMouseTracking(true);
}

// The timer callbacks capture this, so they must not outlive the window.
EmotionWindow::~EmotionWindow() { ui::KillAllTimeCallbacks(this); }

// Index 8 is column 1, row 1, so its cell starts at x = 30 + 3 = 33, y = 29 + 3 = 32.
QRect EmotionWindow::CellRect(int index) {
  return {(index % kColumns) * kCellWidth + kMargin, (index / kColumns) * kCellHeight + kMargin,
          kCell, kCell};
}

int EmotionWindow::HitTest(const QPoint& p) const {
  if (p.x() < kMargin || p.y() < kMargin) {
    return -1;
  }
  const int column = (p.x() - kMargin) / kCellWidth;
  const int row = (p.y() - kMargin) / kCellHeight;
  // The gaps between cells belong to none.
  if (p.x() > column * kCellWidth + kMargin + kCell || p.y() > row * kCellHeight + kMargin + kCell) {
    return -1;
  }
  const int n = faces_.Count();
  const int index = column + row * kColumns;
  // Without the column test a point right of the last column would count as the first cell of the
  // next row: column 7 of row 0 gives index 7.
  if (column >= kColumns || row > n / kColumns || index >= n) {
    return -1;
  }
  return index;
}

QPoint EmotionWindow::ToGrid(const QPoint& widget_point) const {
  return widget_point - contentsRect().topLeft();
}

// The box is drawn even for an index without a face, so a short set still shows a full grid.
// Smaller pictures are centred: one 12 wide starts 2 + 4 = 6 pixels into the cell.
void EmotionWindow::PaintCell(QPainter& painter, int index, int frame) const {
  const QRect cell = CellRect(index);
  painter.fillRect(cell, kBorder);
  painter.fillRect(cell.adjusted(1, 1, -1, -1), kInside);
  const Face* face = faces_.Get(index);
  if (face == nullptr || face->frames.empty()) {
    return;
  }
  const QImage& picture =
      face->frames[static_cast<size_t>(frame) % face->frames.size()].first;
  painter.drawImage(cell.left() + 2 + (kPicture - picture.width()) / 2,
                    cell.top() + 2 + (kPicture - picture.height()) / 2, picture);
}

// The inner block ends the painter before the base class's paintEvent runs, since Qt allows one
// active painter on a widget at a time.
void EmotionWindow::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    painter.translate(contentsRect().topLeft());
    for (int i = 0; i < kCells; ++i) {
      const Face* face = faces_.Get(i);
      PaintCell(painter, i, face != nullptr ? face->current_frame : 0);
    }
    // The hovered cell is painted a second time, with the running frame while animated and the
    // resting one otherwise.
    if (hover_ != -1) {
      const Face* face = faces_.Get(hover_);
      PaintCell(painter, hover_, !stopped_ ? frame_ : (face != nullptr ? face->current_frame : 0));
    }
  }
  SensitivePopUp::paintEvent(event);
}

void EmotionWindow::mouseMoveEvent(QMouseEvent* event) {
  SensitivePopUp::mouseMoveEvent(event);
  const int index = HitTest(ToGrid(event->position().toPoint()));
  if (index == hover_) {
    return;
  }
  if (index == -1) {
    setToolTip({});
    QToolTip::hideText();
    SetHover(-1);
    return;
  }
  if (index < kCells) {
    // HitTest answers only indices below the set's count, so Get is not null here.
    setToolTip(QString::fromStdU16String(faces_.Get(index)->code));
    SetHover(index);
  }
}

void EmotionWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    return;
  }
  const int index = HitTest(ToGrid(event->position().toPoint()));
  if (index == -1 || index >= kCells) {
    return;
  }
  // Only a click picks: the hover is set here without starting the animation, and the close
  // hands it over.
  hover_ = index;
  CloseOnce();
}

// The old cell is stopped and repainted while hover_ still names it; the new index must be stored
// before StartAnimation, which reads hover_.
void EmotionWindow::SetHover(int index) {
  if (index == hover_) {
    return;
  }
  if (hover_ != -1) {
    ui::KillTimeCallback(this, kAnimationTimer);
    stopped_ = true;
    RefreshCell(hover_);
  }
  hover_ = index;
  if (index == -1) {
    return;
  }
  StartAnimation();
  RefreshCell(index);
}

int EmotionWindow::DelayOf(int frame) const {
  const Face* face = faces_.Get(hover_);
  if (face == nullptr || face->frames.empty()) {
    return kDefaultDelay;
  }
  const int delay = face->frames[static_cast<size_t>(frame) % face->frames.size()].second;
  return delay == 0 ? kDefaultDelay : delay;
}

// A face with fewer than two frames gets no timer: stopped_ stays true and the cell keeps its
// resting picture.
void EmotionWindow::StartAnimation() {
  const Face* face = faces_.Get(hover_);
  if (face == nullptr || face->frames.size() < 2) {
    return;
  }
  frame_ = 0;
  ui::KillTimeCallback(this, kAnimationTimer);
  stopped_ = false;
  ui::SetTimeCallback(this, DelayOf(face->current_frame), [this] { AnimationTick(); },
                      kAnimationTimer);
}

void EmotionWindow::AnimationTick() {
  const Face* face = faces_.Get(hover_);
  if (stopped_ || face == nullptr) {
    return;
  }
  frame_ = (frame_ + 1) % static_cast<int>(face->frames.size());
  RefreshCell(hover_);
  // The timer is set anew at each step because frames may have different display times.
  ui::SetTimeCallback(this, DelayOf(frame_), [this] { AnimationTick(); }, kAnimationTimer);
}

void EmotionWindow::RefreshCell(int index) {
  update(CellRect(index).translated(contentsRect().topLeft()));
}

// With hover_ cleared, an OnClose that follows finds nothing to select.
void EmotionWindow::OnDismiss() {
  hover_ = -1;
  ui::KillTimeCallback(this, kAnimationTimer);
  stopped_ = true;
}

void EmotionWindow::OnClose() {
  ui::KillTimeCallback(this, kAnimationTimer);
  const Face* face = hover_ != -1 ? faces_.Get(hover_) : nullptr;
  if (face != nullptr && !face->code.empty() && WhenSelect) {
    WhenSelect(face->code);
  }
}

}  // namespace jwtalk
