/*
 * Builds the notification centre, fills it from a query and closes it once. Query starts a request
 * whose answer reaches OnQueryResult; that adds day rows and notification rows and then opens the
 * window. The list starts with a placeholder, which the first added notification pushes out.
 * Closing by the frame, the system or the timer ends in Close, guarded by a flag so that WhenClose
 * runs a single time.
 */
#include "notify/notification_wnd.h"

#include "appdata/image_lists.h"
#include "appdata/translation_catalogue.h"
#include "ctrls/skin_binder.h"
#include "skin/bind/skin_items.h"
#include "social/fql_request.h"
#include "social/graph_request.h"
#include "ui/ctrl_pos.h"
#include "ui/time_callback.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QPixmap>
#include <QScreen>

#include <optional>

namespace jwtalk {
namespace {

constexpr int kAutoCloseTimer = 1;
// From the work area's right and bottom edges.
constexpr int kRightMargin = 30;
constexpr int kBottomMargin = 30;

bool first_run = true;  // UI thread: no centre of this process has opened yet

// Subtracts the margin and the window size from the far edges: a 1920 by 1040 work area at 0, 0
// gives x 1920 - 30 - 324 = 1566 and y 1040 - 30 - 450 = 560. Without a screen, 1024 by 768 is
// assumed.
QRect CentrePlace() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect wa = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const QSize size = NotificationWnd::kStdSize;
  return QRect(wa.x() + wa.width() - kRightMargin - size.width(),
               wa.y() + wa.height() - kBottomMargin - size.height(), size.width(), size.height());
}

}  // namespace

NotificationWnd::NotificationWnd() {
  setWindowFlag(Qt::Tool);
  setWindowFlag(Qt::FramelessWindowHint);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_ShowWithoutActivating);
  // The header names the window inside the frame; the system's title says it to the desktop.
  setWindowTitle(QString::fromStdString(appdata::Translate("Notifycation")));
  ctrls::BindWindowSkin(*this, "window_notify_mainwnd");
  ctrls::NcWindow::WhenClose = [this] { Close(); };

  ui::Pos(list_).HSizePosZ(1, 1).VSizePosZ(26, 5);
  skin::ApplySkin<QWidget>(&list_.scroll_bar(), "ScrollBar");

  header_.setText(QString::fromStdString(appdata::Translate("Notification")));
  QPalette ink = header_.palette();
  ink.setColor(QPalette::WindowText, Qt::white);
  header_.setPalette(ink);
  ui::Pos(header_).HSizePos(30, 60).TopPos(6, 16);
  header_icon_.setPixmap(QPixmap::fromImage(appdata::ApplicationRes().Get("msg_notifybox1")));
  ui::Pos(header_icon_).LeftPos(6, 16).TopPos(6, 16);

  setGeometry(CentrePlace());
  list_.InsertItem(&placeholder_);
}

NotificationWnd::~NotificationWnd() {
  // The callbacks capture this, so they must go before the window does.
  ui::KillAllTimeCallbacks(this);
  if (request_ != nullptr) {
    request_->Cancel();  // its answer finds no window
  }
}

void NotificationWnd::ResetFirstRunForTesting() { first_run = true; }

bool NotificationWnd::IsAutoCloseArmed() const {
  return ui::ExistsTimeCallback(this, kAutoCloseTimer);
}

void NotificationWnd::Query() {
  const std::optional<std::string> locale = NotificationQueryLocale();
  // While a query runs a further call does nothing, so request_ names at most one.
  if (!locale || request_ != nullptr) {
    return;
  }
  request_ = FqlRequest::Start(MakeFqlUrl(NotificationMultiquery(0), *locale),
                               [this](FqlRequest&, int status, const std::string& body) {
                                 // Cleared first because the request frees itself: a Cancel from
                                 // the destructor would otherwise reach a dead object.
                                 request_ = nullptr;
                                 OnQueryResult(status, body);
                               });
}

void NotificationWnd::OnQueryResult(int status, const std::string& body) {
  if (status != 200) {
    OpenWindow();  // with what it holds: the placeholder
    return;
  }
  if (kerv::CheckGraphError(body)) {
    return;
  }
  const std::optional<std::vector<NotificationItem>> rows = ReadNotificationRows(body);
  if (!rows) {
    return;
  }
  std::optional<std::pair<int, int>> day;  // (month, day) of the previous row
  list_.BeginUpdate();
  for (const NotificationItem& item : *rows) {
    const std::optional<std::tm> local = ToLocalTime(item.updated);
    if (!local) {
      // A time that cannot be converted drops the row, since no day could be given to it.
      continue;
    }
    const std::pair<int, int> this_day(local->tm_mon, local->tm_mday);
    // Compares with the previous row only, so the rows must come grouped by day: May 3, May 3, May
    // 2 gives two day rows. Months count from 0, so May 3 is (4, 3). The empty optional differs
    // from any day, which gives the first row its heading.
    if (day != this_day) {
      list_.InsertItem(new NotifyDatePanel(item.updated));  // the list owns its rows
      day = this_day;
    }
    AddNotification(item);
    NoteNotificationTime(item.updated);
  }
  list_.EndUpdate();
  OpenWindow();
}

void NotificationWnd::OpenWindow() {
  PopUp();
  // Only the first opening in the process arms the timer; later ones stay until closed.
  if (first_run) {
    first_run = false;
    ui::SetTimeCallback(
        this, kAutoCloseMs,
        [this] {
          ui::KillTimeCallback(this, kAutoCloseTimer);
          Close();
        },
        kAutoCloseTimer);
  }
}

void NotificationWnd::AddNotification(const NotificationItem& item) {
  if (placeholder_shown_) {
    // Out of the list: the list forgets a row that leaves it.
    placeholder_.hide();
    placeholder_.setParent(nullptr);
    placeholder_shown_ = false;
  }
  auto* row = new NotifyPanel(item);  // the list owns its rows
  row->WhenClick = [this](const std::string& object_id, const std::string& link) {
    OnPanelClick(object_id, link);
  };
  list_.InsertItem(row);
}

void NotificationWnd::OnPanelClick(const std::string& object_id, const std::string& link) {
  if (NotificationWindow::WhenOpen) {
    NotificationWindow::WhenOpen(object_id, link);
  }
}

void NotificationWnd::Close() {
  if (closed_) {
    return;
  }
  // Set before the callback, so a Close called from within WhenClose returns at once.
  closed_ = true;
  ui::KillAllTimeCallbacks(this);
  hide();
  if (NotificationWindow::WhenClose) {
    NotificationWindow::WhenClose();
  }
}

void NotificationWnd::closeEvent(QCloseEvent* event) {
  event->ignore();  // the system's close goes the window's own way, with its callback
  Close();
}

}  // namespace jwtalk
