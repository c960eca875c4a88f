/*
 * Joins an editor, two buttons and an emoticon button into one widget. The buttons and the
 * editor's Enter and Escape end in the same Accept and Cancel, which call the owner's handler
 * first and then hide the emoticon picker. A picked emoticon arrives as an index, becomes its text
 * code through the face table and enters the editor under the editor's own limit.
 */
#include "mainwnd/signature_panel.h"

#include "appdata/image_lists.h"
#include "appdata/translation_catalogue.h"
#include "skin/bind/skin_items.h"
#include "ui/ctrl_pos.h"

namespace jwtalk {

SignaturePanel::SignaturePanel(QWidget* parent) : QWidget(parent) {
  // The controls are members, destroyed before the QWidget base, so having the panel as parent
  // does not lead Qt to delete them a second time.
  for (QWidget* child : std::initializer_list<QWidget*>{&editor_, &face_, &ok_, &cancel_}) {
    child->setParent(this);
  }
  editor_.setAttribute(Qt::WA_TranslucentBackground);
  editor_.viewport()->setAutoFillBackground(false);
  editor_.setFrameShape(QFrame::NoFrame);
  editor_.setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
  // The built-in skin gives the buttons no pictures: they say what they do.
  ok_.setText(QString::fromStdString(appdata::Translate("OK")));
  cancel_.setText(QString::fromStdString(appdata::Translate("Cancel")));
  face_.SetImage(appdata::StatusFaceImgs().Get("f"));
  for (QWidget* button : std::initializer_list<QWidget*>{&ok_, &cancel_, &face_}) {
    button->setFocusPolicy(Qt::NoFocus);  // the editor keeps the caret
  }
  ui::Pos(editor_).HSizePos(0, 0).TopPos(0, 58);
  ui::Pos(face_).LeftPos(0, 16).TopPos(62, 18);
  ui::Pos(ok_).RightPos(0, 64).TopPos(64, 17);
  ui::Pos(cancel_).RightPos(72, 47).TopPos(64, 17);
  ok_.WhenAction = [this] { Accept(); };
  cancel_.WhenAction = [this] { Cancel(); };
  face_.WhenAction = [this] { ToggleFacePicker(); };
  editor_.WhenEnter = [this] { Accept(); };
  editor_.WhenEscape = [this] { Cancel(); };
  skin::ApplySkin<ctrls::Button>(&ok_, "main_signature_panel.ok");
  skin::ApplySkin<ctrls::Button>(&cancel_, "main_signature_panel.cancel");
  skin::ApplySkin<ctrls::Button>(&face_, "main_signature_panel.face");
  skin::ApplySkin<QWidget>(&editor_, "main_signatureedit");
  skin::SetSkinActiveFrame(editor_.active_frame, "main_signatureedit.activeframe");
}

SignaturePanel::~SignaturePanel() = default;

void SignaturePanel::Accept() {
  // A copy, so the owner's handler may clear or refill the editor while it still uses the text.
  const std::string text = editor_.GetTrimmedText();
  if (WhenAccept) WhenAccept(text);
  HidePicker();
}

void SignaturePanel::Cancel() {
  if (WhenCancel) WhenCancel();
  HidePicker();
}

void SignaturePanel::HidePicker() {
  if (picker_) picker_->hide();
}

void SignaturePanel::ToggleFacePicker() {
  // The namespace has to be named: inside the class the plain name finds this member, which hides
  // the free function.
  jwtalk::ToggleFacePicker(picker_, *this, face_, /*align_left=*/true,
                           [this](int index) { InsertFace(index); });
}

void SignaturePanel::InsertFace(int index) {
  const std::vector<std::string>& faces = GetFaceTable();
  // The sign is tested before the cast, which would turn -1 into a huge index.
  if (index >= 0 && index < static_cast<int>(faces.size())) {
    editor_.InsertText(QString::fromStdString(faces[static_cast<size_t>(index)]));
  }
}

}  // namespace jwtalk
