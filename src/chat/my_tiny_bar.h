#pragma once

#include "ctrls/button.h"
#include "ctrls/ctrl_frame.h"

#include <QWidget>

#include <array>

namespace jwtalk {

// The history tool bar: a frame that takes a 30-pixel band across the top of the control it
// frames, paints the skin picture "chat_toorbar_bg" stretched over the band and places its
// three transparent buttons there; only the third, "Message record" at the right end, has a
// place. Its buttons live as children of the framed control while the frame is attached, so
// the bar must go before that control does. UI thread.
class MyTinyBar final : public ctrls::CtrlFrame {
 public:
  static constexpr int kHeight = 30;

  MyTinyBar();

  void FrameLayout(QRect& r) override;
  void FramePaint(QPainter& painter, const QRect& r) override;
  void FrameAdd(QWidget& control) override;
  void FrameRemove() override;
  [[nodiscard]] QMargins Margins() const override { return {0, kHeight, 0, 0}; }

  [[nodiscard]] ctrls::Button& history_button() { return buttons_[2]; }
  [[nodiscard]] QWidget& panel() { return panel_; }

 private:
  QWidget panel_;  // the buttons' parent, over the band
  std::array<ctrls::Button, 3> buttons_;
};

}  // namespace jwtalk
