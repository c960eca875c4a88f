#pragma once

#include "ctrls/mixins.h"

#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <string>

class QLabel;

namespace ctrls {
class Button;
}  // namespace ctrls

namespace contacts {

// The group name field: no right-button menu; Enter accepts.
class NoRightDownEditString : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
};

// The small popup in which the user names a new group or renames one: a prompt, a name field
// of at most 32 characters, OK and Cancel. OK or Enter runs WhenAccept with the name; the
// owner closes the editor. UI thread.
class GroupNameEdit : public QWidget {
 public:
  static constexpr int kMaxNameChars = 32;

  GroupNameEdit(QWidget* owner, const std::string& prompt, const std::string& initial);

  // The field's text cut to kMaxNameChars characters, in UTF-8.
  [[nodiscard]] std::string Name() const;
  [[nodiscard]] ctrls::KeyCallbackCtrl<NoRightDownEditString>& field() { return *edit_; }
  [[nodiscard]] ctrls::Button& ok_button() { return *ok_; }
  [[nodiscard]] ctrls::Button& cancel_button() { return *cancel_; }

  std::function<void()> WhenAccept;
  std::function<void()> WhenCancel;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* label_;
  ctrls::KeyCallbackCtrl<NoRightDownEditString>* edit_;
  ctrls::Button* ok_;
  ctrls::Button* cancel_;
};

}  // namespace contacts
