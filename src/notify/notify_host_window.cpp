#include "notify/notify_host_window.h"

#include "appdata/translation_catalogue.h"
#include "config/user_config_manager.h"
#include "ctrls/popup_menu.h"
#include "ctrls/skin_binder.h"
#include "notify/buddy_show_online_ctrl.h"
#include "notify/notify_category.h"
#include "notify/notify_client.h"
#include "notify/notify_feed_source.h"
#include "notify/notify_session.h"
#include "skin/data_loader.h"
#include "ui/ctrl_pos.h"
#include "ui/time_callback.h"
#include "ui/ui_clock.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

namespace jwtalk {

namespace {

constexpr int kLayoutTimer = 1;
constexpr int kNotifySettingsPage = 3;  // the settings window's "Notification/State" page
constexpr int kToastWidth = 323;
constexpr int kListMargins = 29 + 25;
constexpr QSize kChatToastSize(324, 105);
constexpr int kChatToastLeft = 353;  // from the work area's right edge

// The toast's height as its content asks for it, the cap, and whether the cap cuts it.
struct ToastHeight {
  int d = 0;
  bool capped = false;
};
ToastHeight MeasureToast(const QRect& wa, int content_h, int list_h) {
  const int b = std::max(content_h, list_h) + 39;
  const int cap = wa.height() / 2 + 100;
  return {std::max(std::min(b, cap), 100), b > cap};
}

// Layout requests within this time count as one burst.
constexpr uint32_t kBurstMs = 201;
struct LayoutRequests {
  uint32_t last_tick = 0;
  int counter = 0;
};

// A menu item's picture from the skin; none while the skin has no picture at the key.
QIcon SkinIcon(const char* key) {
  const QImage& image = jwbase::GetSkinImage(key).image;
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

}  // namespace

ToastKind ToastKind::Chat() {
  ToastKind kind;
  kind.chat = true;
  kind.window_skin = "window_chat_notify";
  kind.previous_skin = "chat_notify_prev";
  kind.next_skin = "chat_notify_next";
  kind.page_ink = QPalette::Base;
  kind.background = QColor(38, 84, 150);
  kind.list_margins = QMargins(0, 15, 2, 35);
  kind.fade_out_wait_s = 12;
  return kind;
}

ToastPlacement PlaceToast(const QRect& wa, int content_h, int list_h, bool hug_content) {
  // The work area as edges: right and bottom one past the last pixel.
  const int wa_right = wa.x() + wa.width();
  const int wa_bottom = wa.y() + wa.height();
  const auto [d, capped] = MeasureToast(wa, content_h, list_h);
  const int right = wa_right - 30;
  const int bottom = wa_bottom - 30;
  // A hugging toast keeps the list's margins (29 above, 25 below) around the whole control.
  const int top = hug_content ? bottom - kListMargins - content_h : wa_bottom - 40 - d;
  return {QRect(QPoint(right - kToastWidth, top), QPoint(right - 1, bottom - 1)), capped};
}

ToastPlacement PlaceChatToast(const QRect& wa, int content_h, int list_h) {
  const int wa_right = wa.x() + wa.width();
  const int wa_bottom = wa.y() + wa.height();
  const auto [d, capped] = MeasureToast(wa, content_h, list_h);
  return {QRect(QPoint(wa_right - kChatToastLeft, wa_bottom - 40 - d), kChatToastSize), capped};
}

NotifyHostWindow::NotifyHostWindow(NotifySession& session, std::function<void()> on_closed)
    : NotifyHostWindow(session, std::move(on_closed), ToastKind::Notify()) {}

NotifyHostWindow::NotifyHostWindow(NotifySession& session, std::function<void()> on_closed,
                                   ToastKind kind)
    : kind_(kind),
      session_(session),
      on_closed_(std::move(on_closed)),
      timeline_(*this, ToastTimeline::Timing::FromSettings(kind.fade_out_wait_s)) {
  setWindowFlag(Qt::Tool);
  setWindowFlag(Qt::FramelessWindowHint);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_ShowWithoutActivating);
  stat_name = QStringLiteral("100182");
  ctrls::BindWindowSkin(*this, kind_.window_skin);
  ctrls::ApplyButtonSkin(previous_, kind_.previous_skin);
  ctrls::ApplyButtonSkin(next_, kind_.next_skin);
  ctrls::ApplyButtonSkin(menu_button_, "main_setup_btn");
  previous_.setToolTip(QString::fromStdString(appdata::Translate("Previous")));
  next_.setToolTip(QString::fromStdString(appdata::Translate("Next")));
  for (QWidget* w : {static_cast<QWidget*>(&previous_), static_cast<QWidget*>(&next_),
                     static_cast<QWidget*>(&menu_button_)}) {
    w->setFocusPolicy(Qt::NoFocus);
  }
  previous_.WhenClick = [this] { ShowPrevious(); };
  next_.WhenClick = [this] { ShowNext(); };
  menu_button_.WhenAction = [this] {
    ctrls::ExecPopupMenu(*this, QCursor::pos(), [this](QMenu& menu) { BuildMenu(menu); });
  };
  WhenClose = [this] { Close(); };
  if (kind_.background.isValid()) {
    QPalette back = palette();
    back.setColor(QPalette::Window, kind_.background);
    setPalette(back);
  }
  QPalette ink = page_label_.palette();
  ink.setColor(QPalette::WindowText, QApplication::palette().color(kind_.page_ink));
  page_label_.setPalette(ink);
  page_label_.setAlignment(Qt::AlignCenter);

  const QMargins& m = kind_.list_margins;
  ui::Pos(list_).HSizePos(m.left(), m.right()).VSizePos(m.top(), m.bottom());
  ui::Pos(menu_button_).RightPos(37, 28).TopPos(0, 24);
  ui::Pos(page_label_).LeftPos(133, 57).BottomPos(12, 10);
  // The page buttons flank the page label.
  ui::Pos(previous_).LeftPos(113, 16).BottomPos(10, 14);
  ui::Pos(next_).LeftPos(194, 16).BottomPos(10, 14);
  // The bar shows only while the window is capped (Layout): a page one or two pixels taller
  // than the list is not scrolled.
  list_.auto_hide_bar = false;
  connect(&list_.scroll_bar(), &QScrollBar::rangeChanged, this, [this] { RequestLayout(); });
  UpdatePager();
}

NotifyHostWindow::~NotifyHostWindow() {
  ui::KillAllTimeCallbacks(this);
  ReleaseCurrentCtrl();
}

std::vector<NotifyData*>& NotifyHostWindow::records() const {
  return kind_.chat ? session_.chat_queue() : session_.queue();
}

int NotifyHostWindow::PageCount() const { return static_cast<int>(records().size()); }

NotifyData* NotifyHostWindow::RecordOnView() const {
  return current_ >= 0 && current_ < PageCount() ? records()[static_cast<size_t>(current_)]
                                                 : nullptr;
}

bool NotifyHostWindow::Open() {
  open_ = true;
  setGeometry(-1, -1, 0, 0);  // nothing to show until a page is placed
  if (!SetCurrent(0)) {
    // A discarded first record shows the next one by itself, and a discarded only record has
    // closed the window already; close only when nothing came on view.
    if (open_ && current_ctrl_ == nullptr) {
      Close();
    }
    if (!open_) {
      return false;
    }
  }
  timeline_.Start();
  return true;
}

bool NotifyHostWindow::SetCurrent(int index) {
  timeline_.OnPageShown(index);
  if (index < 0 || index >= PageCount()) {
    return false;
  }
  NotifyData* record = records()[static_cast<size_t>(index)];
  if (record == nullptr) {
    return false;
  }
  const char* caption = record->Caption();
  QWidget* ctrl = record->CreateCtrl();
  if (ctrl == nullptr) {
    // Shows the next record or closes, through OnDataRemoved.
    if (kind_.chat) {
      session_.RemoveChatNotify(record);
    } else {
      session_.RemoveNotify(record);
    }
    return false;
  }
  current_ = index;
  UpdatePager();
  SetTitle(caption != nullptr ? QString::fromUtf8(caption) : QString());
  setWindowTitle(title());

  bool had_focus = false;
  if (current_ctrl_ != nullptr && current_ctrl_ != ctrl) {
    const QWidget* focus = QApplication::focusWidget();
    had_focus = focus != nullptr && (focus == current_ctrl_ || current_ctrl_->isAncestorOf(focus));
    ReleaseCurrentCtrl();
  }
  current_ctrl_ = ctrl;
  keep_ = record->KeepCtrl();
  list_.RemoveAll(false);
  list_.InsertItem(ctrl);
  ctrl->show();
  OnCtrlShown(ctrl);
  Layout();
  if (had_focus) {
    ctrl->setFocus();
  }
  return true;
}

void NotifyHostWindow::ReleaseCurrentCtrl() {
  if (current_ctrl_ == nullptr) {
    return;
  }
  list_.RemoveAll(false);
  QWidget* ctrl = current_ctrl_;
  current_ctrl_ = nullptr;
  if (keep_) {
    ctrl->hide();
    ctrl->setParent(nullptr);  // its record's owner keeps it past this window
  } else {
    ctrl->hide();
    ctrl->deleteLater();  // it may be the control whose handler got us here
  }
  keep_ = false;
}

void NotifyHostWindow::UpdatePager() {
  const int n = PageCount();
  previous_.setEnabled(current_ > 0);
  previous_.setVisible(current_ > 0);
  next_.setEnabled(current_ + 1 != n);
  next_.setVisible(current_ + 1 != n);
  page_label_.setVisible(n >= 2);
  page_label_.setText(QStringLiteral("%1/%2").arg(current_ + 1).arg(n));
}

void NotifyHostWindow::ShowPrevious() {
  SetCurrent(current_ - 1);
  timeline_.OnUserPaged();
}

void NotifyHostWindow::ShowNext() {
  SetCurrent(current_ + 1);
  timeline_.OnUserPaged();
}

void NotifyHostWindow::Layout() {
  // The list takes its height from the window, so the control's own height decides.
  const int h = current_ctrl_ != nullptr ? current_ctrl_->height() : 0;
  if (!open_ || current_ctrl_ == nullptr || list_.GetCount() == 0 || h <= 0) {
    hide();  // an empty rectangle: not on the screen
    return;
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    return;
  }
  const QRect wa = screen->availableGeometry();
  const ToastPlacement place =
      kind_.chat ? PlaceChatToast(wa, h, h + 4)
                 : PlaceToast(wa, h, h + 4,
                              dynamic_cast<BuddyShowOnlineCtrl*>(current_ctrl_.data()) != nullptr);
  list_.ShowScrollBar(place.scroll_bar);
  setGeometry(place.rect);
  if (isHidden()) {
    PopUp();
  }
}

void NotifyHostWindow::RequestLayout() {
  // One pair for every toast of a kind: a burst of more than a handful of requests within
  // 201 ms is dropped; the last one scheduled places the window.
  static LayoutRequests per_kind[2];
  LayoutRequests& requests = per_kind[kind_.chat ? 1 : 0];
  const uint32_t now = ui::TickCount();
  const bool burst = now - requests.last_tick < kBurstMs;
  if (burst && requests.counter > static_cast<int>(requests.last_tick & 7) + 4) {
    return;
  }
  if (!burst) {
    requests.counter = 0;
  }
  ++requests.counter;
  requests.last_tick = now;
  ui::SetTimeCallback(
      this, 1, [this] { Layout(); }, kLayoutTimer);
}

void NotifyHostWindow::AddData(NotifyData* record) {
  timeline_.StopFade();
  std::vector<NotifyData*>& queue = records();
  const size_t after_view = static_cast<size_t>(current_) + 1;
  if (record->Priority() > 0 && !queue.empty() && queue.back() == record &&
      after_view < queue.size() - 1) {
    queue.pop_back();
    queue.insert(queue.begin() + static_cast<std::ptrdiff_t>(after_view), record);
  }
  UpdatePager();
  timeline_.OnRecordAdded();
}

void NotifyHostWindow::OnDataRemoved(int index) {
  if (index == current_) {
    if (PageCount() == 0) {
      Close();
      return;
    }
    if (current_ == PageCount()) {
      --current_;
    }
    SetCurrent(current_);
  } else if (index < current_) {
    --current_;
    UpdatePager();
  }
}

void NotifyHostWindow::Close() {
  if (!open_) {
    return;  // closing already (a handler that runs during the close)
  }
  open_ = false;
  timeline_.Stop();
  ui::KillAllTimeCallbacks(this);
  ReleaseCurrentCtrl();
  hide();
  // The session deletes the records and, later, this window: touch nothing after this.
  if (on_closed_) {
    on_closed_();
  }
}

void NotifyHostWindow::closeEvent(QCloseEvent* event) {
  event->ignore();  // the session ends the window
  Close();
}

bool NotifyHostWindow::IsBusy() const {
  const auto* feed = dynamic_cast<const Feed2Notify*>(RecordOnView());
  if (feed == nullptr) {
    return false;
  }
  const FeedToastCtrl* ctrl = session_.GetFeedNotifyCtrl(feed->feed);
  return ctrl != nullptr && ctrl->IsBusy();
}

bool NotifyHostWindow::IsPriorityOnView() const {
  const NotifyData* record = RecordOnView();
  return record != nullptr && record->Priority() > 0;
}

bool NotifyHostWindow::IsMouseInside() {
  UpdateHover();
  return hover();
}

bool NotifyHostWindow::HasFocusInside() const {
  const QWidget* focus = QApplication::focusWidget();
  return focus != nullptr && (focus == this || isAncestorOf(focus));
}

void NotifyHostWindow::SetOpacity(int alpha) { setWindowOpacity(alpha / 255.0); }

void NotifyHostWindow::BuildMenu(QMenu& menu) {
  const NotifyData* record = RecordOnView();
  const std::string category = record != nullptr ? record->GetCategoryOrOthers() : "others";
  QAction* quiet =
      menu.addAction(SkinIcon("clientmenu_silent"),
                     QString::fromStdString(appdata::Translate("Switch to the quiet mode")));
  connect(quiet, &QAction::triggered, this, [this] {
    session_.client()->GetUserConfig().SetString("quiet.enable", "1");
    Close();
  });
  QString block = QString::fromStdString(appdata::Translate("Close %s pop remind"));
  block.replace(QStringLiteral("%s"), QString::fromUtf8(NotifyCategoryName(category)));
  QAction* block_action = menu.addAction(SkinIcon("clientmenu_5"), block);
  connect(block_action, &QAction::triggered, this, [this, category] {
    session_.client()->GetUserConfig().SetString("notify.block-" + category, "1");
    UpdatePager();
    Close();
  });
  menu.addSeparator();
  QAction* more = menu.addAction(QString::fromStdString(appdata::Translate("More Settings")));
  connect(more, &QAction::triggered, this,
          [this] { session_.client()->ShowConfigWindow(kNotifySettingsPage); });
}

}  // namespace jwtalk
