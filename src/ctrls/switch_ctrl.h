#pragma once

#include "skin/framework_styles.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace ctrls {

// A choice of one among a few cases, one per line: each case paints the switch style's mark
// (the pressed images for the chosen case, the unpressed ones for the others; 0 normal, 1
// hovered, 2 pushed, 3 disabled) and its text. UI thread.
class Switch : public QWidget {
 public:
  using Style = skin::SwitchStyle;
  explicit Switch(QWidget* parent = nullptr);

  // Null: the standard style. Not owned; it must outlive the control. Repaints.
  void SetStyle(const Style* style);
  [[nodiscard]] const Style& switch_style() const { return *style_; }
  void SetFont(const QFont& font);

  void Add(const QString& text);
  // The cases of a label of lines, one case per line ("Quiet mode\nCustomize notifications").
  void SetLabel(const QString& lines);
  // -1 chooses no case.
  void SetIndex(int index);
  [[nodiscard]] int index() const { return index_; }
  [[nodiscard]] int count() const { return static_cast<int>(cases_.size()); }
  [[nodiscard]] const QString& CaseText(int index) const {
    return cases_.at(static_cast<size_t>(index));
  }
  // The rectangle of one case's line.
  [[nodiscard]] QRect CaseRect(int index) const;

  std::function<void(int)> WhenAction;

  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  [[nodiscard]] int LineHeight() const;
  [[nodiscard]] int CaseAt(const QPoint& point) const;

  const Style* style_;
  std::vector<QString> cases_;
  int index_ = -1;
  int hot_ = -1;
  int pushed_ = -1;
};

}  // namespace ctrls
