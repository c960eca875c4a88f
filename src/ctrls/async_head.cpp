/*
 * Shows a user's head picture on top of the general image control. SetUser picks the downloader
 * for the size and derives the link and the cache key from the user id; the first paint then
 * fetches the entry by that key and leaves the drawing to the base class.
 */
#include "ctrls/async_head.h"

#include "appdata/image_lists.h"
#include "base/conversions.h"
#include "base/head_image_downloader.h"
#include "storage/jid_convert.h"

#include <QMouseEvent>
#include <QPainter>

#include <charconv>
#include <utility>

namespace jwtalk {

AsyncHeadCtrl::AsyncHeadCtrl(HeadCtrlClient& client, const std::string& uid, int size,
                             QWidget* parent)
    : AsyncImageCtrl(parent) {
  SetUser(client, uid, size);
}

AsyncHeadCtrl::AsyncHeadCtrl(HeadCtrlClient& client, std::int64_t uid, int size, QWidget* parent)
    : AsyncHeadCtrl(client, std::to_string(uid), size, parent) {}

void AsyncHeadCtrl::SetUser(HeadCtrlClient& client, const std::string& uid, int size) {
  downloader_ = &client.GetHeadDownloader(size);
  SetMode(kHeadMode);
  SetImageSize(size, size);
  std::int64_t id = 0;
  std::from_chars(uid.data(), uid.data() + uid.size(), id);  // stays 0 when not a number
  SetLink(client.MakeTicketRedirectUrl(jwbase::ProfileUrl(id)));
  key_ = UidToJidText(uid);
  // A right-click action belongs to one user, so SetRightClick must come after SetUser.
  WhenRightClick = nullptr;
  // SetLink has set a cursor by the link alone; this applies the rule that also looks at the
  // action.
  UpdateCursor();
  UpdateSize();
}

void AsyncHeadCtrl::SetRightClick(std::function<void()> action) {
  WhenRightClick = std::move(action);
  UpdateCursor();
}

// A head with a right-click action shows its frame instead of offering the link.
void AsyncHeadCtrl::UpdateCursor() {
  setCursor(!GetLink().empty() && !WhenRightClick ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QImage AsyncHeadCtrl::GetImage() const {
  QImage picture = AsyncImageCtrl::GetImage();
  if (WhenRightClick && !picture.isNull() && MouseOver()) {
    // QPainter cannot draw on indexed formats, and the entry's own image must stay without the
    // frame.
    picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    painter.drawImage(picture.rect(), appdata::PicFrameImgsOfImageCtrls().Get("headframe"));
  }
  return picture;
}

void AsyncHeadCtrl::paintEvent(QPaintEvent* event) {
  // Fetched on paint, so a head that is never shown asks for nothing.
  if (!HoldsEntry() && downloader_ != nullptr) {
    AdoptEntry(downloader_->Get(key_));
  }
  AsyncImageCtrl::paintEvent(event);
}

void AsyncHeadCtrl::mousePressEvent(QMouseEvent* event) {
  AsyncImageCtrl::mousePressEvent(event);
  if (event->button() == Qt::RightButton && WhenRightClick) {
    WhenRightClick();
  }
}

}  // namespace jwtalk
