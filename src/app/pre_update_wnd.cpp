/*
 * Shows the progress of a database upgrade in a small window driven by the updater's callbacks.
 * The total has to arrive before the steps, because each step computes its percentage from it. The
 * step that reaches the total schedules the window's deletion.
 */
#include "app/pre_update_wnd.h"

#include "skin/bind/skin_items.h"
#include "storage/db_updater.h"
#include "ui/ctrl_pos.h"
#include "ui/time_callback.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace jwtalk {
namespace {

QString ProgressText(int done, int count) {
  return QStringLiteral("正在更新本地数据库(%1/%2)").arg(done).arg(count);
}

}  // namespace

PreUpdateWnd::PreUpdateWnd(DBUpdater& updater) : text_(this), bar_(this) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  // The callbacks are stored in the updater and can outlive the window; this pointer turns null on
  // deletion, where a bare this would dangle.
  const QPointer<PreUpdateWnd> self(this);
  updater.WhenTotal = [self](int count) {
    if (self) self->SetTotal(count);
  };
  updater.WhenStep = [self](int index) {
    if (self) self->Step(index);
  };
  SetTitle(QStringLiteral("Zarn"));
  setWindowTitle(QStringLiteral("Zarn"));
  skin::SetSkin<ctrls::NcWindow>(this, "window_update");
  skin::ApplySkin<ctrls::ProgressCtrl>(&bar_, "update_progress");
  text_.setText(QStringLiteral("正在更新本地数据库..."));
  ui::Pos(text_).LeftPos(25, 200).VCenterPos(12, -2);
  bar_.Set(0, 100);
  ui::Pos(bar_).LeftPos(20, 246).VCenterPos(13, 20);
}

void PreUpdateWnd::Popup() {
  if (isVisible()) return;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect work = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  // The right and bottom edges lie 21 and 2 pixels inside the work area: 289 x 148.
  const int right = work.x() + work.width() - 21;
  const int bottom = work.y() + work.height() - 2;
  // A 1920 x 1080 work area at the origin gives right 1899 and bottom 1078, so the top-left corner
  // is (1610, 930).
  setGeometry(QRect(QPoint(right - 289, bottom - 148), QSize(289, 148)));
  show();
  raise();
}

void PreUpdateWnd::SetTotal(int count) {
  count_ = count;
  text_.setText(ProgressText(0, count));
}

void PreUpdateWnd::Step(int index) {
  if (count_ != 0) {
    // The index counts from 0: index 2 of 4 gives 3 * 100 / 4 = 75. The check above avoids a
    // division by zero.
    bar_.Set((index + 1) * 100 / count_, 100);
  }
  text_.setText(ProgressText(index + 1, count_));
  if (index + 1 == count_) {
    ui::SetTimeCallback(this, 500, [this] { deleteLater(); });
  }
}

}  // namespace jwtalk
