#pragma once

#include <QPlainTextEdit>
#include <QString>

#include <functional>
#include <string>

namespace jwtalk {

// The multi-line status editor: Enter and Escape go to the owner, an optional length limit
// holds the text (keys that would add text are refused at the limit, and a paste past it is
// cut), emoticon codes go in at the caret, and the text is read out trimmed. The limit is
// counted by GetTextLength, which a subclass may count otherwise. No scroll bar. UI thread.
class SignatureEdits : public QPlainTextEdit {
 public:
  explicit SignatureEdits(QWidget* parent = nullptr);

  // Enter and Escape, with any modifier; the editor takes both.
  std::function<void()> WhenEnter;
  std::function<void()> WhenEscape;

  void SetMaxLength(int length);  // -1: no limit
  [[nodiscard]] int max_length() const { return max_length_; }

  // The text without tabs, line feeds, vertical tabs, form feeds, carriage returns and blanks at
  // either end (UTF-8); also kept as trimmed_text().
  std::string GetTrimmedText();
  [[nodiscard]] const std::string& trimmed_text() const { return trimmed_; }

  // Puts `text` in place of the selection at the caret and the caret after it; nothing when
  // the limit would be passed.
  void InsertText(const QString& text);

  // The length of the whole text as the limit counts it.
  [[nodiscard]] int GetTextLength() const { return GetTextLength(toPlainText()); }
  // The limit's measure of a text: UTF-16 units here; a subclass may count otherwise.
  [[nodiscard]] virtual int GetTextLength(const QString& text) const;

  [[nodiscard]] std::string GetUtf8() const;
  void SetUtf8(const std::string& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void TruncateToMax();

  int max_length_ = -1;
  std::string trimmed_;
  bool truncating_ = false;
};

}  // namespace jwtalk
