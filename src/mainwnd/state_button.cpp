/*
 * Paints a presence picture with an arrow beside it and opens a menu filled by the client on a
 * click. menu_ is set while the menu is open, and another call of OpenMenu does nothing until
 * aboutToHide has cleared it.
 */
#include "mainwnd/state_button.h"

#include "appdata/image_lists.h"
#include "appdata/presence_icons.h"
#include "mainwnd/main_wnd_client.h"
#include "skin/bind/skin_items.h"

#include <QMenu>
#include <QPainter>

namespace jwtalk {

namespace {

constexpr int kGap = 2;  // between the presence picture and the arrow

}  // namespace

StateButton::StateButton(MainWndClient& client, QWidget* parent)
    : ClickTrackingCtrl<ctrls::StaticText>(parent),
      client_(client),
      arrow_(appdata::ApplicationRes().Get("drop_down_arrow")) {
  hide();
  setCursor(Qt::PointingHandCursor);
  WhenClick = [this] { OpenMenu(); };
  skin::ApplySkin<ctrls::StaticText>(this, "main_namestate");
}

StateButton::~StateButton() {
  // The menu has no parent, so an open one is deleted here. It is disconnected first, or its
  // hiding could call the handler on a button already being destroyed.
  if (QMenu* menu = menu_.data()) {
    QObject::disconnect(menu, nullptr, this, nullptr);
    delete menu;
  }
}

void StateButton::SetShow(int show) {
  presence_ = appdata::GetPresenceIconName(show, "jwtalk");
  // The size hint depends on the picture, so the layout is told as well as the painting.
  updateGeometry();
  update();
}

void StateButton::OpenMenu() {
  if (menu_ != nullptr) {
    return;
  }
  auto* menu = new QMenu();
  menu_ = menu;
  client_.BuildStatusMenu(*menu);
  menu->addSeparator();
  menu->addSeparator();
  client_.BuildProfileMenu(*menu);
  client_.BuildAccountMenu(*menu);
  QObject::connect(menu, &QMenu::aboutToHide, this, [this, menu] {
    // Cleared before WhenMenu is called, so that handler already sees the menu as closed and may
    // open a new one.
    menu_ = nullptr;
    // A chosen command runs after the menu hid: the menu goes once the event is done.
    menu->deleteLater();
    if (WhenMenu) {
      WhenMenu(false);
    }
  });
  if (WhenMenu) {
    WhenMenu(true);
  }
  menu->popup(mapToGlobal(QPoint(0, height())));
}

QSize StateButton::sizeHint() const {
  return {presence_.width() + kGap + arrow_.width(), std::max(presence_.height(), arrow_.height())};
}

void StateButton::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  int x = 0;
  if (!presence_.isNull()) {
    painter.drawImage(x, (height() - presence_.height()) / 2, presence_);
    x += presence_.width() + kGap;
  }
  painter.drawImage(x, (height() - arrow_.height()) / 2, arrow_);
}

}  // namespace jwtalk
