#include "feed/pic_video_layout.h"

#include "ctrls/async_head.h"
#include "ctrls/ctrl_stack.h"
#include "feed/feed_ctrl_base.h"
#include "feed/feed_info_panel.h"
#include "feed/feed_reply_list.h"
#include "ui/ctrl_pos.h"

namespace jwtalk {

namespace {

constexpr int kTop = 11;
constexpr int kContentGap = 6;
constexpr int kInfoGap = 4;
constexpr int kListGap = 2;

}  // namespace

int LayoutPicVideoParts(FeedCtrlBase& item) {
  const QWidget* head = item.head();
  const int head_left = head != nullptr ? head->geometry().left() : 0;
  const int head_right = head != nullptr ? head->geometry().right() + 1 : 0;
  const int head_bottom = head != nullptr ? head->geometry().bottom() + 1 : 0;
  TableCtrl& content = item.content();
  ui::Pos(content).HSizePos(head_right + 10, 10);
  FeedReplyList* list = item.reply_list();
  if (list != nullptr) {
    ui::Pos(*list).HSizePos(18, head_left);
  }
  FeedInfoPanel* info = item.info_panel();
  if (info != nullptr) {
    ui::Pos(*info).HSizePos(content.x() + 8, 26);
  }
  // The content's height at its new width, and the bottom edge it gets in this stack: an
  // item laid out for the first time has no earlier place to measure from.
  const int content_height = content.GetStdSize().height();
  const int content_bottom = kTop + content_height;
  const int gap =
      content_bottom > head_bottom ? kContentGap : head_bottom - content_bottom + kContentGap;
  const int list_height = list != nullptr ? list->sizeHint().height() : 0;
  return ctrls::StackCtrlsVert(
      {&content, info, list},
      {kTop, content_height, gap, item.info_height(), kInfoGap, list_height, kListGap}, {}, {0});
}

}  // namespace jwtalk
