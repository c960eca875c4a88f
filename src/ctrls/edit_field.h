#pragma once

#include "skin/framework_styles.h"

#include <QLineEdit>

namespace ctrls {

// The skinned one-line editor: a QLineEdit whose paper, text and selection colours come from
// an edit-field style record and whose edge paints the record's edge looks (0 normal, 1
// hovered, 2 focused, 3 disabled), inside which the text sits. The standard record (all looks
// null) keeps the platform's own frame. UI thread.
class EditField : public QLineEdit {
 public:
  using Style = skin::EditFieldStyle;
  explicit EditField(QWidget* parent = nullptr);

  // Null: the standard style. Not owned; it must outlive the control. Lays out and repaints.
  void SetStyle(const Style* style);
  [[nodiscard]] const Style& field_style() const { return *style_; }

  void Password(bool on) { setEchoMode(on ? EchoMode::Password : EchoMode::Normal); }
  // A click selects the whole text.
  void ClickSelect(bool on) { click_select_ = on; }
  // Capitals at the start of words as they are typed.
  void InitCaps(bool on) { init_caps_ = on; }
  void MaxChars(int count) { setMaxLength(count > 0 ? count : 32767); }
  // The field grows with its text up to `max_width`; 0 keeps its width.
  void AutoSize(int max_width);
  void NoBackground(bool on);
  void AlignRight(bool on) {
    setAlignment((on ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  }
  [[nodiscard]] bool click_select() const { return click_select_; }
  [[nodiscard]] bool init_caps() const { return init_caps_; }

 protected:
  // An invalid value is shown on the style's invalid paper.
  void MarkInvalid(bool invalid);
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void ApplyColors();
  void FitToText();
  [[nodiscard]] int EdgeState() const;

  const Style* style_;
  bool click_select_ = false;
  bool init_caps_ = false;
  bool no_background_ = false;
  bool invalid_ = false;
  bool hovered_ = false;
  int auto_size_ = 0;
};

// The edit field of a text value with a maximum length and, optionally, no empty value: an
// empty text is then shown as invalid. UI thread.
class EditString : public EditField {
 public:
  explicit EditString(QWidget* parent = nullptr);
  void MaxLen(int length);
  void NotNull(bool on);
  [[nodiscard]] bool IsValid() const { return !not_null_ || !text().isEmpty(); }

 private:
  bool not_null_ = false;
};

}  // namespace ctrls
