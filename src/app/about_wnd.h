#pragma once

#include "ctrls/nc_window.h"
#include "ctrls/pic_buttons.h"
#include "ctrls/text_labels.h"

#include <QLabel>

namespace jwtalk {

// The about window: the product logo, the program version and the product notice in a small
// skinned frame ("about_window"). It deletes itself when closed; OK closes it.
class AboutWnd : public ctrls::AnimateNcWindow {
 public:
  explicit AboutWnd(QWidget* owner = nullptr);

  [[nodiscard]] const QLabel& picture() const { return picture_; }
  [[nodiscard]] const QLabel& version() const { return version_; }
  [[nodiscard]] const QLabel& title_text() const { return title_text_; }
  [[nodiscard]] ctrls::AnimatePicButton& ok() { return ok_; }

 private:
  ctrls::AnimatePicButton ok_;
  QLabel picture_;
  QLabel version_;
  QLabel version_label_;
  QLabel notice_first_;
  QLabel notice_second_;
  ctrls::ShadowText title_text_;
};

}  // namespace jwtalk
