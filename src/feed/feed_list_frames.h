#pragma once

#include "ctrls/anim_ctrls.h"
#include "ctrls/ctrl_frame.h"
#include "ctrls/static_rect.h"

#include <QPointer>
#include <QWidget>

namespace jwtalk {

// A frame that gives a strip across the top of the control it frames to one control of its
// own, which becomes the framed control's child while the frame is attached. The control is
// not owned. UI thread.
class TopCtrlFrame : public ctrls::CtrlFrame {
 public:
  explicit TopCtrlFrame(int height) : height_(height) {}
  TopCtrlFrame(QWidget& ctrl, int height) : ctrl_(&ctrl), height_(height) {}

  void SetCtrl(QWidget& ctrl) { ctrl_ = &ctrl; }

  void FrameLayout(QRect& r) override;
  void FramePaint(QPainter& /*painter*/, const QRect& /*r*/) override {}
  void FrameAdd(QWidget& control) override;
  void FrameRemove() override;
  [[nodiscard]] QMargins Margins() const override { return {0, height_, 0, 0}; }
  [[nodiscard]] int height() const { return height_; }

 private:
  QPointer<QWidget> ctrl_;
  int height_;
};

// The loading row of the feed list: a 30-pixel strip with the loading animation centred,
// 27 x 19, played from "loading.gif" in the user's "Zarn" data folder (no picture when that
// folder is unknown). Its look is the skin's "loading_frame". UI thread.
class FeedLoadingCtrl final : public TopCtrlFrame {
 public:
  static constexpr int kHeight = 30;
  static constexpr int kGifWidth = 27;
  static constexpr int kGifHeight = 19;

  FeedLoadingCtrl();
  ~FeedLoadingCtrl() override;

  void FrameLayout(QRect& r) override;
  [[nodiscard]] ctrls::StaticRect& strip() { return strip_; }
  [[nodiscard]] ctrls::GifCtrl& gif() { return gif_; }

 private:
  ctrls::StaticRect strip_;
  ctrls::GifCtrl gif_{&strip_};
};

}  // namespace jwtalk
