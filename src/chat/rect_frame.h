#pragma once

#include "ctrls/ctrl_frame.h"

#include <QColor>

namespace jwtalk {

// A frame of four margins around a control, filled with a colour (an invalid colour fills
// nothing and the parent shows through). UI thread.
class RectFrame final : public ctrls::CtrlFrame {
 public:
  RectFrame(const QColor& color, int left, int top, int right, int bottom);

  void FrameLayout(QRect& r) override;
  void FrameAddSize(QSize& size) override;
  void FramePaint(QPainter& painter, const QRect& r) override;
  [[nodiscard]] QMargins Margins() const override;

 private:
  QColor color_;
  QMargins margins_;
};

}  // namespace jwtalk
