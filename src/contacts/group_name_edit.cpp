/*
 * Builds the popup in which a group name is typed and reports the user's choice through two
 * callbacks. Enter and OK both run WhenAccept, and Cancel runs WhenCancel. Only the length of the
 * name is enforced here; other checks are left to whoever handles the callback.
 */
#include "contacts/group_name_edit.h"

#include "appdata/translation_catalogue.h"
#include "contacts/contact_groups.h"
#include "ctrls/button.h"
#include "skin/bind/skin_items.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QPainter>

namespace contacts {

void NoRightDownEditString::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

GroupNameEdit::GroupNameEdit(QWidget* owner, const std::string& prompt, const std::string& initial)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint) {
  // Closing only hides the widget; its owner decides when it is deleted. A click outside can close
  // a Qt::Popup, and that runs neither callback.
  setAttribute(Qt::WA_DeleteOnClose, false);
  resize(200, 90);
  label_ = new QLabel(QString::fromStdString(prompt), this);
  // The prompt can contain a group's name, which must not be read as rich text.
  label_->setTextFormat(Qt::PlainText);
  label_->setGeometry(10, 10, 180, 20);
  edit_ = new ctrls::KeyCallbackCtrl<NoRightDownEditString>(this);
  edit_->setGeometry(10, 34, 180, 22);
  edit_->setPlaceholderText(QString::fromStdString(appdata::Translate("Enter a new group name")));
  edit_->setText(QString::fromStdString(CutGroupName(initial, kMaxNameChars)));
  // The limit counts characters, not UTF-16 units: a pair is never cut in half.
  QObject::connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString cut = QString::fromStdString(CutGroupName(text.toStdString(), kMaxNameChars));
    // setText moves the cursor to the end, so it is called only when something was cut. It does
    // not emit textEdited, so this handler is not entered again.
    if (cut != text) {
      edit_->setText(cut);
    }
  });
  edit_->WhenEnter = [this] {
    if (WhenAccept) WhenAccept();
  };
  ok_ = new ctrls::Button(this);
  ok_->setText(QString::fromStdString(appdata::Translate("OK")));
  ok_->setGeometry(90, 60, 45, 20);
  skin::ApplySkin<ctrls::Button>(ok_, "reply_button");
  ok_->WhenAction = [this] {
    if (WhenAccept) WhenAccept();
  };
  cancel_ = new ctrls::Button(this);
  cancel_->setText(QString::fromStdString(appdata::Translate("Cancel")));
  cancel_->setGeometry(145, 60, 45, 20);
  skin::ApplySkin<ctrls::Button>(cancel_, "reply_button");
  cancel_->WhenAction = [this] {
    if (WhenCancel) WhenCancel();
  };
}

std::string GroupNameEdit::Name() const {
  // Cut again because text set by code does not pass through the textEdited handler.
  return CutGroupName(edit_->text().toStdString(), kMaxNameChars);
}

void GroupNameEdit::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  painter.setPen(Qt::black);
  // The one-pixel pen would draw the right and bottom edges just outside the widget without the
  // -1.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace contacts
