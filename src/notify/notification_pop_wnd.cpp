#include "notify/notification_pop_wnd.h"

#include "ctrls/async_image.h"
#include "ctrls/skin_binder.h"
#include "ui/ctrl_pos.h"
#include "ui/time_callback.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include <optional>

namespace jwtalk {
namespace {

constexpr int kLifetimeTimer = 1;
// From the work area's right and bottom edges.
constexpr int kRightMargin = 30;
constexpr int kBottomMargin = 30;
constexpr char kRaw = '\1';  // QTF's raw-text delimiter

}  // namespace

NotificationPopWnd::NotificationPopWnd(const NotificationItem& item)
    : item_(item), head_(new ctrls::AsyncImageCtrl(this)) {
  setWindowFlag(Qt::Tool);
  setWindowFlag(Qt::FramelessWindowHint);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_ShowWithoutActivating);
  ctrls::BindWindowSkin(*this, "window_feedmsgnotify");
  ctrls::NcWindow::WhenClose = [this] { Close(); };

  ui::Pos(*head_).LeftPosZ(10, 30).TopPosZ(14, 30);
  head_->SetMode(0);
  if (IsPictureAddress(item_.picture)) {
    head_->SetSource(item_.picture);
  }

  const std::optional<std::tm> local = ToLocalTime(item_.updated);
  qtf_ = std::string("[G [+68 [@(255.255.255 ") + kRaw +
         CutNotificationTitle(item_.title, kTitleUnits) + kRaw + "]]]" + "[G [+72 [@(190.190.190 " +
         kRaw + (local ? ShortNotificationTime(*local) : std::string()) + kRaw + "]]]";
  ui::Pos(text_).HSizePosZ(50, 32).VSizePosZ(14, 2);
  text_.viewport()->setCursor(Qt::PointingHandCursor);
  text_.SetQtf(qtf_);
  text_.WhenAction = [this] { OnClick(); };
  ui::SetTimeCallback(
      this, kLifetimeMs, [this] { Close(); }, kLifetimeTimer);
}

NotificationPopWnd::~NotificationPopWnd() { ui::KillAllTimeCallbacks(this); }

void NotificationPopWnd::Open() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect wa = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  setGeometry(wa.x() + wa.width() - kRightMargin - kStdSize.width(),
              wa.y() + wa.height() - kBottomMargin - kStdSize.height(), kStdSize.width(),
              kStdSize.height());
  PopUp();
}

void NotificationPopWnd::OnClick() {
  if (NotificationPopup::WhenOpen) {
    NotificationPopup::WhenOpen(item_.object_id, item_.link);
  }
  hide();
}

void NotificationPopWnd::Close() {
  if (closed_) {
    return;
  }
  closed_ = true;
  ui::KillAllTimeCallbacks(this);
  hide();
  if (NotificationPopup::WhenClose) {
    NotificationPopup::WhenClose();
  }
}

void NotificationPopWnd::closeEvent(QCloseEvent* event) {
  event->ignore();  // the system's close goes the window's own way, with its callback
  Close();
}

}  // namespace jwtalk
