#pragma once

#include "ui/rich_text_view.h"

namespace jwtalk {

// A rich text over the screen clipping's "textback" picture, drawn unscaled at the top left.
class RichTextCtrlBackImage : public ui::RichTextView {
 public:
  explicit RichTextCtrlBackImage(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace jwtalk
