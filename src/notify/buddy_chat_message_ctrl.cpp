#include "notify/buddy_chat_message_ctrl.h"

#include "appdata/image_lists.h"
#include "appdata/translation_catalogue.h"
#include "notify/buddy_records.h"
#include "notify/notify_client.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"
#include "ui/qtf.h"
#include "ui/rich_text_view.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

namespace jwtalk {
namespace {

constexpr int kWidth = 230;
constexpr int kHeight = 55;
constexpr int kHeadSize = 40;

// Lies over the whole control and takes every click.
class ClickOverlay : public QWidget {
 public:
  ClickOverlay(QWidget* parent, std::function<void()> on_click)
      : QWidget(parent), on_click_(std::move(on_click)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      on_click_();
    }
  }

 private:
  std::function<void()> on_click_;
};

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

  head_ = new QLabel(this);
  head_->setGeometry(10, 0, kHeadSize, kHeadSize);
  head_->setPixmap(QPixmap::fromImage(appdata::ApplicationRes().Get("portrait_new").scaled(
      kHeadSize, kHeadSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));

  text_ = new ui::RichTextView(this);
  text_->setFrameShape(QFrame::NoFrame);
  text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text_->viewport()->setAutoFillBackground(false);
  text_->setGeometry(60, 10, kWidth - 60, kHeight - 10 - 2);
  text_->SetQtf("[*2@2 " + ui::QtfEncode(buddy->GetDisplayName()) + "] [*2@2 " +
                ui::QtfEncode(appdata::Translate("send message to you")) + "]");

  auto* overlay = new ClickOverlay(this, [this] { OnOverlayClick(); });
  overlay->setGeometry(rect());
  overlay->raise();
}

void BuddyChatMessageCtrl::OnOverlayClick() {
  record_->OpenChat();
  if (WhenAction) {
    WhenAction();
  }
}

QWidget* BuddyChatMessageData::CreateCtrl() {
  auto* ctrl = new BuddyChatMessageCtrl(this);
  if (!ctrl->ok()) {
    delete ctrl;
    return nullptr;
  }
  return ctrl;
}

}  // namespace jwtalk
