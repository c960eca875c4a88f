#pragma once

#include "chat/mixed_label.h"
#include "ctrls/edit_field.h"

#include <QString>

#include <functional>
#include <string>

namespace jwtalk {

// The topic line of group chats: a label until clicked, then an edit field; Enter or leaving
// it commits, Escape brings the earlier text back. An empty text shows the placeholder, which
// goes as soon as editing begins. UI thread.
class SignatureEdit final : public MixedLabel<ctrls::EditString> {
 public:
  explicit SignatureEdit(QWidget* parent = nullptr);

  // Line breaks become blanks; an empty text shows the placeholder.
  void SetStatusText(const QString& text);
  void SetPlaceholder(const QString& text);
  [[nodiscard]] bool placeholder_shown() const { return placeholder_shown_; }
  [[nodiscard]] bool IsEditing() const { return !isReadOnly(); }

  // Editing begins: nothing when editable already; the placeholder goes and the text is kept
  // for a cancel. With `take_focus` the field takes the focus.
  void BeginEdit(bool take_focus);
  // Editing ends: read-only again; a cancel brings the kept text back, else the commit
  // callback gets the text. The focus moves on.
  void EndEdit(bool cancel);

  std::function<void(const std::string& text)> WhenBeginEdit;
  std::function<void(const std::string& text)> WhenCommit;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void ShowPlaceholder();
  void SetEditable(bool editable);

  QString placeholder_;
  QString remembered_;
  bool placeholder_shown_ = true;
  bool ending_ = false;  // EndEdit moves the focus, whose loss would end the edit again
};

}  // namespace jwtalk
