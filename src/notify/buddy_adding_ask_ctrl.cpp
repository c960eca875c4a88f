/*
 * Builds the friend-request toast from the contact-list entry and passes the user's answer to the
 * client. The constructor returns before creating any child when the friend is not found, so ok()
 * is false and the child pointers stay null. Both buttons end in OnReply(), which clears the
 * record pointer; the name link tests the same pointer, so it goes dead after an answer.
 */
#include "notify/buddy_adding_ask_ctrl.h"

#include "appdata/translation_catalogue.h"
#include "ctrls/button.h"
#include "ctrls/skin_binder.h"
#include "ctrls/text_labels.h"
#include "notify/buddy_records.h"
#include "notify/head_image_loader.h"
#include "notify/notify_client.h"
#include "notify/qtf_line_ctrl.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"

#include <QFontMetrics>
#include <QLabel>

namespace jwtalk {
namespace {

using NameLink = ctrls::AutoWidthCtrl<ctrls::LinkText>;

// Sets "<name> added you as a friend" on the link, the name cut with an ellipsis where the
// whole line would be wider than the link may grow: the request stays readable.
void SetRequestText(NameLink& link, const QString& name, const QString& phrase) {
  link.setText(name + phrase);
  const int over = link.GetTextWidth() - link.max_width;
  if (over <= 0) {
    return;
  }
  const QFontMetrics metrics(link.font());
  link.setText(metrics.elidedText(name, Qt::ElideRight, metrics.horizontalAdvance(name) - over) +
               phrase);
}

ctrls::Button* MakeReplyButton(QWidget* parent, const char* label, const QRect& rect,
                               std::function<void()> action) {
  auto* button = new ctrls::Button(parent);
  button->setText(QString::fromStdString(appdata::Translate(label)));
  button->setGeometry(rect);
  button->WhenAction = std::move(action);
  ctrls::ApplyButtonSkin(*button, "reply_button");
  return button;
}

}  // namespace

BuddyAddingAskCtrl::BuddyAddingAskCtrl(BuddyAddingAskData* record, QWidget* parent)
    : QWidget(parent), record_(record) {
  const Buddy* buddy = record_->client->GetDataManager().FindBuddy(record_->jid);
  ok_ = buddy != nullptr;
  if (!ok_) {
    return;
  }
  setGeometry(0, 0, 230, 100);
  allow_ = MakeReplyButton(this, "Allow", QRect(95, 55, 50, 23), [this] { OnReply(true); });
  decline_ = MakeReplyButton(this, "Decline", QRect(155, 55, 50, 23), [this] { OnReply(false); });

  auto* name = new NameLink(this);
  name->setTextFormat(Qt::PlainText);  // a name is shown as written, never as markup
  name->setGeometry(10, 0, 200, 20);
  // Must be set before SetRequestText(), which measures the line against it.
  name->max_width = 210;
  SetRequestText(*name, QString::fromStdString(buddy->GetDisplayName()),
                 QString::fromStdString(appdata::Translate(" added you as a friend")));
  name->FitWidth();
  name->WhenClick = [this] {
    if (record_ != nullptr) {
      record_->OpenChat();
    }
  };
  name_ = name;

  head_ = MakeHeadImageCtrl(this, QRect(10, 25, 70, 70));
  head_loader_ = std::make_unique<HeadImageLoader>(*head_, "portrait30", false, "");
  head_loader_->Start(buddy->photo);
}

BuddyAddingAskCtrl::~BuddyAddingAskCtrl() = default;

void BuddyAddingAskCtrl::OnReply(bool allow) {
  if (record_ == nullptr) {
    return;
  }
  BuddyAddingAskData* record = record_;
  // Cleared before the calls below, so a click arriving during them finds null and returns. The
  // local pointer carries the record on: the answer needs its jid, and Dismiss() comes last
  // because it deletes the record.
  record_ = nullptr;
  record->client->AnswerSubscription(record->jid, allow);
  record->Dismiss();
}

QWidget* BuddyAddingAskData::CreateCtrl() { return MakeFriendCtrl<BuddyAddingAskCtrl>(this); }

}  // namespace jwtalk
