#pragma once

#include "skin/ctrl_styles.h"

#include <QLabel>

namespace ctrls {

// A static text whose ink follows a text style: the disabled ink while disabled. The text is
// plain: markup in names shows as typed. UI thread.
class StaticText : public QLabel {
 public:
  using Style = skin::TextStyle;
  explicit StaticText(QWidget* parent = nullptr);
  explicit StaticText(const QString& text, QWidget* parent = nullptr);
  void SetStyle(const Style* style);
  [[nodiscard]] const Style& text_style() const { return *style_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const Style* style_;
};

}  // namespace ctrls
