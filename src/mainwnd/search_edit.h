#pragma once

#include <QLineEdit>

#include <functional>
#include <string>

namespace jwtalk {

// The friend search box: a one-line edit whose prompt reads "Searching friends..." in light
// grey while it has no focus and is empty while it has. A release without a text selection
// and a double-click run callbacks. UI thread.
class SearchEdit : public QLineEdit {
 public:
  explicit SearchEdit(QWidget* parent = nullptr);

  std::function<void()> WhenClick;
  std::function<void()> WhenDoubleClick;

  // Empty or only U+0020 blanks; any other white space is text.
  [[nodiscard]] static bool IsBlankText(const QString& text);
  // The text in UTF-8, or "" when it is blank: what a search matches names against, made once
  // per change of the text, as a search asks for it once per name.
  [[nodiscard]] const std::string& query() const { return query_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void SetPrompt(bool focused);

  std::string query_;
};

}  // namespace jwtalk
