#pragma once

#include "skin/framework_styles.h"

#include <QScrollBar>

namespace ctrls {

// The skinned scroll bar: a QScrollBar whose track, thumb and arrow buttons paint the looks of
// a scroll-bar style record (index 0 normal, 1 hovered, 2 pressed, 3 disabled), with the
// record's bar thickness, arrow length and least thumb length. The standard record (all looks
// null, sizes 0) leaves the platform's own scroll bar. UI thread.
class ScrollBar : public QScrollBar {
 public:
  using Style = skin::ScrollBarStyle;
  explicit ScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);
  ~ScrollBar() override;

  // Null: the standard style. Not owned; it must outlive the control. Lays out and repaints.
  void SetStyle(const Style* style);
  [[nodiscard]] const Style& scroll_style() const { return *style_; }

 private:
  class Painter;
  const Style* style_;
  Painter* painter_;  // owned as a QObject child
};

}  // namespace ctrls
