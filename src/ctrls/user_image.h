#pragma once

#include "ctrls/button.h"
#include "ctrls/mixins.h"

#include <QImage>
#include <QWidget>

#include <string_view>

namespace jwtalk {

// A user's head picture, centred; a new picture can fade in over the old one. UI thread.
class UserImageCtrl : public ctrls::ClickTrackingCtrl<QWidget> {
 public:
  explicit UserImageCtrl(QWidget* parent = nullptr);
  ~UserImageCtrl() override;

  // With 0 steps the picture is shown at once (an empty one empties the control). Otherwise
  // the picture fades in over `steps` time-callback periods (a negative period repeats, as
  // the callers use it: -100).
  void StartFade(const QImage& picture, int steps, int period_ms);
  void StopFade();
  void SetImage(const QImage& image);
  [[nodiscard]] const QImage& image() const { return shown_; }
  [[nodiscard]] bool IsFading() const { return !pending_.isNull(); }
  // The strength of the last fade step, 0 .. 255.
  [[nodiscard]] int last_opacity() const { return last_opacity_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void FadeStep();

  QImage shown_;
  QImage pending_;
  QImage offscreen_;
  int remaining_ = 0;
  int total_ = 0;
  int last_opacity_ = 0;
};

// The size of a VIP badge.
[[nodiscard]] QSize VipMarkSize();

// The small VIP badge beside a user name: grey or lit.
class SmallVipMark : public ctrls::Button {
 public:
  explicit SmallVipMark(QWidget* parent = nullptr);
  void SetGray(bool gray);
  // The badge's name in the VIP image list.
  [[nodiscard]] std::string_view badge() const { return badge_; }

 private:
  std::string_view badge_;
};

// The large VIP badge with the member's level; a negative level is a lapsed membership and
// shows the grey badge with the level's absolute value.
class BigVipMark : public ctrls::Button {
 public:
  explicit BigVipMark(int level, QWidget* parent = nullptr);
  void SetLevel(int level);
  [[nodiscard]] int level() const { return level_; }
  [[nodiscard]] QString LevelText() const;
  [[nodiscard]] std::string_view badge() const { return badge_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int level_ = 0;
  std::string_view badge_;
};

}  // namespace jwtalk
