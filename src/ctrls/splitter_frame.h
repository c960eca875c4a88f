#pragma once

#include "skin/framework_styles.h"

#include <QSplitter>

namespace ctrls {

// A side panel beside the main area that the user resizes by its bar: a QSplitter whose bars
// paint the splitter-frame style's looks (0 normal, 1 hovered, 2 dragged, 3 disabled); the
// standard record keeps the platform's bar. UI thread.
class SplitterFrame : public QSplitter {
 public:
  using Style = skin::SplitterFrameStyle;
  explicit SplitterFrame(Qt::Orientation orientation, QWidget* parent = nullptr);

  // Null: the standard style. Not owned; it must outlive the control. Repaints the bars.
  void SetStyle(const Style* style);
  [[nodiscard]] const Style& splitter_style() const { return *style_; }

 protected:
  QSplitterHandle* createHandle() override;

 private:
  class Bar;
  const Style* style_;
};

}  // namespace ctrls
