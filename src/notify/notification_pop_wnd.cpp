#include "notify/notification_pop_wnd.h"

#include "ctrls/async_image.h"
#include "ctrls/skin_binder.h"
#include "ui/ctrl_pos.h"
#include "ui/time_callback.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <optional>

namespace jwtalk {
namespace {

constexpr int kLifetimeTimer = 1;
// From the work area's right and bottom edges.
constexpr int kRightMargin = 30;
constexpr int kBottomMargin = 30;
constexpr char kRaw = '\1';  // QTF's raw-text delimiter
// The text's margins in the window.
constexpr int kTextLeft = 50;
constexpr int kTextRight = 32;
constexpr int kTextTop = 14;
constexpr int kTextBottom = 2;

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
  ui::Pos(text_).HSizePosZ(kTextLeft, kTextRight).VSizePosZ(kTextTop, kTextBottom);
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
  const QPoint bottom_right(wa.x() + wa.width() - kRightMargin,
                            wa.y() + wa.height() - kBottomMargin);
  QRect place(bottom_right - QPoint(kStdSize.width(), kStdSize.height()), kStdSize);
  setGeometry(place);
  PopUp();
  // A title that needs more lines than the standard size holds in the font at hand makes the
  // pop-up taller, up from the same bottom edge: its last line and the time are not cut. Shown,
  // the text has its font and its place.
  const int missing = text_.GetHeight(text_.width()) - text_.height();
  if (missing > 0) {
    place.setTop(std::max(place.top() - missing, bottom_right.y() - kMaxHeight));
    setGeometry(place);
  }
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
