/*
 * Shows a status line and edits it in place, with a rich-text display and a plain-text editor of
 * which one is visible at a time. A press on the display calls SetEditMode, whose setFocus leads
 * to focusInEvent and BeginEdit; Finish puts the old text back, reports an accepted one through
 * WhenAccept and returns to the display. Relayout derives the line's height from the display's
 * text and the frame's margins, and runs after changes of text, mode or size. Mouse and focus
 * changes go into frame_, which picks the look of the edge from them.
 */
#include "contacts/signature_ctrl.h"

#include "appdata/image_lists.h"
#include "ctrls/length_limit.h"
#include "ctrls/look_painter.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace contacts {

namespace {

constexpr int kResizeQuietMs = 50;
constexpr int kResizeMaxMs = 500;

// isVisible also fails when an ancestor is hidden, so the focus is never sent into a hidden part
// of the window.
bool TakesFocus(const QWidget& widget) {
  return widget.focusPolicy() != Qt::NoFocus && widget.isVisible() && widget.isEnabled();
}

// Where the focus goes when the editor at `from` closes: the first following sibling that takes
// it, else the first preceding one, else the nearest ancestor that does.
QWidget* NextFocusAfter(QWidget& from) {
  QWidget* parent = from.parentWidget();
  if (parent == nullptr) return nullptr;
  QList<QWidget*> siblings = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  // The order is that of the parent's child list, not the tab order. For children A, editor, B, C
  // the index is 1, so B and C are tried, then A, then the parent and its ancestors.
  const qsizetype at = siblings.indexOf(&from);
  for (qsizetype i = at + 1; i < siblings.size(); ++i) {
    if (TakesFocus(*siblings[i])) return siblings[i];
  }
  for (qsizetype i = at - 1; i >= 0; --i) {
    if (TakesFocus(*siblings[i])) return siblings[i];
  }
  for (QWidget* ancestor = parent; ancestor != nullptr; ancestor = ancestor->parentWidget()) {
    if (TakesFocus(*ancestor)) return ancestor;
  }
  return nullptr;
}

}  // namespace

void SignatureActiveEdgeFrame::FramePaint(QPainter& painter, const QRect& r) {
  if (looks != nullptr) ctrls::PaintLook(painter, r, (*looks)[static_cast<size_t>(LookIndex())]);
}

// The margins come from the normal look in every state, so the line keeps its size while the edge
// turns hot or pressed. Without looks, or with a null normal look, there is no edge to leave room
// for.
QMargins SignatureActiveEdgeFrame::Margins() const {
  if (looks == nullptr || (*looks)[0].IsNull()) return {};
  return ctrls::LookMargins((*looks)[0]);
}

// The order of the tests is the precedence: disabled beats pressed, pressed beats hot. With the
// focus in the editor and the mouse over the line the result is 2. A null control gives 0 whatever
// the flags say, which is how ResetFrame switches the changing edge off.
int SignatureActiveEdgeFrame::LookIndex() const {
  if (control == nullptr) return 0;
  if (!control->isEnabled()) return 3;
  if (pushed) return 2;
  if (mouse_in) return 1;
  return 0;
}

// The rich-text view of the line. A press outside a link opens the owner's editor, in
// read-only mode too; a change of the size of an embedded control is reported once it settles.
class SignatureCtrl::DisplayPart : public StatusDisplay {
 public:
  explicit DisplayPart(SignatureCtrl* owner) : StatusDisplay(owner), owner_(owner) {
    WhenSizeChange = [this] {
      resize_.Post(kResizeQuietMs, kResizeMaxMs, [this] {
        // The view lays itself out first, because the owner's Relayout then reads its text size.
        Relayout();
        if (owner_ != nullptr) owner_->OnDisplayResized();
      });
    };
  }

  void ShowPlaceholder() { SetHtml("点此修改我的状态"); }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // The base sees the press first, while the view is still shown; opening the editor hides it. A
    // press on a link has a non-empty anchor and stays with the base.
    StatusDisplay::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && anchorAt(event->pos()).isEmpty() &&
        owner_ != nullptr) {
      owner_->SetEditMode(true);
    }
  }

 private:
  SignatureCtrl* owner_;
  ctrls::DelayCall resize_;
};

// The inline editor: a transparent document editor without scroll bars that holds at most 140
// UTF-16 units. Enter accepts, Escape cancels; the face, OK and cancel buttons join the line's
// parent while an edit is open.
class SignatureCtrl::EditPart : public QPlainTextEdit {
 public:
  explicit EditPart(SignatureCtrl* owner) : QPlainTextEdit(owner), owner_(*owner) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    document()->setDocumentMargin(0);
    for (ctrls::Button* button : {&ok_, &cancel_, &face_}) {
      button->setFocusPolicy(Qt::NoFocus);  // the editor keeps the caret while they are clicked
      button->hide();
    }
    ok_.Ok();
    cancel_.Cancel();
    face_.SetImage(appdata::StatusFaceImgs().Get("f"));
    ok_.WhenAction = [this] { Finish(/*cancel=*/false); };
    cancel_.WhenAction = [this] { Finish(/*cancel=*/true); };
    face_.WhenAction = [this] { ToggleFacePicker(); };
  }

  void BeginEdit() {
    // The focus can return several times during one edit. Without this test a later focusInEvent
    // would save the half-typed text over the one that Finish must restore.
    if (open_) return;
    // SetText leaves the editor alone when an editable line gets an empty status, so text of an
    // earlier status may still be there.
    if (empty_text_) clear();
    saved_text_ = toPlainText();
    open_ = true;
    if (owner_.WhenBeginEdit) owner_.WhenBeginEdit(toPlainText().toStdString());
    QWidget* parent = owner_.parentWidget();
    if (!isReadOnly() && parent != nullptr) {
      // The parent must be set before the calls to show, because setParent hides a widget.
      for (ctrls::Button* button : {&face_, &ok_, &cancel_}) button->setParent(parent);
      ok_.show();
      cancel_.show();
      face_.show();
    } else {
      RemoveButtons();
    }
  }

  // Ends an edit either way. The typed text is read before the saved one overwrites it, and the
  // old text returns even on acceptance: a new status appears when the owner passes it to SetText.
  // Input of blanks alone trims to an empty string and ends like a cancel, without WhenAccept.
  void Finish(bool cancel) {
    const std::string text = ctrls::TrimWhiteSpace(toPlainText().toStdString());
    setPlainText(saved_text_);
    saved_text_.clear();
    // Cleared before SetEditMode hides the editor: the hiding takes the focus away, and
    // focusOutEvent would otherwise call Finish again on a read-only line.
    open_ = false;
    // A read-only line shows someone else's status: there is nothing to accept.
    if (!cancel && !text.empty() && !isReadOnly() && owner_.WhenAccept) owner_.WhenAccept(text);
    owner_.SetPushed(false);
    owner_.SetEditMode(false);
    RemoveButtons();
    if (hasFocus()) {
      if (QWidget* next = NextFocusAfter(*this)) {
        next->setFocus();
      } else {
        clearFocus();
      }
    }
  }

  // Inserts the face's text form at the caret, replacing a selection. An index outside the face
  // table is ignored. The cursor is a copy, so it is set back to move the editor's caret behind
  // the insertion.
  void InsertFace(int index) {
    const std::vector<std::string>& faces = jwtalk::GetFaceTable();
    if (index < 0 || index >= static_cast<int>(faces.size())) return;
    QTextCursor cursor = textCursor();
    cursor.insertText(QString::fromStdString(faces[static_cast<size_t>(index)]));
    setTextCursor(cursor);
  }

  void ToggleFacePicker() {
    jwtalk::ToggleFacePicker(picker_, *this, face_, /*align_left=*/false,
                             [this](int index) { InsertFace(index); });
  }

  void SetEmptyText(bool empty) { empty_text_ = empty; }
  [[nodiscard]] bool empty_text() const { return empty_text_; }

  ctrls::Button ok_;
  ctrls::Button cancel_;
  ctrls::Button face_;
  std::unique_ptr<jwtalk::FaceSelect> picker_;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        Finish(/*cancel=*/false);
        return;
      case Qt::Key_Escape:
        Finish(/*cancel=*/true);
        return;
      default:
        break;
    }
    // The size counts UTF-16 units, so a character outside the basic plane counts as two. At 140 a
    // letter key is swallowed, while keys that add no text still reach the editor.
    if (toPlainText().size() >= kMaxLength && !ctrls::KeyAddsNoText(*event)) {
      event->accept();  // it would add text
      return;
    }
    QPlainTextEdit::keyPressEvent(event);
  }

  void focusInEvent(QFocusEvent* event) override {
    QPlainTextEdit::focusInEvent(event);
    owner_.SetPushed(true);
    // The edit opens here, not in SetEditMode, which just shows the editor and gives it the focus.
    // Focus gained in another way therefore opens the edit too.
    BeginEdit();
  }

  // An editable line stays open without the focus, so that its buttons can be clicked; a
  // read-only one closes, except while its context menu runs.
  void focusOutEvent(QFocusEvent* event) override {
    QPlainTextEdit::focusOutEvent(event);
    if (isReadOnly() && !in_menu_ && open_) Finish(/*cancel=*/false);
  }

  void contextMenuEvent(QContextMenuEvent* event) override {
    in_menu_ = true;
    QPlainTextEdit::contextMenuEvent(event);
    in_menu_ = false;
  }

 private:
  // The buttons are members of the editor, so the line's parent holds them just for the time of an
  // edit. BeginEdit also comes here for a read-only line, or one without a parent, and the picker
  // may not have been made yet.
  void RemoveButtons() {
    if (picker_) picker_->hide();
    for (ctrls::Button* button : {&face_, &ok_, &cancel_}) {
      button->hide();
      button->setParent(nullptr);
    }
  }

  SignatureCtrl& owner_;
  bool in_menu_ = false;
  bool empty_text_ = true;
  bool open_ = false;
  // The editor's text when the edit opened; Finish restores and clears it.
  QString saved_text_;
};

SignatureCtrl::SignatureCtrl(QWidget* parent)
    : QWidget(parent),
      style_(skin::EditFieldStyle::StyleDefault()),
      edit_(std::make_unique<EditPart>(this)),
      display_(std::make_unique<DisplayPart>(this)) {
  setAttribute(Qt::WA_TranslucentBackground);
  // Gives the frame its looks, and so its margins, before SetFrame takes it.
  ResetFrame();
  ctrls::SetFrame(*this, 0, frame_);
  edit_->hide();
  edit_->installEventFilter(this);
  display_->installEventFilter(this);
  SetEditMode(false);
}

SignatureCtrl::~SignatureCtrl() = default;

StatusDisplay& SignatureCtrl::display() { return *display_; }
QPlainTextEdit& SignatureCtrl::edit() { return *edit_; }
ctrls::Button& SignatureCtrl::ok_button() { return edit_->ok_; }
ctrls::Button& SignatureCtrl::cancel_button() { return edit_->cancel_; }
ctrls::Button& SignatureCtrl::face_button() { return edit_->face_; }
jwtalk::FaceSelect* SignatureCtrl::face_picker() const { return edit_->picker_.get(); }

// An empty status on an editable line changes the display alone; the flag set here makes BeginEdit
// clear the editor. A fragment that does not convert leaves the view as it was, so an empty one
// replaces it, or the previous status would stay beside the new tooltip.
void SignatureCtrl::SetText(const std::string& text, const std::string& html) {
  edit_->SetEmptyText(text.empty());
  if (text.empty() && !read_only_) {
    display_->ShowPlaceholder();
  } else {
    edit_->setPlainText(QString::fromStdString(text));
    display_->setToolTip(QString::fromStdString(text));
    if (!display_->SetHtml(html)) display_->SetHtml("");
  }
  Relayout();
}

void SignatureCtrl::SetReadOnly(bool read_only) {
  read_only_ = read_only;
  // The display may hold the placeholder, an invitation to edit that must not stay on a read-only
  // line.
  if (read_only && edit_->empty_text()) display_->SetHtml("");
  edit_->setReadOnly(read_only);
  SetEditMode(false);
}

void SignatureCtrl::SetEditMode(bool on) {
  editing_ = on;
  display_->setVisible(!on);
  edit_->setVisible(on);
  if (on) {
    frame_.mouse_in = true;
    if (read_only_) {
      edit_->setReadOnly(true);
    } else {
      // The whole status is selected, so typing replaces it. In read-only mode nothing is
      // preselected.
      edit_->selectAll();
    }
    // Comes after the editor is shown and prepared, because gaining the focus starts the edit.
    edit_->setFocus();
  } else if (edit_->hasFocus()) {
    display_->setFocus();
  }
  Relayout();
}

void SignatureCtrl::SetEditHeight(int pixels) {
  edit_height_ = pixels;
  Relayout();
}

void SignatureCtrl::Relayout() {
  // A status wider than the line ends in an ellipsis at its edge (the tooltip has it whole).
  display_->SetShownWidth(contentsRect().width());
  const QSize text = display_->GetTextSize();
  const QMargins edge = frame_.Margins();
  const int cy = text.height() + edge.top() + edge.bottom();
  const int height = editing_ && edit_height_ >= 0 ? edit_height_ : cy;
  // The resize runs resizeEvent and with it a nested Relayout, which finds the height already
  // right and goes no deeper. With a text 17 high and margins of 2 above and below, the height is
  // 21, unless an edit height of, say, 60 applies.
  if (height != this->height()) resize(width(), height);  // the resize places the parts
  const QRect inner = contentsRect();
  display_->setGeometry(inner.left(), inner.top(), std::max(inner.width(), text.width()),
                        inner.height());
  if (edit_height_ >= 0) {
    edit_->setGeometry(inner.left(), inner.top(), inner.width(), edit_height_);
  } else {
    // QRect's bottom is the last row inside, hence the 1. An inner rectangle with top 2 and height
    // 20 has bottom 21, so the editor starts at 6 and covers rows 6 to 21.
    edit_->setGeometry(inner.left(), inner.bottom() + 1 - kEditLineHeight, inner.width(),
                       kEditLineHeight);
  }
}

void SignatureCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Relayout();
}

void SignatureCtrl::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  UpdateMouseIn();
}

void SignatureCtrl::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  UpdateMouseIn();
}

// The children cover the line, so their enter and leave events matter as well. They are watched,
// not consumed.
bool SignatureCtrl::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) UpdateMouseIn();
  return QWidget::eventFilter(watched, event);
}

void SignatureCtrl::UpdateMouseIn() {
  // The cursor's position decides, not the kind of event: moving from the line onto a child may
  // send a leave event while the mouse is still inside.
  const bool in = rect().contains(mapFromGlobal(QCursor::pos()));
  if (in == frame_.mouse_in) return;
  frame_.mouse_in = in;
  ResetFrame();
}

void SignatureCtrl::SetPushed(bool pushed) {
  if (pushed == frame_.pushed) return;
  frame_.pushed = pushed;
  ResetFrame();
}

// The frame points into style_, a member of the same object, so the pointer stays valid. With an
// inactive edge the control is null, the look stays normal and no refresh is needed.
void SignatureCtrl::ResetFrame() {
  frame_.looks = &style_.edge;
  frame_.control = style_.activeedge ? this : nullptr;
  if (style_.activeedge) ctrls::RefreshFrames(*this);
}

void SignatureCtrl::OnDisplayResized() { Relayout(); }

}  // namespace contacts
