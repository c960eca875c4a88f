/*
 * Keeps a plain-text edit as tall as its wrapped text and within a character limit, and keeps
 * input methods out of a password field while it has the focus. A change of text or width leads to
 * UpdateHeight, which measures through PreferredHeight, moves or resizes the edit and then reports
 * the difference. Typed, composed and pasted text each pass through Fit before they reach the
 * document; text set by program does not, so the limit does not bind it.
 */
#include "ctrls/auto_height_edit.h"

#include "ctrls/ctrl_stack.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

namespace ctrls {

namespace {

// One pixel of document margin above and below the text: the "+ 2" of the preferred height.
constexpr int kDocumentMargin = 1;

}  // namespace

AutoHeightDocEdit::AutoHeightDocEdit(int max_lines, int max_chars, QWidget* parent)
    : QPlainTextEdit(parent), max_lines_(max_lines), max_chars_(max_chars) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);  // its height is its text's
  document()->setDocumentMargin(kDocumentMargin);
  frame_.look = ui::Look(QColor(Qt::white));
  frame_.margins = QRect(QPoint(0, 3), QPoint(0, 3));
  frame_.edge_paint = false;
  AddFrame(*this, frame_);
  connect(this, &QPlainTextEdit::textChanged, this, [this] { UpdateHeight(); });
}

// The frame added in the constructor is taken off while frame_ still exists, since members are
// destroyed only after this body.
AutoHeightDocEdit::~AutoHeightDocEdit() { RemoveFrame(*this, frame_); }

void AutoHeightDocEdit::SetPrompt(const QString& text, const QColor& color) {
  prompt_ = text;
  prompt_color_ = color;
  viewport()->update();
}

void AutoHeightDocEdit::SetMaxLines(int n) {
  max_lines_ = n;
  UpdateHeight();
}

int AutoHeightDocEdit::LineHeight() const { return fontMetrics().lineSpacing(); }

// Counts wrapped lines, not paragraphs. With a line spacing of 16, three lines give 1 + 48 = 49; a
// limit of two lines cuts that to 33, and the result is 33 + 2 plus whatever surrounds the view.
int AutoHeightDocEdit::PreferredHeight() const {
  const int line = LineHeight();
  QAbstractTextDocumentLayout* layout = document()->documentLayout();
  int text = 1;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    (void)layout->blockBoundingRect(block);  // lays the paragraph out for the current width
    // An empty paragraph still takes up one line.
    const int lines = block.layout() != nullptr ? std::max(1, block.layout()->lineCount()) : 1;
    text += lines * line;
  }
  if (max_lines_ > 0) {
    text = std::min(text, max_lines_ * line + 1);
  }
  // Everything around the view (the frames' contents margins and the edit's own frame),
  // known also before the view has been placed.
  const QMargins around = contentsMargins();
  const int frame = around.top() + around.bottom() + 2 * frameWidth();
  return text + frame + 2;
}

void AutoHeightDocEdit::UpdateHeight() {
  if (!auto_height) {
    return;
  }
  // Noted before any resizing below: the resize event that follows then finds the width unchanged
  // and does not start this method again.
  last_width_ = width();
  const int preferred = PreferredHeight();
  const int old = height();
  if (preferred == old) {
    return;
  }
  updateGeometry();
  if (parentWidget() != nullptr) {
    ui::PosAxis pos = ui::VertPos(*this);
    // The new height goes into b, so an axis aligned by kSize is switched to kLeft first.
    if (pos.align == ui::PosAxis::Align::kSize) {
      pos.align = ui::PosAxis::Align::kLeft;
    }
    pos.b = preferred;
    UpdateVertPos(*this, pos);
  } else {
    resize(width(), preferred);
  }
  if (height() != preferred) {
    resize(width(), preferred);  // a layout places it; the hint tells the layout
  }
  // Called last, when the new height has been applied; growing from 35 to 51 reports 16, shrinking
  // reports a negative number.
  if (WhenHeightChange) WhenHeightChange(preferred - old);
}

QSize AutoHeightDocEdit::sizeHint() const { return {width(), PreferredHeight()}; }
QSize AutoHeightDocEdit::minimumSizeHint() const { return sizeHint(); }

void AutoHeightDocEdit::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  // Only another width can wrap the text differently; a change of height alone needs no new
  // measurement.
  if (width() != last_width_) {
    UpdateHeight();
  }
}

QString AutoHeightDocEdit::Fit(const QString& text) const {
  if (max_chars_ < 0) {
    return text;
  }
  // characterCount includes the closing paragraph separator, which is not part of the user's text.
  const int length = document()->characterCount() - 1;
  const int selected = static_cast<int>(textCursor().selectedText().size());
  // The selection counts as free room because the new text replaces it. With a limit of 10, 9
  // characters held and 2 selected, room is 10 - 7 = 3.
  const int room = max_chars_ - (length - selected);
  if (room <= 0) {
    return {};
  }
  if (text.size() <= room) {
    return text;
  }
  int cut = room;
  if (cut > 0 && text[cut - 1].isHighSurrogate()) {
    --cut;  // never half a character
  }
  return text.left(cut);
}

void AutoHeightDocEdit::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && !allow_new_lines) {
    if (WhenEnter) WhenEnter();
    event->accept();
    return;
  }
  // Enter is measured as the one character it adds to the document; the original event is still
  // what the base class receives.
  const QString text = enter ? QStringLiteral("\n") : event->text();
  const bool inserts = !text.isEmpty() && (enter || text[0].isPrint() || text[0].isSurrogate());
  // Keys that insert nothing, such as arrows and Backspace, must get through when the edit is
  // full. A paste by Control+V is limited in insertFromMimeData instead.
  if (inserts && max_chars_ >= 0 && !(event->modifiers() & Qt::ControlModifier)) {
    const QString fitted = Fit(text);
    if (fitted.isEmpty()) {
      event->accept();
      return;
    }
    if (fitted != text) {
      QKeyEvent cut(event->type(), event->key(), event->modifiers(), fitted);
      QPlainTextEdit::keyPressEvent(&cut);
      return;
    }
  }
  QPlainTextEdit::keyPressEvent(event);
}

void AutoHeightDocEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (max_chars_ < 0 || event->commitString().isEmpty()) {
    QPlainTextEdit::inputMethodEvent(event);
    return;
  }
  // The composing text passes uncut, and only the committed part is limited. The event is
  // forwarded even when nothing fits, so that the base class can still end the composition.
  QInputMethodEvent cut(event->preeditString(), event->attributes());
  cut.setCommitString(Fit(event->commitString()), event->replacementStart(),
                      event->replacementLength());
  QPlainTextEdit::inputMethodEvent(&cut);
}

void AutoHeightDocEdit::insertFromMimeData(const QMimeData* source) {
  if (source == nullptr || !source->hasText()) {
    return;
  }
  QString text = source->text();
  if (!allow_new_lines) {
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  }
  const QString fitted = Fit(text);
  // When nothing fits, the selection is left alone instead of being replaced by nothing.
  if (!fitted.isEmpty()) {
    textCursor().insertText(fitted);
    ensureCursorVisible();
  }
}

bool AutoHeightDocEdit::PromptShown() const {
  return document()->isEmpty() && !prompt_.isEmpty() && !hasFocus();
}

void AutoHeightDocEdit::paintEvent(QPaintEvent* event) {
  QPlainTextEdit::paintEvent(event);
  if (!PromptShown()) {
    return;
  }
  QPainter painter(viewport());
  painter.setFont(font());
  painter.setPen(prompt_color_.isValid() ? prompt_color_ : QColor(150, 150, 150));
  const int m = static_cast<int>(document()->documentMargin());
  // Drawn after the base class has painted, over the empty document; with the margin of 1 the
  // prompt starts 3 pixels from the left and 1 from the top.
  painter.drawText(viewport()->rect().adjusted(m + 2, m, -m, -m), Qt::AlignLeft | Qt::AlignTop,
                   prompt_);
}

void AutoHeightDocEdit::focusInEvent(QFocusEvent* event) {
  QPlainTextEdit::focusInEvent(event);
  // PromptShown depends on the focus, so the whole viewport is repainted to remove or bring back
  // the prompt.
  viewport()->update();
}

void AutoHeightDocEdit::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  viewport()->update();
}

}  // namespace ctrls

namespace jwtalk {

PwdEdit::PwdEdit(QWidget* parent) : QLineEdit(parent) { setEchoMode(QLineEdit::Password); }

void PwdEdit::focusInEvent(QFocusEvent* event) {
  // A second focus-in without a focus-out between them must not save the already changed settings
  // as the ones to restore.
  if (!saved_) {
    saved_ = true;
    input_method_was_enabled_ = testAttribute(Qt::WA_InputMethodEnabled);
    saved_hints_ = inputMethodHints();
  }
  setAttribute(Qt::WA_InputMethodEnabled, false);
  setInputMethodHints(saved_hints_ | Qt::ImhHiddenText | Qt::ImhSensitiveData |
                      Qt::ImhNoPredictiveText);
  QLineEdit::focusInEvent(event);
}

void PwdEdit::focusOutEvent(QFocusEvent* event) {
  if (saved_) {
    saved_ = false;
    setAttribute(Qt::WA_InputMethodEnabled, input_method_was_enabled_);
    setInputMethodHints(saved_hints_);
  }
  QLineEdit::focusOutEvent(event);
}

}  // namespace jwtalk
