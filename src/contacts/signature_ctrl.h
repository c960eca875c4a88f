#pragma once

#include "contacts/status_display.h"
#include "ctrls/button.h"
#include "ctrls/ctrl_frame.h"
#include "ctrls/delay_call.h"
#include "ctrls/face_select.h"
#include "skin/framework_styles.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace contacts {

// The edge of a status line: normal, hot while the mouse is in the line, pressed while its
// editor holds the focus, disabled with the line. Without a control (an edit-field style whose
// edge is not active) it stays normal.
class SignatureActiveEdgeFrame : public ctrls::CtrlFrame {
 public:
  void FramePaint(QPainter& painter, const QRect& r) override;
  [[nodiscard]] QMargins Margins() const override;
  // The look FramePaint picks now (0 normal, 1 hot, 2 pressed, 3 disabled).
  [[nodiscard]] int LookIndex() const;

  const std::array<ui::Look, 4>* looks = nullptr;
  QPointer<QWidget> control;
  bool mouse_in = false;
  bool pushed = false;
};

// The one-line status of a person: the status as rich text, and on a click in it (outside its
// links) an inline editor of at most 140 UTF-16 units. For the user's own status an empty text
// shows "点此修改我的状态"; a read-only line shows no placeholder and lets the text be selected
// and copied but not changed. While an edit is open the face, OK and cancel buttons are
// children of the line's parent, which places them. The line sends nothing: the owner takes
// WhenAccept. UI thread.
class SignatureCtrl : public QWidget {
 public:
  static constexpr int kMaxLength = 140;
  static constexpr int kEditLineHeight = 16;

  explicit SignatureCtrl(QWidget* parent = nullptr);
  ~SignatureCtrl() override;

  // The text when an edit opens, and the trimmed text of an accepted edit (never empty).
  std::function<void(const std::string& text)> WhenBeginEdit;
  std::function<void(const std::string& text)> WhenAccept;

  // The status as typed and its rich form (an HTML fragment).
  void SetText(const std::string& text, const std::string& html);
  void SetReadOnly(bool read_only);
  void SetEditMode(bool on);
  // The edit part's height while editing; -1: one 16-pixel line at the bottom of the line.
  void SetEditHeight(int pixels);
  // Sizes the line to its text (or to the edit height while editing) and places the parts.
  void Relayout();

  [[nodiscard]] bool editing() const { return editing_; }
  [[nodiscard]] bool read_only() const { return read_only_; }
  [[nodiscard]] StatusDisplay& display();
  [[nodiscard]] QPlainTextEdit& edit();
  [[nodiscard]] ctrls::Button& ok_button();
  [[nodiscard]] ctrls::Button& cancel_button();
  [[nodiscard]] ctrls::Button& face_button();
  [[nodiscard]] jwtalk::FaceSelect* face_picker() const;
  [[nodiscard]] const SignatureActiveEdgeFrame& edge() const { return frame_; }

  class DisplayPart;
  class EditPart;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class DisplayPart;
  friend class EditPart;

  void UpdateMouseIn();
  void SetPushed(bool pushed);
  void ResetFrame();
  void OnDisplayResized();

  skin::EditFieldStyle style_;
  SignatureActiveEdgeFrame frame_;
  std::unique_ptr<EditPart> edit_;
  std::unique_ptr<DisplayPart> display_;
  bool editing_ = false;
  bool read_only_ = false;
  int edit_height_ = -1;
};

}  // namespace contacts
