#pragma once

#include "ctrls/nc_window.h"
#include "ctrls/option.h"
#include "ctrls/pic_buttons.h"
#include "ctrls/static_text.h"

#include <QLineEdit>

#include <optional>

namespace jwtalk {

// The small top-most window in which the user sets an application to start by itself: the
// timed option, hours and minutes, and whether to repeat. OK runs WhenOk; Cancel closes it.
// Hours go from 0 to 596 and minutes from 0 to 59, an empty field counting as 0, so that the
// delay fits in 32 bits of milliseconds. UI thread.
class SetTimeWindow : public ctrls::AnimateNcWindow {
 public:
  static constexpr int kWidth = 250;
  static constexpr int kHeight = 120;
  static constexpr int kMaxHours = 596;

  explicit SetTimeWindow(QWidget* parent = nullptr);

  std::function<void()> WhenOk;

  // Ticks or unticks the timed option; the repeat option and the fields follow it.
  void SetTimedOption(bool on);
  void SetValues(int hours, int minutes, bool repeat);
  [[nodiscard]] bool timed() const;
  [[nodiscard]] bool repeat() const;
  // The numbers typed, or nothing while one is out of range (then OK is disabled).
  [[nodiscard]] std::optional<int> hours() const;
  [[nodiscard]] std::optional<int> minutes() const;

  [[nodiscard]] QLineEdit& hours_edit() { return hours_; }
  [[nodiscard]] QLineEdit& minutes_edit() { return minutes_; }
  [[nodiscard]] ctrls::Option& timed_option() { return timed_; }
  [[nodiscard]] ctrls::Option& repeat_option() { return repeat_; }
  [[nodiscard]] ctrls::AnimatePicButton& ok() { return ok_; }
  [[nodiscard]] ctrls::AnimatePicButton& cancel() { return cancel_; }

 private:
  void OnTimedOption();
  void UpdateOk();

  ctrls::StaticText caption_;
  QLineEdit hours_;
  ctrls::StaticText hours_label_;
  QLineEdit minutes_;
  ctrls::StaticText minutes_label_;
  ctrls::Option timed_;
  ctrls::Option repeat_;
  ctrls::AnimatePicButton ok_;
  ctrls::AnimatePicButton cancel_;
};

}  // namespace jwtalk
