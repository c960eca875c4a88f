/*
 * Sizes and places the parts of a story item for the story window and opens its share dialog.
 * CreateHeadCtrl fixes the head's position, and LayoutParts derives the left edge of the other
 * parts from it. OpenShareWindow needs the session's client and its share windows, and does
 * nothing without them.
 */
#include "feed/feed_ctrl_for_window.h"

#include "ctrls/async_head.h"
#include "ctrls/ctrl_stack.h"
#include "feed/feed_info_panel.h"
#include "feed/feed_reply_list.h"
#include "feed/feed_share_window.h"
#include "feed/feed_views_client.h"
#include "feed/work_area.h"
#include "ui/ctrl_pos.h"

namespace jwtalk {

// The width limit comes from the work area's height: 1000 px gives 700 - 10 = 690. It is computed
// once, so a later change of the work area does not reach it.
FeedCtrlForWindow::FeedCtrlForWindow(const Feed& feed, FeedSession* session, QWidget* parent)
    : FeedCtrlBase(feed, session, parent),
      max_content_width_(static_cast<int>(WorkAreaOf(*this).height() * 0.7) - 10) {}

FeedCtrlForWindow::~FeedCtrlForWindow() = default;

void FeedCtrlForWindow::CreateHeadCtrl(int size, bool with_actor_menu) {
  if (head_) {
    return;
  }
  FeedCtrlBase::CreateHeadCtrl(size, with_actor_menu);
  if (head_) {
    head_->move(size == 32 || size == 42 ? 18 : 9, 9);  // further in than a list item's
  }
}

// QRect::right() is the last pixel inside, hence the + 1: a head 42 wide at x 18 ends at 60 and
// the column starts at 70. The comment list's right margin repeats the head's left one.
int FeedCtrlForWindow::LayoutParts() {
  const int left = head_ ? head_->x() : 0;
  const int right = head_ ? head_->geometry().right() + 1 : 0;
  ui::Pos(content_).HSizePos(right + 10, 0);
  if (info_) {
    ui::Pos(*info_).HSizePos(right + 10, 26);
  }
  if (reply_list_) {
    ui::Pos(*reply_list_).HSizePos(right + 10, left);
  }
  const int list_height = reply_list_ ? reply_list_->sizeHint().height() : 0;
  return ctrls::StackCtrlsVert(
      {&content_, info_.get(), reply_list_.get()},
      {12, content_.GetStdSize().height(), 4, info_height_, 2, list_height, 2}, {}, {});
}

void FeedCtrlForWindow::OpenShareWindow() {
  FeedViewsClient* views = client();
  FeedShareWindows* windows = views != nullptr ? views->ShareWindows() : nullptr;
  if (windows == nullptr) {
    return;
  }
  FeedShareWindow* dialog = windows->Find(feed_.biz);
  // A dialog already open for this biz is reused and only centred again.
  if (dialog == nullptr) {
    dialog = windows->GetShareWindow(feed_, session_);
    dialog->Present();
  }
  // Over the story list, whose item this is.
  if (const QWidget* list = parentWidget()) {
    const QRect over(list->mapToGlobal(QPoint(0, 0)), list->size());
    QRect placed = dialog->geometry();
    placed.moveCenter(over.center());
    dialog->setGeometry(placed);
  }
  dialog->Present();
}

}  // namespace jwtalk
