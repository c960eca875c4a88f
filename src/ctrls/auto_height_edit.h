#pragma once

#include "ctrls/ctrl_frame.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>

#include <functional>

namespace ctrls {

// The multi-line edit of the comment and status editors: its height follows its text up to a
// number of lines, it holds at most a number of characters, it shows a grey prompt while empty
// and unfocused, and Enter (unless new lines are allowed) goes to the owner. The height goes
// into the vertical logical position (ui::Pos) and the size hint. UI thread.
class AutoHeightDocEdit : public QPlainTextEdit {
 public:
  // max_lines <= 0: no limit; max_chars < 0: no limit (counted in UTF-16 units).
  AutoHeightDocEdit(int max_lines, int max_chars, QWidget* parent = nullptr);
  ~AutoHeightDocEdit() override;

  void SetPrompt(const QString& text, const QColor& color = QColor());
  void SetMaxLines(int n);
  void SetMaxChars(int n) { max_chars_ = n; }
  [[nodiscard]] int PreferredHeight() const;
  void UpdateHeight();

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  [[nodiscard]] bool PromptShown() const;

  std::function<void(int difference)> WhenHeightChange;
  std::function<void()> WhenEnter;
  bool allow_new_lines = false;
  bool auto_height = true;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // What of `text` fits under the character limit in place of the selection.
  [[nodiscard]] QString Fit(const QString& text) const;
  [[nodiscard]] int LineHeight() const;

  AFrame frame_;
  int last_width_ = 0;
  int max_lines_;
  int max_chars_;
  QString prompt_;
  QColor prompt_color_;
};

}  // namespace ctrls

namespace jwtalk {

// The log-in password field: while it has the focus no input method composes into it, and the
// platform is told the input is hidden and sensitive.
class PwdEdit : public QLineEdit {
 public:
  explicit PwdEdit(QWidget* parent = nullptr);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  bool saved_ = false;
  bool input_method_was_enabled_ = false;
  Qt::InputMethodHints saved_hints_;
};

}  // namespace jwtalk
