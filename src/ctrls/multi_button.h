#pragma once

#include "skin/framework_styles.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace ctrls {

// A value shown in a field with buttons at its right end (a drop-down arrow, a browse
// button): the field paints the multi-button style's look (0 normal, 1 hovered, 2 pushed,
// 3 disabled) and its text colour, each button the style's right looks, the outermost one
// "right" and the inner ones "rmiddle", split by the separator look. UI thread.
class MultiButton : public QWidget {
 public:
  using Style = skin::MultiButtonStyle;
  explicit MultiButton(QWidget* parent = nullptr);

  // Null: the standard style. Not owned; it must outlive the control. Repaints.
  void SetStyle(const Style* style);
  [[nodiscard]] const Style& button_style() const { return *style_; }

  void SetText(const QString& text);
  [[nodiscard]] const QString& text() const { return text_; }
  // A button at the right end; `label` is drawn in it. Returns its index.
  int AddButton(const QString& label, std::function<void()> action);
  [[nodiscard]] QRect ButtonRect(int index) const;
  [[nodiscard]] int button_count() const { return static_cast<int>(buttons_.size()); }

  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  struct SideButton {
    QString label;
    std::function<void()> action;
  };
  [[nodiscard]] int ButtonWidth() const;
  [[nodiscard]] int ButtonAt(const QPoint& point) const;
  [[nodiscard]] int StateOf(int part) const;  // part -1: the whole field

  const Style* style_;
  QString text_;
  std::vector<SideButton> buttons_;
  int hot_ = -2;  // -2 outside, -1 the field, else a button
  int pushed_ = -2;
};

}  // namespace ctrls
