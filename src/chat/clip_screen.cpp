/*
 * Start grabs the primary screen into screen_, and the mouse handlers then edit selection_ over
 * that frozen copy. A press records the drag zones, press_ and start_; moves and the release work
 * out the selection from these through Tracked. Finish crops screen_ into result_ and has to run
 * before RunClose, so that the crop is ready when WhenClose is called. Selections are in widget
 * coordinates but screen_ holds device pixels, so Finish and PixelAt scale by its device pixel
 * ratio.
 */
#include "chat/clip_screen.h"

#include "appdata/image_lists.h"
#include "net/logging.h"
#include "ui/time_callback.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace jwtalk {
namespace {

constexpr int kInfoMargin = 10;
constexpr int kInfoAvoid = 20;
constexpr int kDashTimer = 1;

// Puts crossed edges back in order: left 50 and right 30 become left 30 and right 50.
ClipScreen::Selection Normalized(ClipScreen::Selection s) {
  if (s.left > s.right) {
    std::swap(s.left, s.right);
  }
  if (s.top > s.bottom) {
    std::swap(s.top, s.bottom);
  }
  return s;
}

// The info box's text margins, in the box's pixels, and a light ink: the box's picture is a
// dark veil over the frozen screen.
void DressInfoText(QTextDocument& document) {
  QTextFrameFormat format = document.rootFrame()->frameFormat();
  format.setLeftMargin(10);
  format.setTopMargin(40);
  format.setRightMargin(10);
  format.setBottomMargin(10);
  document.rootFrame()->setFrameFormat(format);
  QTextCursor all(&document);
  all.select(QTextCursor::Document);
  QTextCharFormat ink;
  ink.setForeground(Qt::white);
  all.mergeCharFormat(ink);
}

}  // namespace

ClipScreen::ClipScreen() : info_(this) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // Closing only hides the window, so GetImage can still be read from it afterwards.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Without tracking, Qt reports moves only while a button is held, and the cursor and the
  // information box would not follow a free pointer.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  info_.hide();
  info_.setFocusPolicy(Qt::NoFocus);
  info_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  info_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The box only shows: the pointer's presses belong to the selection beneath.
  info_.setAttribute(Qt::WA_TransparentForMouseEvents);
  info_.viewport()->setAttribute(Qt::WA_TransparentForMouseEvents);
  WhenClose = [this] { close(); };
  const QImage cur = appdata::ClipSrceen().Get("cur");
  cursor_ = cur.isNull() ? QCursor(Qt::CrossCursor) : QCursor(QPixmap::fromImage(cur), 0, 0);
}

// The dash callback captures this, so it must not outlive the window.
ClipScreen::~ClipScreen() { ui::KillAllTimeCallbacks(this); }

bool ClipScreen::Start() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) {
    net::LogLine(net::LogSeverity::kWarning)
        << "Screen clipping is not available: the screen can only be read on an X11 display";
    return false;
  }
  const QRect area = screen->geometry();
  // The grab comes before the window is shown; afterwards the window would be in its own picture.
  screen_ = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
  if (screen_.isNull()) {
    net::LogLine(net::LogSeverity::kWarning) << "Screen clipping is not available: no picture";
    return false;
  }
  screen_ = screen_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  info_.setGeometry(kInfoMargin, kInfoMargin, kInfoWidth, kInfoHeight);
  info_.show();
  UpdateInfo(selection_, mapFromGlobal(QCursor::pos()));
  setGeometry(area);
  showFullScreen();
  raise();
  activateWindow();
  setFocus();
  return true;
}

void ClipScreen::Finish() {
  if (selection_.IsEmpty()) {
    return;
  }
  // The frozen picture has the screen's device pixels.
  const qreal ratio = screen_.devicePixelRatio();
  const QRect r = selection_.ToRect();
  // The casts cut off fractions: at a ratio of 1.5, a selection starting at 11 and 5 wide becomes
  // 16 and 7.
  const QRect device(static_cast<int>(r.x() * ratio), static_cast<int>(r.y() * ratio),
                     static_cast<int>(r.width() * ratio), static_cast<int>(r.height() * ratio));
  result_ = screen_.copy(device);
  // With a ratio of 1 the crop's logical size equals its pixel count for whoever uses it next.
  result_.setDevicePixelRatio(1.0);
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    clipboard->clear();
    clipboard->setImage(result_);
  }
}

// Classifies each axis on its own, so tx can name an edge while ty is outside; a point is on the
// selection only if neither is kOutside. With left 100 and right 200, x from 98 to 101 is the near
// edge, 102 to 198 inside and 199 to 202 the far edge. On a very narrow selection the edge bands
// overlap, and the far edge wins because it is tested later: with 100 and 102, x = 101 is far.
void ClipScreen::HitTest(const Selection& s, QPoint p, int& tx, int& ty) {
  tx = kOutside;
  ty = kOutside;
  if (s.left - 3 < p.x() && p.x() < s.left + 2) {
    tx = kNearEdge;
  }
  if (s.top - 3 < p.y() && p.y() < s.top + 2) {
    ty = kNearEdge;
  }
  if (s.right - 2 < p.x() && p.x() < s.right + 3) {
    tx = kFarEdge;
  }
  if (s.bottom - 2 < p.y() && p.y() < s.bottom + 3) {
    ty = kFarEdge;
  }
  if (s.left + 2 <= p.x() && p.x() <= s.right - 2) {
    tx = kInside;
  }
  if (s.top + 2 <= p.y() && p.y() <= s.bottom - 2) {
    ty = kInside;
  }
}

Qt::CursorShape ClipScreen::CursorShapeFor(int tx, int ty) {
  if ((tx == kNearEdge && ty == kNearEdge) || (tx == kFarEdge && ty == kFarEdge)) {
    return Qt::SizeFDiagCursor;
  }
  if ((tx == kFarEdge && ty == kNearEdge) || (tx == kNearEdge && ty == kFarEdge)) {
    return Qt::SizeBDiagCursor;
  }
  if ((tx == kNearEdge || tx == kFarEdge) && ty == kInside) {
    return Qt::SizeHorCursor;
  }
  if (tx == kInside && (ty == kNearEdge || ty == kFarEdge)) {
    return Qt::SizeVerCursor;
  }
  if (tx == kInside && ty == kInside) {
    return Qt::SizeAllCursor;
  }
  return Qt::BitmapCursor;  // the picture "cur"
}

QRgb ClipScreen::PixelAt(QPoint p) const {
  if (screen_.isNull()) {
    return qRgb(0, 0, 0);
  }
  // A pointer beyond the frozen picture (another monitor) reads its nearest edge pixel.
  const qreal ratio = screen_.devicePixelRatio();
  const int x = std::clamp(static_cast<int>(p.x() * ratio), 0, screen_.width() - 1);
  const int y = std::clamp(static_cast<int>(p.y() * ratio), 0, screen_.height() - 1);
  return screen_.pixel(x, y);
}

std::string ClipScreen::InfoText(const Selection& s, QPoint p) const {
  // Both numbers are 0 for an empty selection, even if only one of its sides has collapsed.
  const int w = s.IsEmpty() ? 0 : s.right - s.left;
  const int h = s.IsEmpty() ? 0 : s.bottom - s.top;
  const QRgb pixel = PixelAt(p);
  char color[64];
  std::snprintf(color, sizeof color, "[b40 当前颜色(%d, %d, %d)&]", qRed(pixel), qGreen(pixel),
                qBlue(pixel));
  // Each line its own [b40 ...&]: a b40 around all three would space only the last one.
  return "\n\n\n\n[b40 光标位置(" + std::to_string(p.x()) + "," + std::to_string(p.y()) +
         ")&][b40 区域大小(" + std::to_string(w) + "," + std::to_string(h) + ")&]" + color;
}

void ClipScreen::UpdateInfo(const Selection& s, QPoint p) {
  info_text_ = InfoText(s, p);
  (void)info_.SetQtf("[G [+75 " + info_text_ + "]]");
  // Has to follow SetQtf, since the ink is merged into the text the document holds at this moment.
  DressInfoText(*info_.document());
  // The box moves to the other side once the pointer comes within 20 pixels of it. On the left it
  // covers x 10 to 183, so a pointer at x = 200 near the top sends it, in a window 1920 wide, to x
  // = 1736.
  const QRect around = info_.geometry().adjusted(-kInfoAvoid, -kInfoAvoid, kInfoAvoid, kInfoAvoid);
  if (around.contains(p)) {
    const bool in_right_half = info_.geometry().center().x() > width() / 2;
    const int x = in_right_half ? kInfoMargin : width() - kInfoMargin - kInfoWidth;
    info_.setGeometry(x, kInfoMargin, kInfoWidth, kInfoHeight);
  }
}

void ClipScreen::UpdateCursor(QPoint p) {
  int tx = 0;
  int ty = 0;
  HitTest(selection_, p, tx, ty);
  const Qt::CursorShape shape = CursorShapeFor(tx, ty);
  // Qt::BitmapCursor is only a marker from CursorShapeFor; a cursor with a picture cannot be made
  // from the shape alone.
  setCursor(shape == Qt::BitmapCursor ? cursor_ : QCursor(shape));
}

// Applies the whole distance from press_ to start_, not the last step to the current selection. An
// edge dragged across the opposite one can therefore come back: 100 to 200 with the right edge
// moved by -150 gives 50 to 100, and moving back to 0 restores 100 to 200.
ClipScreen::Selection ClipScreen::Tracked(QPoint p) const {
  const int dx = p.x() - press_.x();
  const int dy = p.y() - press_.y();
  Selection s = start_;
  if (drag_tx_ == kInside && drag_ty_ == kInside) {
    s.left += dx;
    s.right += dx;
    s.top += dy;
    s.bottom += dy;
    return s;
  }
  // An axis whose zone is kInside stays as it was here, so dragging the middle of a side changes
  // only that side.
  if (drag_tx_ == kNearEdge) {
    s.left += dx;
  } else if (drag_tx_ == kFarEdge) {
    s.right += dx;
  }
  if (drag_ty_ == kNearEdge) {
    s.top += dy;
  } else if (drag_ty_ == kFarEdge) {
    s.bottom += dy;
  }
  return Normalized(s);
}

void ClipScreen::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    return;
  }
  const QPoint p = event->position().toPoint();
  // Writes straight into the drag zones, which Tracked reads until the next press.
  HitTest(selection_, p, drag_tx_, drag_ty_);
  if (selection_.IsEmpty() || drag_tx_ == kOutside || drag_ty_ == kOutside) {
    // A press off the selection starts a new one, 2 by 2 pixels, with its lower right corner under
    // the drag. It is never empty at the start, and a click without movement leaves it at that
    // size.
    selection_ = {p.x(), p.y(), p.x() + 2, p.y() + 2};
    drag_tx_ = kFarEdge;
    drag_ty_ = kFarEdge;
  }
  // press_ and start_ are taken after a possible new selection, so that Tracked measures from the
  // one really being dragged.
  press_ = p;
  start_ = selection_;
  dragging_ = true;
  // The kDashTimer id is what lets the release and RunClose stop this callback.
  ui::SetTimeCallback(
      this, -kDashStepMs,
      [this] {
        ++dash_offset_;
        update();
      },
      kDashTimer);
  update();
}

void ClipScreen::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (dragging_) {
    selection_ = Tracked(p);
    update();
  } else {
    UpdateCursor(p);
  }
  UpdateInfo(selection_, p);
}

void ClipScreen::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (event->button() == Qt::LeftButton && dragging_) {
    dragging_ = false;
    ui::KillTimeCallback(this, kDashTimer);
    // The release point is applied before UpdateCursor, so the cursor is chosen from the final
    // edges.
    selection_ = Tracked(p);
    UpdateCursor(p);
    update();
    return;
  }
  // This also cancels in the middle of a left-button drag, since RunClose ends the drag itself.
  if (event->button() == Qt::RightButton) {
    RunClose();
  }
}

// Qt delivers the second press of a double click here and not to mousePressEvent, so no new drag
// begins and the release that follows finds dragging_ false.
void ClipScreen::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    return;
  }
  int tx = 0;
  int ty = 0;
  HitTest(selection_, event->position().toPoint(), tx, ty);
  if (!selection_.IsEmpty() && tx != kOutside && ty != kOutside) {
    Finish();
    RunClose();
  }
}

void ClipScreen::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      RunClose();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Without a selection Finish does nothing, and Enter then just closes, leaving the clipboard
      // as it was.
      Finish();
      RunClose();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

// Ends the drag and its callback first, so no dash step runs on after the window has closed.
void ClipScreen::RunClose() {
  dragging_ = false;
  ui::KillTimeCallback(this, kDashTimer);
  if (WhenClose) {
    WhenClose();
  }
}

void ClipScreen::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  if (!screen_.isNull()) {
    painter.drawImage(0, 0, screen_);
  }
  if (selection_.IsEmpty()) {
    return;
  }
  // A one-pixel pen draws a rectangle one pixel wider and higher than its size. With the cut, a
  // selection from 100 to 200 is outlined on pixels 100 to 199, the outermost ones of the crop.
  const QRect r = selection_.ToRect().adjusted(0, 0, -1, -1);
  painter.setBrush(Qt::NoBrush);
  if (dragging_) {
    // The tracker's marching dashes.
    QPen pen(Qt::black, 1, Qt::CustomDashLine);
    pen.setDashPattern({4, 4});
    // The pattern is 8 units long (4 drawn, 4 left out), so the offset repeats after 8 steps.
    pen.setDashOffset(dash_offset_ % 8);
    // The solid white outline goes down first and shows through the gaps of the black dashes,
    // which keeps the frame visible on dark and light pictures.
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(r);
    painter.setPen(pen);
  } else {
    painter.setPen(QPen(Qt::black, 1));
  }
  painter.drawRect(r);
}

}  // namespace jwtalk
