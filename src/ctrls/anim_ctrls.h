#pragma once

#include "base/gif_decoder.h"
#include "skin/ctrl_styles.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace ctrls {

// Composes the frames of a GIF as a viewer shows them: interlaced rows in place, each frame's
// own colour table, the previous frame disposed of by its method (left, cleared, restored).
// Indices beyond the table and the transparent index leave the picture below. UI thread.
class GifCanvas {
 public:
  // Starts over with a transparent picture of the logical screen.
  void Reset(int width, int height);
  // Draws the next frame; the global table may be null.
  void Draw(const jwbase::GifFrame& frame, const uint8_t* global_table, int global_size);
  [[nodiscard]] const QImage& image() const { return image_; }

 private:
  QImage image_;
  QImage restore_;  // the picture before the last frame, for disposal 3
  QRect last_rect_;
  int last_disposal_ = 0;
};

// Plays an animated GIF file; transparent over its parent. The animation steps only while the
// control is visible: a hidden one costs no timer.
class GifCtrl : public QWidget {
 public:
  explicit GifCtrl(QWidget* parent = nullptr);
  ~GifCtrl() override;
  // Nothing changes when the file cannot be opened (or a file is already loaded).
  bool Load(const std::string& path);
  [[nodiscard]] const QImage& picture() const { return canvas_.image(); }
  [[nodiscard]] int frame_index() const { return index_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Step();

  jwbase::GifDecoder decoder_;
  GifCanvas canvas_;
  int index_ = 0;
  int count_ = 0;
  bool shown_ = false;
};

// Plays a list of images, each for its own delay (busy and loading animations).
class AnimationCtrl : public QWidget {
 public:
  explicit AnimationCtrl(QWidget* parent = nullptr);
  void AddFrame(const QImage& image, int delay_ms);
  void Start();
  void Stop();
  [[nodiscard]] int frame_index() const { return index_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Step();
  struct Frame {
    QImage image;
    int delay_ms;
  };
  std::vector<Frame> frames_;
  int index_ = 0;
};

// A top-level toast that fades in to `max_alpha`, holds, fades out and then deletes itself.
// Create with new; keep no pointer after Start.
class FadeCtrl : public QWidget {
 public:
  FadeCtrl(int hold_ms, int tick_ms, int steps, int max_alpha, QWidget* parent = nullptr);
  void SetImage(const QImage& image) { image_ = image; update(); }
  void Start();
  void Close();
  [[nodiscard]] int alpha() const { return alpha_; }

  std::function<void()> WhenClose;
  // Each alpha set, for those who watch the fade (and the tests).
  std::function<void(int alpha)> WhenAlpha;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Tick();
  void SetAlpha(int alpha);

  int hold_ms_;
  int tick_ms_;
  int steps_;
  int max_alpha_;
  int step_ = 0;
  int phase_ = 0;  // 0 fading in, 1 holding, 2 fading out
  int alpha_ = 255;
  QImage image_;
};

// The skinned progress bar: the background look, then the bar look over position / total.
class ProgressCtrl : public QWidget {
 public:
  using Style = skin::ProgressCtrlStyle;
  explicit ProgressCtrl(QWidget* parent = nullptr);
  void SetStyle(const Style* style);
  void Set(int position, int total);
  [[nodiscard]] int BarWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const Style* style_;
  int position_ = 0;
  int total_ = 1;
};

// Runs a callback `steps` times `interval` apart, skipping ticks the UI thread missed: it sees
// 0 first and `steps` last. Idle until Start; a new Start replaces the running one.
class StepTimer {
 public:
  StepTimer();
  ~StepTimer();
  StepTimer(const StepTimer&) = delete;
  StepTimer& operator=(const StepTimer&) = delete;

  // steps <= 0 becomes 2; the interval repeats every |interval| ms (a non-negative one: 100).
  void Start(std::function<void(int step, int steps)> callback, int steps, int interval);
  void Stop(bool finish);
  [[nodiscard]] bool IsRunning() const { return running_ != nullptr; }

 private:
  struct Running;
  void Tick();
  std::unique_ptr<Running> running_;
};

}  // namespace ctrls
