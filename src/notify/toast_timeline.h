#pragma once

#include "notify/fade_effect.h"

#include <QObject>

#include <cstdint>

namespace jwtalk {

// The window side of a toast's timeline: its pages and what the mouse and the focus do.
class ToastPages {
 public:
  virtual ~ToastPages() = default;
  [[nodiscard]] virtual int PageCount() const = 0;
  [[nodiscard]] virtual int CurrentPage() const = 0;
  // The record on view has a priority above 0: auto-slide rests on it.
  [[nodiscard]] virtual bool IsPriorityOnView() const = 0;
  // Checks the pointer again and answers whether it is over the window or a child.
  [[nodiscard]] virtual bool IsMouseInside() = 0;
  [[nodiscard]] virtual bool HasFocusInside() const = 0;
  // The control on view is busy: auto-slide and the fade-out wait.
  [[nodiscard]] virtual bool IsBusy() const = 0;
  // Shows the page at `index`; may drop records and close the toast (then Stop was called).
  virtual void ShowPage(int index) = 0;
  virtual void SetOpacity(int alpha) = 0;
  // The toast faded out: close it.
  virtual void CloseToast() = 0;
};

// When a toast fades, slides to its next page and closes, on the UI clock. The timing comes
// from the application settings ("notify.*"); a value below 1 means its default.
class ToastTimeline : public FadeEffect<ToastTimeline> {
 public:
  struct Timing {
    int fade_steps = 3;
    int fade_delay_ms = 100;
    int fade_out_wait_s = 5;
    int first_slide_after_add_ms = 5000;
    int first_slide_after_leave_ms = 2000;
    int slide_interval_ms = 2000;
    // The settings, or the defaults above where a key is absent or below 1.
    [[nodiscard]] static Timing FromSettings(int fade_out_wait_default_s = 5);
  };

  ToastTimeline(ToastPages& pages, Timing timing);
  ~ToastTimeline();
  ToastTimeline(const ToastTimeline&) = delete;
  ToastTimeline& operator=(const ToastTimeline&) = delete;

  // The toast opened and shows its first page.
  void Start();
  // The toast is about to show the page at `index` (by any path): the first slide counts from
  // here.
  void OnPageShown(int index);
  // A record was appended to the queue and placed; the pages already count it.
  void OnRecordAdded();
  // The user paged: auto-slide stops until the mouse leaves again.
  void OnUserPaged();
  void OnMouseEnter();
  void OnMouseLeave();
  // The toast closes: nothing runs any more.
  void Stop();

  [[nodiscard]] bool IsSlideArmed() const;
  [[nodiscard]] bool stopped() const { return stopped_; }
  [[nodiscard]] const Timing& timing() const { return timing_; }

  // FadeEffect's side.
  void SetFadeOpacity(int alpha) { pages_.SetOpacity(alpha); }
  [[nodiscard]] bool IsOnLastPage() const;
  void OnFadedIn() { OnMouseLeave(); }
  void OnFadedOut() { pages_.CloseToast(); }

 private:
  void ArmSlide(int delay_ms);
  void OnSlideTimer();
  void StartFadeOut();

  ToastPages& pages_;
  Timing timing_;
  uint32_t shown_at_ = 0;
  bool stopped_ = false;
  QObject timers_;  // the slide and the leave re-check
};

}  // namespace jwtalk
