#pragma once

#include <QApplication>

namespace jwtalk {

// The frame window whose caption a chat can flash: each inversion swaps the caption's active
// and inactive looks, and the first one also asks the desktop for attention (the task bar's
// own flashing). W is a framed window with an NcFrame. UI thread.
template <class W>
class FlashingWindow : public W {
 public:
  using W::W;

  void InvertCaption(bool first) {
    this->frame().SetCaptionInverted(!this->frame().caption_inverted());
    ++inversions_;
    if (first) QApplication::alert(this);
  }
  // Back to the caption of the window's own activation.
  void ResetCaptionFlash() { this->frame().SetCaptionInverted(false); }
  [[nodiscard]] bool caption_inverted() { return this->frame().caption_inverted(); }
  [[nodiscard]] int inversions() const { return inversions_; }

 private:
  int inversions_ = 0;
};

}  // namespace jwtalk
