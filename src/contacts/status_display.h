#pragma once

#include "ui/rich_text_view.h"

#include <QSize>

#include <string>

namespace contacts {

// Makes `view` a status view: transparent, without frame or scroll bars, taking no focus by
// itself, its text from the view's edge.
void MakeStatusView(ui::RichTextView& view);

// The display part of the status line: a transparent, read-only rich-text view without scroll
// bars or frame that shows an HTML status fragment as QTF. UI thread.
class StatusDisplay : public ui::RichTextView {
 public:
  explicit StatusDisplay(QWidget* parent = nullptr);

  // Shows the fragment; false when it does not convert (the view is then unchanged).
  bool SetHtml(const std::string& html);
  // The width of the text and its height at that width.
  [[nodiscard]] QSize GetTextSize() const;
  // Where the line is cut off: a text wider than `width` ends in an ellipsis within it (0 or
  // less shows it whole). A new width shows the fragment again.
  void SetShownWidth(int width);

 protected:
  // Rewrites the QTF before it is shown: the status line's font and colour.
  virtual void DecorateQtf(std::string& qtf) const;

 private:
  std::string html_;  // the fragment shown
};

}  // namespace contacts
