#pragma once

#include <QLineEdit>

#include <functional>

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

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void SetPrompt(bool focused);
};

}  // namespace jwtalk
