/*
 * Shows the friend's head image and an online line, with the head's click area and the name's link
 * both leading to OnOpenChat(). An unknown friend ends the constructor early with ok() false and
 * no children. The translated phrase carries its own opening QTF bracket, which the code closes,
 * so a translation has to keep it.
 */
#include "notify/buddy_show_online_ctrl.h"

#include "appdata/translation_catalogue.h"
#include "notify/buddy_records.h"
#include "notify/head_image_loader.h"
#include "notify/notify_client.h"
#include "notify/qtf_line_ctrl.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"
#include "ui/qtf.h"
#include "ui/rich_text_view.h"

#include <QLabel>

namespace jwtalk {

BuddyShowOnlineCtrl::BuddyShowOnlineCtrl(BuddyShowOnlineData* record, QWidget* parent)
    : QWidget(parent), record_(record) {
  const Buddy* buddy = record_->client->GetDataManager().FindBuddy(record_->jid);
  ok_ = buddy != nullptr;
  if (!ok_) {
    return;
  }
  setGeometry(0, 0, 230, 55);
  head_ = MakeHeadImageCtrl(this, QRect(10, 12, 40, 40));
  head_loader_ = std::make_unique<HeadImageLoader>(*head_, "portrait_new", true,
                                                   "jwtalk::BuddyShowOnlineCtrl");
  head_loader_->Start(buddy->photo);
  auto* head_click = new ClickArea(head_, [this] { OnOpenChat({}); });
  // The click area is a child of the head image, so it uses that label's own coordinates: 0, 0,
  // 40, 40.
  head_click->setGeometry(head_->rect());
  // The name is a link whose target is a blank: any click on it opens the chat.
  name_ = MakeQtfLineCtrl(this, QRect(57, 12, 230 - 57, 55 - 12 - 5),
                          "[2@5*^ ^ " + ui::QtfEncode(buddy->GetDisplayName()) + "]" +
                              appdata::Translate("[2@0  is online") + "]");
  name_->WhenLink = [this](const std::string& link) { OnOpenChat(link); };
}

BuddyShowOnlineCtrl::~BuddyShowOnlineCtrl() = default;

void BuddyShowOnlineCtrl::OnOpenChat(const std::string& /*link*/) {
  // Does nothing if the friend has left the contact list since; the toast is closed all the same.
  record_->OpenChat();
  // The toast closes from its own event loop, never inside this click.
  if (QWidget* toast = window(); toast != this) {
    // window() returns this control itself when it has no parent, and then there is no toast to
    // close.
    QMetaObject::invokeMethod(toast, &QWidget::close, Qt::QueuedConnection);
  }
}

QWidget* BuddyShowOnlineData::CreateCtrl() { return MakeFriendCtrl<BuddyShowOnlineCtrl>(this); }

}  // namespace jwtalk
