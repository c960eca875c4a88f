#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

#include <cstdint>
#include <functional>

class QScrollBar;
class QWidget;

namespace ctrls {

// Easing of one value from `from` to `to` at `step` of `steps`.
using Easing = std::function<int(int from, int to, int step, int steps)>;
[[nodiscard]] int EaseInOut(int from, int to, int step, int steps);
[[nodiscard]] int EaseMotion(int from, int to, int step, int steps);  // overshoots a little

// A time-driven step counter bound to one control: runs `Step` and `WhenStep` for the steps
// 0 .. steps - 1 every period, skipping steps when the UI thread was late, then `WhenFinish`.
// Always created with new: it deletes itself when it has finished (auto-delete), when its
// control is gone or has nothing to animate, and when its control is destroyed. Owners keep a
// QPointer to it. UI thread.
class Animator : public QObject {
 public:
  explicit Animator(QWidget* control);
  ~Animator() override;

  [[nodiscard]] virtual QWidget* GetCtrl() const { return control_; }
  [[nodiscard]] virtual bool NeedsStep() const { return true; }
  virtual void Step() {}

  // A non-positive period becomes 100 ms, a non-positive step count 1.
  void SetParams(int period_ms, int steps);
  void Start();
  // Ends the run at step = steps without deleting; runs WhenFinish when `finish`.
  void Stop(bool finish);
  void SetAutoDelete(bool auto_delete) { auto_delete_ = auto_delete; }

  [[nodiscard]] int step() const { return step_; }
  [[nodiscard]] int steps() const { return steps_; }
  [[nodiscard]] int period() const { return period_; }
  [[nodiscard]] bool IsRunning() const;

  std::function<void()> WhenStart;
  std::function<void()> WhenFinish;
  std::function<void(QWidget* control, int step, int steps)> WhenStep;

 private:
  void Tick();

  int steps_ = 1;
  int step_ = -1;
  uint32_t start_ = 0;
  int period_ = 100;
  QPointer<QWidget> control_;
  bool auto_delete_ = true;
};

// Deletes every animator bound to `control` but `spare` (the control's destruction deletes
// them all by itself).
void DeleteAnimatorsOf(const QWidget* control, const Animator* spare = nullptr);
// The animators bound to `control`, oldest first.
[[nodiscard]] std::vector<Animator*> AnimatorsOf(const QWidget* control);

// Moves a control's rectangle from where it is to `target`, each edge eased.
class MotionAnimator : public Animator {
 public:
  MotionAnimator(QWidget* control, Easing easing);
  [[nodiscard]] bool NeedsStep() const override;
  void Step() override;

  QRect from;
  QRect target;

 private:
  Easing easing_;
};

// Glides a scroll bar's position to `target`. Bound (Bind), it turns every single scroll by
// the user into a glide; a second scroll within 200 ms ends the glide where the user put the
// bar. At most one per scroll bar: a new one deletes the one before.
class ScrollBarPosAnimator : public Animator {
 public:
  ScrollBarPosAnimator(QScrollBar* bar, Easing easing);
  [[nodiscard]] QWidget* GetCtrl() const override;
  [[nodiscard]] bool NeedsStep() const override;
  void Step() override;
  void Bind();
  void SetHold(bool hold) { hold_ = hold; }

  int from = 0;
  int target = 0;

 private:
  void OnScroll();
  [[nodiscard]] QScrollBar* Bar() const;

  int total_ = 0;
  int page_ = 0;  // also the re-entry guard while bound (-1 bound, -2 own step running)
  int position_ = 0;
  bool hold_ = false;
  Easing easing_;
};

}  // namespace ctrls
