/*
 * Draws and times small moving controls: GIF pictures, frame lists, a fading popup, a progress bar
 * and a step counter. GifCtrl, AnimationCtrl and FadeCtrl show a state, then set a time callback
 * on themselves that moves to the next, so killing that callback halts them. StepTimer instead
 * sets its callback once, with a negative interval, and counts on it repeating. GifCanvas holds
 * the composed picture between frames, because a GIF frame may cover just a part of it.
 */
#include "ctrls/anim_ctrls.h"

#include "ctrls/look_painter.h"
#include "ui/time_callback.h"
#include "ui/ui_clock.h"

#include <QPainter>

#include <cstdlib>

namespace ctrls {

void GifCanvas::Reset(int width, int height) {
  image_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
  image_.fill(Qt::transparent);
  restore_ = QImage();
  // The disposal state goes too, or the last frame of one round would be disposed of on the fresh
  // picture of the next.
  last_rect_ = QRect();
  last_disposal_ = 0;
}

void GifCanvas::Draw(const jwbase::GifFrame& frame, const uint8_t* global_table,
                     int global_size) {
  // First the previous frame goes as it asked to.
  if (last_disposal_ == 2) {
    QPainter clear(&image_);
    clear.setCompositionMode(QPainter::CompositionMode_Clear);
    clear.fillRect(last_rect_, Qt::transparent);
  } else if (last_disposal_ == 3 && !restore_.isNull()) {
    image_ = restore_;
  }
  const QRect rect(frame.left, frame.top, frame.width, frame.height);
  // The copy is taken before this frame is drawn and just for method 3, which asks for the earlier
  // picture back when the next frame comes.
  restore_ = frame.disposal_method == 3 ? image_.copy() : QImage();
  last_rect_ = rect;
  last_disposal_ = frame.disposal_method;

  const uint8_t* table = frame.local_color_table_flag && frame.local_color_table
                             ? frame.local_color_table.get()
                             : global_table;
  const int table_size = table == global_table ? global_size : frame.local_color_table_size;
  // The frame's disposal is already recorded here, so the next Draw still handles it although
  // nothing was drawn.
  if (table == nullptr || !frame.pixels) {
    return;
  }
  // Stream row r holds picture row RowOf(r): interlaced files send every 8th row from 0, every
  // 8th from 4, every 4th from 2, then every 2nd from 1.
  std::vector<int> rows;
  // For an interlaced frame of height 10 the order becomes 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
  rows.reserve(frame.height);
  if (frame.interlace_flag) {
    for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
      for (int y = start; y < frame.height; y += step) rows.push_back(y);
    }
  } else {
    for (int y = 0; y < frame.height; ++y) rows.push_back(y);
  }
  for (int r = 0; r < frame.height; ++r) {
    const int y = frame.top + rows[r];
    if (y < 0 || y >= image_.height()) continue;
    auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
    const uint8_t* src = frame.pixels.get() + static_cast<size_t>(r) * frame.width;
    for (int c = 0; c < frame.width; ++c) {
      const int x = frame.left + c;
      const int index = src[c];
      // Skipped pixels keep what earlier frames drew: those right of the picture, transparent
      // ones, and indexes beyond the colour table, which would read past its end.
      if (x >= image_.width() || (frame.transparency_flag && index == frame.transparent_index) ||
          index >= table_size) {
        continue;
      }
      line[x] = qRgb(table[3 * index], table[3 * index + 1], table[3 * index + 2]);
    }
  }
}

GifCtrl::GifCtrl(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
}

GifCtrl::~GifCtrl() { ui::KillTimeCallback(this); }

bool GifCtrl::Load(const std::string& path) {
  if (!decoder_.Open(path)) {
    return false;
  }
  index_ = 0;
  count_ = decoder_.GetFrameCount();
  Step();
  return true;
}

void GifCtrl::Step() {
  const jwbase::GifFrame* frame = decoder_.GetFrame(index_);
  if (frame == nullptr) {
    return;  // a broken image: the animation stops at the last good picture
  }
  // Each round starts from an empty picture, since the frames build on one another.
  if (index_ == 0) {
    canvas_.Reset(decoder_.screen_width(), decoder_.screen_height());
  }
  canvas_.Draw(*frame, decoder_.global_color_table(), decoder_.global_color_table_size());
  shown_ = true;
  update();
  index_ = count_ > 0 ? (index_ + 1) % count_ : 0;
  if (count_ > 1 && isVisible()) {
    // GIF delays are in hundredths of a second: a delay of 7 gives 70 ms. A hidden control sets no
    // callback; showEvent takes the animation up again.
    ui::SetTimeCallback(this, frame->delay * 10, [this] { Step(); });
  }
}

void GifCtrl::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (count_ > 1) {
    // A callback still pending would start a second chain of steps beside this one.
    ui::KillTimeCallback(this);
    Step();  // goes on with the next frame
  }
}

void GifCtrl::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  ui::KillTimeCallback(this);
}

void GifCtrl::paintEvent(QPaintEvent*) {
  if (!shown_) return;
  QPainter painter(this);
  painter.drawImage(0, 0, canvas_.image());
}

AnimationCtrl::AnimationCtrl(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
}

void AnimationCtrl::AddFrame(const QImage& image, int delay_ms) {
  frames_.push_back({image, delay_ms});
}

void AnimationCtrl::Start() {
  ui::KillTimeCallback(this);
  index_ = 0;
  Step();
  show();
}

void AnimationCtrl::Stop() {
  ui::KillTimeCallback(this);
  hide();
}

void AnimationCtrl::Step() {
  update();
  if (frames_.empty()) return;
  // The delay belongs to the frame now shown, so the index moves on when that time is over.
  ui::SetTimeCallback(this, frames_[index_].delay_ms, [this] {
    index_ = (index_ + 1) % static_cast<int>(frames_.size());
    Step();
  });
}

void AnimationCtrl::paintEvent(QPaintEvent*) {
  if (frames_.empty()) return;
  QPainter painter(this);
  const QImage& image = frames_[index_].image;
  PaintLook(painter, QRect(QPoint(0, 0), image.size()), ui::Look(ui::SpotImage{image, {}, {}}));
}

FadeCtrl::FadeCtrl(int hold_ms, int tick_ms, int steps, int max_alpha, QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint),
      hold_ms_(hold_ms),
      tick_ms_(tick_ms),
      steps_(std::max(steps, 1)),
      max_alpha_(max_alpha) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
}

void FadeCtrl::SetAlpha(int alpha) {
  alpha_ = alpha;
  setWindowOpacity(alpha / 255.0);
  if (WhenAlpha) WhenAlpha(alpha);
  update();
}

void FadeCtrl::Start() {
  SetAlpha(0);
  show();
  Tick();
}

// Phase 0 fades in, 1 starts the hold and 2 fades out. With 4 steps and a maximum of 200 the alpha
// goes 50, 100, 150, 200, stays for one tick plus the hold time, then goes 150, 100, 50 before
// Close. The constructor keeps steps_ at 1 or more, as it is the divisor.
void FadeCtrl::Tick() {
  switch (phase_) {
    case 0:
      if (step_ < steps_) {
        ++step_;
        SetAlpha(step_ * max_alpha_ / steps_);
      }
      if (step_ == steps_) phase_ = 1;
      ui::SetTimeCallback(this, tick_ms_, [this] { Tick(); });
      return;
    case 1:
      phase_ = 2;
      ui::SetTimeCallback(this, hold_ms_, [this] { Tick(); });
      return;
    default:
      if (--step_ < 1) {
        Close();
        return;
      }
      SetAlpha(step_ * max_alpha_ / steps_);
      ui::SetTimeCallback(this, tick_ms_, [this] { Tick(); });
  }
}

void FadeCtrl::Close() {
  // Killed first, so no further Tick comes between here and the deferred deletion.
  ui::KillTimeCallback(this);
  if (WhenClose) WhenClose();
  deleteLater();  // not delete: Close may run inside one of this widget's own callbacks
  hide();
}

void FadeCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(rect(), image_);
}

ProgressCtrl::ProgressCtrl(QWidget* parent) : QWidget(parent), style_(&Style::StyleDefault()) {}

void ProgressCtrl::SetStyle(const Style* style) {
  style_ = style != nullptr ? style : &Style::StyleDefault();
  update();
}

void ProgressCtrl::Set(int position, int total) {
  position_ = position;
  total_ = total;
  update();
}

int ProgressCtrl::BarWidth() const {
  const int total = total_ == 0 ? 1 : total_;
  // The product is formed in double, so large positions do not overflow an int. Position 25 of 200
  // in a width of 400 gives 50; a total of 0 counts as 1 to avoid dividing by zero.
  return static_cast<int>(static_cast<double>(position_) * width() / total);
}

void ProgressCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintLook(painter, rect(), style_->bg);
  PaintLook(painter, QRect(0, 0, BarWidth(), height()), style_->block);
}

// The state of one run. A null running_ means that no run is active.
struct StepTimer::Running {
  QObject timer;  // owns the time callback
  std::function<void(int, int)> callback;
  int step = -1;
  int steps = 2;
  int interval = -100;
  uint32_t start = 0;
};

StepTimer::StepTimer() = default;
StepTimer::~StepTimer() = default;

void StepTimer::Start(std::function<void(int, int)> callback, int steps, int interval) {
  running_.reset();
  auto running = std::make_unique<Running>();
  running->callback = std::move(callback);
  running->steps = steps <= 0 ? 2 : steps;
  running->interval = interval < 0 ? interval : -100;
  running->start = ui::TickCount();
  ui::SetTimeCallback(&running->timer, running->interval, [this] { Tick(); });
  // Must be in place before Tick, which uses it unchecked. That first Tick reports step 0 at once,
  // without waiting an interval.
  running_ = std::move(running);
  Tick();
}

void StepTimer::Tick() {
  Running& r = *running_;
  ++r.step;
  const uint32_t period = static_cast<uint32_t>(std::abs(r.interval));
  // Skips steps that a late callback missed. With a period of 100 and 10 steps, a tick at 350 ms
  // that raises the step to 1 moves on to 3, as 350 exceeds 200 and 300 but not 400. The unsigned
  // difference stays right when the tick count wraps.
  while (r.step < r.steps && ui::TickCount() - r.start > period * (r.step + 1)) {
    ++r.step;
  }
  // Copied out, because the reset below destroys r, and the callback itself may stop or restart
  // the timer.
  const std::function<void(int, int)> callback = r.callback;
  const int step = r.step;
  const int steps = r.steps;
  if (step >= steps) {
    running_.reset();  // done before the last call, which may start the timer again
  }
  if (callback) callback(step, steps);
}

void StepTimer::Stop(bool finish) {
  if (!running_) return;
  // Moved out before the callback, which may therefore call Start. With finish set, the callback
  // gets the same closing call, step equal to steps, as at a natural end.
  std::unique_ptr<Running> running = std::move(running_);
  if (finish && running->callback) running->callback(running->steps, running->steps);
}

}  // namespace ctrls
