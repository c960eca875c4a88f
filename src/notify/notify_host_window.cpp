#include "notify/notify_host_window.h"

#include "appdata/translation_catalogue.h"
#include "config/user_config_manager.h"
#include "ctrls/skin_binder.h"
#include "notify/buddy_show_online_ctrl.h"
#include "notify/notify_category.h"
#include "notify/notify_client.h"
#include "notify/notify_feed_source.h"
#include "notify/notify_session.h"
#include "ui/ctrl_pos.h"
#include "ui/time_callback.h"
#include "ui/ui_clock.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPalette>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

namespace jwtalk {

namespace {

constexpr int kLayoutTimer = 1;
constexpr int kToastWidth = 323;
constexpr int kListMargins = 29 + 25;

}  // namespace

ToastPlacement PlaceToast(const QRect& wa, int content_h, int list_h, bool hug_content) {
  // The work area as edges: right and bottom one past the last pixel.
  const int wa_right = wa.x() + wa.width();
  const int wa_bottom = wa.y() + wa.height();
  const int b = std::max(content_h, list_h) + 39;
  const int cap = wa.height() / 2 + 100;
  const int d = std::max(std::min(b, cap), 100);
  const int right = wa_right - 30;
  const int bottom = wa_bottom - 30;
  // A hugging toast keeps the list's margins (29 above, 25 below) around the whole control.
  const int top = hug_content ? bottom - kListMargins - content_h : wa_bottom - 40 - d;
  return {QRect(QPoint(right - kToastWidth, top), QPoint(right - 1, bottom - 1)), b > cap};
}

NotifyHostWindow::NotifyHostWindow(NotifySession& session, std::function<void()> on_closed)
    : session_(session),
      on_closed_(std::move(on_closed)),
      timeline_(*this, ToastTimeline::Timing::FromSettings()) {
  setWindowFlag(Qt::Tool);
  setWindowFlag(Qt::FramelessWindowHint);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_ShowWithoutActivating);
  stat_name = QStringLiteral("100182");
  ctrls::BindWindowSkin(*this, "window_notify");
  ctrls::ApplyButtonSkin(previous_, "notify_prev");
  ctrls::ApplyButtonSkin(next_, "notify_next");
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
    QMenu menu(this);
    BuildMenu(menu);
    menu.exec(QCursor::pos());
  };
  WhenClose = [this] { Close(); };
  QPalette ink = page_label_.palette();
  ink.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::Link));
  page_label_.setPalette(ink);
  page_label_.setAlignment(Qt::AlignCenter);

  ui::Pos(list_).HSizePos(5, 2).VSizePos(29, 25);
  ui::Pos(menu_button_).RightPos(37, 28).TopPos(0, 24);
  ui::Pos(page_label_).LeftPos(133, 57).BottomPos(12, 10);
  // The page buttons flank the page label.
  ui::Pos(previous_).LeftPos(113, 16).BottomPos(10, 14);
  ui::Pos(next_).LeftPos(194, 16).BottomPos(10, 14);
  connect(&list_.scroll_bar(), &QScrollBar::rangeChanged, this, [this] { RequestLayout(); });
  UpdatePager();
}

NotifyHostWindow::~NotifyHostWindow() {
  ui::KillAllTimeCallbacks(this);
  ReleaseCurrentCtrl();
}

std::vector<NotifyData*>& NotifyHostWindow::records() const { return session_.queue(); }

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
    session_.RemoveNotify(record);  // shows the next record or closes, through OnDataRemoved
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
  const ToastPlacement place =
      PlaceToast(screen->availableGeometry(), h, h + 4,
                 dynamic_cast<BuddyShowOnlineCtrl*>(current_ctrl_) != nullptr);
  list_.scroll_bar().setVisible(place.scroll_bar);
  setGeometry(place.rect);
  if (isHidden()) {
    PopUp();
  }
}

void NotifyHostWindow::RequestLayout() {
  // One pair for every toast of this kind: a burst of more than a handful of requests within
  // 201 ms is dropped; the last one scheduled places the window.
  static uint32_t last_tick = 0;
  static int counter = 0;
  const uint32_t now = ui::TickCount();
  const bool burst = now - last_tick < 201;
  if (burst && counter > static_cast<int>(last_tick & 7) + 4) {
    return;
  }
  if (!burst) {
    counter = 0;
  }
  ++counter;
  last_tick = now;
  ui::SetTimeCallback(this, 1, [this] { Layout(); }, kLayoutTimer);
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
  QAction* quiet = menu.addAction(QString::fromStdString(appdata::Translate("Switch to the quiet mode")));
  connect(quiet, &QAction::triggered, this, [this] {
    session_.client()->GetUserConfig().SetString("quiet.enable", "1");
    Close();
  });
  QString block = QString::fromStdString(appdata::Translate("Close %s pop remind"));
  block.replace(QStringLiteral("%s"), QString::fromUtf8(NotifyCategoryName(category)));
  QAction* block_action = menu.addAction(block);
  connect(block_action, &QAction::triggered, this, [this, category] {
    session_.client()->GetUserConfig().SetString("notify.block-" + category, "1");
    UpdatePager();
    Close();
  });
  menu.addSeparator();
  QAction* more = menu.addAction(QString::fromStdString(appdata::Translate("More Settings")));
  connect(more, &QAction::triggered, this, [this] { session_.client()->ShowConfigWindow(2); });
}

}  // namespace jwtalk
