#include "notify/app_notify_ctrl.h"

#include "ctrls/web_browser.h"
#include "notify/notify_client.h"
#include "social/feed.h"

#include <QContextMenuEvent>
#include <QWheelEvent>

#include <algorithm>

namespace jwtalk {
namespace {

constexpr int kWidth = 230;
constexpr int kMinHeight = 50;
constexpr int kMaxHeight = 150;

}  // namespace

AppNotifyCtrl::AppNotifyCtrl(NotifyClient* client, const std::string& qtf, const Feed* source,
                             QWidget* parent)
    : ui::RichTextView(parent), client_(client) {
  if (source != nullptr) {
    link_ = source->link;
  }
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setGeometry(0, 0, kWidth, kMinHeight);
  SetZoom(ui::StdScreenZoom());
  SetQtf(qtf);
  text_height_ = GetHeight(kWidth);
  setGeometry(0, 0, kWidth, std::clamp(text_height_ + 5, kMinHeight, kMaxHeight));
  WhenLink = [this](const std::string& target) { OnLink(target); };
  WhenLayout = [this] { OnTextLaidOut(); };
}

void AppNotifyCtrl::OnTextLaidOut() {
  if (measuring_) {
    return;
  }
  measuring_ = true;
  const int height = GetHeight(width());
  measuring_ = false;
  if (height == text_height_) {
    return;  // laid out again as it was: the limits of the first fit stand
  }
  text_height_ = height;
  resize(width(), height);
}

QSize AppNotifyCtrl::sizeHint() const { return geometry().isEmpty() ? QSize(kWidth, 100) : size(); }

void AppNotifyCtrl::OnLink(const std::string& target) {
  // A notice comes from the service, but its links are third-party text: only web addresses
  // are opened, never a file or a script.
  if (!ctrls::IsWebUrl(QString::fromStdString(target))) {
    return;
  }
  if (client_ != nullptr) {
    client_->OpenWebPage(target);
  } else {
    ctrls::LaunchWebBrowser(QString::fromStdString(target));
  }
}

void AppNotifyCtrl::wheelEvent(QWheelEvent* event) { event->accept(); }

void AppNotifyCtrl::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

}  // namespace jwtalk
