/*
 * Shows a friend's head image and one line of QTF under a click area that covers the whole
 * control. A null client or an unknown friend ends the constructor before any child exists,
 * leaving ok() false.
 */
#include "notify/buddy_chat_message_ctrl.h"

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
namespace {

constexpr int kWidth = 230;
constexpr int kHeight = 55;
constexpr int kHeadSize = 40;

}  // namespace

BuddyChatMessageCtrl::BuddyChatMessageCtrl(BuddyChatMessageData* record, QWidget* parent)
    : QWidget(parent), record_(record) {
  const Buddy* buddy = record_->client != nullptr
                           ? record_->client->GetDataManager().FindBuddy(record_->jid)
                           : nullptr;
  ok_ = buddy != nullptr;
  if (!ok_) {
    return;
  }
  setGeometry(0, 0, kWidth, kHeight);

  head_ = MakeHeadImageCtrl(this, QRect(10, 0, kHeadSize, kHeadSize));
  head_loader_ = std::make_unique<HeadImageLoader>(*head_, "portrait_new", true,
                                                   "jwtalk::BuddyChatMessageCtrl");
  head_loader_->Start(buddy->photo);
  // Name and phrase are encoded so that characters with a meaning in QTF appear as plain text. The
  // line gets 170 by 43 pixels.
  text_ = MakeQtfLineCtrl(this, QRect(60, 10, kWidth - 60, kHeight - 10 - 2),
                          "[*2@2 " + ui::QtfEncode(buddy->GetDisplayName()) + "] [*2@2 " +
                              ui::QtfEncode(appdata::Translate("send message to you")) + "]");

  auto* overlay = new ClickArea(this, [this] { OnOverlayClick(); });
  // Takes the full 230 by 55 set at the top of the constructor, so the size has to be fixed before
  // this.
  overlay->setGeometry(rect());
  overlay->raise();
}

BuddyChatMessageCtrl::~BuddyChatMessageCtrl() = default;

void BuddyChatMessageCtrl::OnOverlayClick() {
  // The chat opens first because WhenAction may have the record removed; record_ must not be used
  // after that call.
  record_->OpenChat();
  if (WhenAction) {
    WhenAction();
  }
}

QWidget* BuddyChatMessageData::CreateCtrl() { return MakeFriendCtrl<BuddyChatMessageCtrl>(this); }

}  // namespace jwtalk
