/*
 * Draws one item of the story list and turns mouse and focus events into actions on the session.
 * The constructor renders the content, adds the parts around it, then puts the close button and
 * the veil on top and lays everything out. An event filter on the children brings their clicks,
 * hover and focus changes back to the item, so it reacts as one surface. Focus changes end in
 * had_focus_, which both the background fill and the veil read, so a change must repaint both
 * widgets.
 */
#include "feed/feed_ctrl.h"

#include "ctrls/async_head.h"
#include "ctrls/button.h"
#include "ctrls/skin_binder.h"
#include "feed/feed_info_panel.h"
#include "skin/data_loader.h"
#include "social/feed_session.h"
#include "ui/ctrl_pos.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>

namespace jwtalk {

namespace {

constexpr int kNoticeHeadSize = 30;
constexpr int kStoryHeadSize = 38;

// The veil's colour bytes 62, 62, 62 at alpha 64, taken as premultiplied: a near-white veil.
QImage VeilImage() {
  QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
  // Premultiplied blending adds 62 to 191/255 of what lies below: white 255 becomes 62 + 191 =
  // 253, and black becomes 62. Dark text fades while the background hardly changes.
  image.setPixel(0, 0, qRgba(62, 62, 62, 64));
  return image;
}

bool HasFocusWithin(const QWidget& widget) {
  const QWidget* focus = QApplication::focusWidget();
  // isAncestorOf does not count the widget itself, hence the separate comparison.
  return focus != nullptr && (focus == &widget || widget.isAncestorOf(focus));
}

}  // namespace

// Drawn over the whole item after its children, letting the mouse through.
class FeedCtrl::Veil : public QWidget {
 public:
  explicit Veil(FeedCtrl& owner) : QWidget(&owner), owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    if (owner_.IsVeiled()) {
      static const QImage veil = VeilImage();
      QPainter painter(this);
      // The single pixel is stretched over the whole item.
      painter.drawImage(rect(), veil);
    }
  }

 private:
  FeedCtrl& owner_;
};

FeedCtrl::FeedCtrl(const Feed& feed, FeedSession* session, QWidget* parent)
    : FeedCtrlBase(feed, session, parent) {
  RefreshContent(1);
  // An item with a negative id gets the smaller head picture and no info panel.
  if (feed_.id >= 0) {
    CreateInfoPanel();
    CreateHeadCtrl(kStoryHeadSize, /*with_actor_menu=*/true);
  } else {
    CreateHeadCtrl(kNoticeHeadSize, /*with_actor_menu=*/true);
  }
  close_ = std::make_unique<ctrls::Button>(this);
  ui::Pos(*close_).RightPos(6, 10).TopPos(4, 10);
  ctrls::ApplyButtonSkin(*close_, "feed_close");
  close_->hide();
  // WhenDelete is looked up at the click, so the list can set it after the item is built.
  close_->WhenAction = [this] {
    if (WhenDelete) {
      WhenDelete();
    }
  };
  // The head is missing when the session has no views client. CreateHeadCtrl cleared its left
  // click, which is set here; the right click keeps the actor menu.
  if (head_) {
    head_->WhenClick = [this] {
      if (session_ != nullptr) {
        session_->SignalForwardToBuddy(feed_.actor, feed_.actorname);
      }
    };
  }
  veil_ = std::make_unique<Veil>(*this);
  veil_->setGeometry(rect());
  veil_->raise();
  // Must follow the creation of the parts, as only children that exist now get the filter.
  WatchChildren();
  RelayoutNow();
}

FeedCtrl::~FeedCtrl() {
  close_.reset();
  veil_.reset();
}

bool FeedCtrl::IsVeiled() const { return !feed_.unread && !feed_.starred && !had_focus_; }

void FeedCtrl::WatchChildren() {
  for (QWidget* child : findChildren<QWidget*>()) {
    // Removing the filter first keeps it single on each child, however often a resize calls this.
    child->removeEventFilter(this);
    child->installEventFilter(this);
  }
}

void FeedCtrl::OnFocusChanged() {
  const bool focus = HasFocusWithin(*this);
  if (focus != had_focus_) {
    had_focus_ = focus;
    update();
    veil_->update();
  }
}

void FeedCtrl::MouseIn() {
  close_->show();
  close_->raise();
  // The veil goes back above the button just raised; it lets the mouse through, so the button
  // still gets its clicks.
  veil_->raise();
  update();
}

void FeedCtrl::MouseOut() {
  close_->hide();
  update();
}

// Tests the cursor against the item's rectangle, so a cursor over a child still counts as inside.
bool FeedCtrl::IsMouseIn() const { return rect().contains(mapFromGlobal(QCursor::pos())); }

void FeedCtrl::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  jwbase::DataLoader& skin = jwbase::GetDataLoader();
  // The bottom pixel row is left out of the fills and kept for the line.
  const QRect above_line(0, 0, width(), height() - 1);
  if (had_focus_) {
    painter.fillRect(above_line, skin.Get<QColor>("feed_bg_sel_col", QColor(220, 232, 248)));
  } else if (hover()) {
    painter.fillRect(above_line, skin.Get<QColor>("feed_bg_mover_col", QColor(229, 240, 251)));
  }
  const QRect line(0, height() - 1, width(), 1);
  if (const QImage& image = jwbase::GetSkinImage("feed_bg_line").image; !image.isNull()) {
    painter.drawImage(line, image);
  } else {
    painter.fillRect(line, QColor(230, 230, 230));
  }
  // Looks in the session for the story this item refers to, by refbiz if set and by link
  // otherwise. The picture is drawn in the bottom right corner when the session does not have it.
  if (feed_.id < 0 && session_ != nullptr) {
    Feed story;
    const bool found = !feed_.refbiz.empty() ? session_->HasFeed(feed_.refbiz)
                                             : session_->GetFeedsByBiz(feed_.link, story);
    if (!found) {
      const QImage& ie = jwbase::GetSkinImage("feed_ie").image;
      painter.drawImage(width() - 6 - ie.width(), height() - 8 - ie.height(), ie);
    }
  }
}

void FeedCtrl::resizeEvent(QResizeEvent* event) {
  FeedCtrlBase::resizeEvent(event);
  // Done after the base class, whose relayout may change the height, so the veil gets the final
  // rectangle.
  veil_->setGeometry(rect());
  veil_->raise();
  WatchChildren();
}

void FeedCtrl::mousePressEvent(QMouseEvent* event) {
  if (!hasFocus()) {
    setFocus(Qt::MouseFocusReason);
  }
  FeedCtrlBase::mousePressEvent(event);
}

void FeedCtrl::mouseDoubleClickEvent(QMouseEvent* /*event*/) {
  if (session_ != nullptr) {
    session_->OpenFocusFeed(feed_);
  }
}

void FeedCtrl::focusInEvent(QFocusEvent* event) {
  FeedCtrlBase::focusInEvent(event);
  OnFocusChanged();
}

void FeedCtrl::focusOutEvent(QFocusEvent* event) {
  FeedCtrlBase::focusOutEvent(event);
  OnFocusChanged();
}

bool FeedCtrl::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      // Takes the focus only when it is outside the item, so a click elsewhere in the item does
      // not pull it out of a comment being typed.
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !HasFocusWithin(*this)) {
        setFocus(Qt::MouseFocusReason);
      }
      break;
    case QEvent::MouseButtonDblClick: {
      // Not on the close button, the head picture or the share button.
      const QWidget* share = info_ ? info_->share_button() : nullptr;
      if (watched != close_.get() && watched != head_.get() && watched != share &&
          session_ != nullptr) {
        session_->OpenFocusFeed(feed_);
      }
      break;
    }
    case QEvent::Enter:
    case QEvent::Leave:
      UpdateHover();
      break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      OnFocusChanged();
      break;
    default:
      break;
  }
  // No case consumes the event; the base class decides, and the child normally still receives it.
  return FeedCtrlBase::eventFilter(watched, event);
}

}  // namespace jwtalk
