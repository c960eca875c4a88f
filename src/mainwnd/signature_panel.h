#pragma once

#include "ctrls/button.h"
#include "ctrls/face_select.h"
#include "ctrls/mixins.h"
#include "ctrls/pic_buttons.h"
#include "mainwnd/signature_edits.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace jwtalk {

// The main panel's editor of the user's own status: the editor with its active frame, OK,
// Cancel and the emoticon button. The owner decides when it shows, fills the editor and hides
// it from its accept and cancel handlers. UI thread.
class SignaturePanel : public QWidget {
 public:
  explicit SignaturePanel(QWidget* parent = nullptr);
  ~SignaturePanel() override;

  // The trimmed text (maybe empty) on OK and plain Enter; Cancel and plain Escape.
  std::function<void(const std::string& text)> WhenAccept;
  std::function<void()> WhenCancel;

  void SetMaxLength(int length) { editor_.SetMaxLength(length); }

  void Accept();
  void Cancel();
  void ToggleFacePicker();
  // Puts emoticon `index` of the face table in at the caret, within the limit; an index
  // outside the table does nothing.
  void InsertFace(int index);

  [[nodiscard]] ctrls::WithActiveFrame<SignatureEdits>& editor() { return editor_; }
  [[nodiscard]] ctrls::AnimatePicButton& ok_button() { return ok_; }
  [[nodiscard]] ctrls::AnimatePicButton& cancel_button() { return cancel_; }
  [[nodiscard]] ctrls::Button& face_button() { return face_; }
  [[nodiscard]] FaceSelect* face_picker() const { return picker_.get(); }

 private:
  void HidePicker();

  ctrls::AnimatePicButton ok_;
  ctrls::AnimatePicButton cancel_;
  ctrls::Button face_;
  std::unique_ptr<FaceSelect> picker_;
  ctrls::WithActiveFrame<SignatureEdits> editor_{0};
};

}  // namespace jwtalk
