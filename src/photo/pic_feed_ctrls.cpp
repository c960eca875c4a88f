/*
 * Builds the story item of a photo or video window and turns a photo's text into its caption. A
 * caption goes from SetCaption through MakeCaption into the caption view and takes no room until
 * OnImageReady marks it as shown. LayoutParts follows that state: without a visible caption it
 * uses the shared picture and video layout, otherwise it places the parts across first and then
 * stacks them downwards.
 */
#include "photo/pic_feed_ctrls.h"

#include "ctrls/async_head.h"
#include "ctrls/ctrl_stack.h"
#include "feed/feed_info_panel.h"
#include "feed/feed_reply_list.h"
#include "feed/pic_video_layout.h"
#include "social/qtf_escape.h"
#include "ui/ctrl_pos.h"

namespace jwtalk {
namespace {

constexpr int kLineLength = 20;
constexpr int kTipLineLength = 30;
constexpr int kTop = 11;
constexpr int kContentGap = 6;
constexpr int kInfoGap = 4;
constexpr int kOneLineHeight = 16;
constexpr int kOneLineGap = 6;
constexpr int kTwoLineGap = 10;
constexpr int kListGap = 2;

std::string Escaped(const QString& text) { return QtfEscape().Escape(text.toStdString()); }

}  // namespace

PicVideoFeedCtrlBase::PicVideoFeedCtrlBase(const Feed& feed, FeedSession* session, QWidget* parent)
    : FeedCtrlForWindow(feed, session, parent) {}

PicVideoFeedCtrlBase::~PicVideoFeedCtrlBase() = default;

int PicVideoFeedCtrlBase::LayoutParts() { return LayoutPicVideoParts(*this); }

PhotoCaption MakeCaption(const std::string& text) {
  QString caption = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // Line breaks go before anything is measured, so the shown lines are only those cut below.
  caption.replace(QLatin1Char('\n'), QStringLiteral("  "));
  PhotoCaption made;
  // An empty qtf tells SetCaption to leave the view as it is.
  if (caption.isEmpty()) {
    return made;
  }
  if (caption.size() > kLineLength) {
    const QString first = caption.left(kLineLength);
    QString second = caption.mid(kLineLength, kLineLength);
    if (caption.size() > 2 * kLineLength) {
      second += QStringLiteral("...");
    }
    // The text is cut first and escaped afterwards, so a cut can't split an escape and escapes
    // don't count towards the length. The bare "&" between the parts breaks the line. A caption of
    // 45 characters shows 1 to 20, then 21 to 40 with "..." after them.
    made.qtf = "[+80@(123) " + Escaped(first) + "&" + Escaped(second) + "]";
  } else {
    made.qtf = "[+80@(123) " + Escaped(caption) + "]";
  }
  // A text of 65 characters gives tip lines of 30, 30 and 5.
  for (qsizetype at = 0; at < caption.size(); at += kTipLineLength) {
    if (at != 0) {
      made.tip += QLatin1Char('\n');
    }
    made.tip += caption.mid(at, kTipLineLength);
  }
  return made;
}

PicFeedCtrlBase::PicFeedCtrlBase(const Feed& feed, FeedSession* session, QWidget* parent)
    : PicVideoFeedCtrlBase(feed, session, parent) {
  caption_.setParent(this);
  caption_.hide();
  if (feed.stype != 104) {
    SetCaption(feed.digest);  // a shared album's comes with the album's description
  }
}

PicFeedCtrlBase::~PicFeedCtrlBase() = default;

void PicFeedCtrlBase::SetCaption(const std::string& caption) {
  const PhotoCaption made = MakeCaption(caption);
  if (made.qtf.empty()) {
    return;
  }
  caption_.resize(kCaptionWidth, caption_.height());
  (void)caption_.SetQtf(made.qtf);
  caption_.setToolTip(made.tip);
  // Before the big picture shows, the text is only stored; OnImageReady does the layout then.
  if (caption_shown_) {
    DoRelayout();
  }
}

void PicFeedCtrlBase::OnImageReady() {
  caption_shown_ = true;
  caption_.setVisible(!caption_.toPlainText().isEmpty());
  DoRelayout();
}

int PicFeedCtrlBase::LayoutParts() {
  // isHidden() asks for the caption's own flag, so the answer doesn't depend on whether the window
  // is on screen yet.
  if (!caption_shown_ || caption_.isHidden()) {
    return PicVideoFeedCtrlBase::LayoutParts();
  }
  const QWidget* picture = head();
  const int head_left = picture != nullptr ? picture->geometry().left() : 0;
  // QRect's right() and bottom() name the last pixel inside, hence the 1 added.
  const int head_right = picture != nullptr ? picture->geometry().right() + 1 : 0;
  const int head_bottom = picture != nullptr ? picture->geometry().bottom() + 1 : 0;
  TableCtrl& table = content();
  ui::Pos(table).HSizePos(head_right + 10, 10);
  FeedReplyList* list = reply_list();
  if (list != nullptr) {
    ui::Pos(*list).HSizePos(18, head_left);
  }
  FeedInfoPanel* info = info_panel();
  if (info != nullptr) {
    // The info bar takes its left edge from the table, so the table must be placed before it.
    ui::Pos(*info).HSizePos(table.x() + 8, 26);
  }
  ui::Pos(caption_).LeftPos(kCaptionLeft, kCaptionWidth);
  const int caption_height = caption_.GetStdSize().height();
  const int content_height = table.GetStdSize().height();
  const int content_bottom = kTop + content_height;
  // The caption starts 6 pixels below the lower of content and head picture. With a content height
  // of 40 the content ends at 51; a head picture ending at 71 then gives a gap of 26, which puts
  // the caption at 77.
  const int gap =
      content_bottom > head_bottom ? kContentGap : head_bottom - content_bottom + kContentGap;
  // A one-line caption sits closer to the bar than a two-line one.
  const int info_gap = caption_height <= kOneLineHeight ? kOneLineGap : kTwoLineGap;
  const int list_height = list != nullptr ? list->sizeHint().height() : 0;
  // Gaps and heights alternate, from the gap above the content to the one below the comment list.
  return ctrls::StackCtrlsVert({&table, &caption_, info, list},
                               {kTop, content_height, gap, caption_height, info_gap, info_height(),
                                kInfoGap, list_height, kListGap},
                               {}, {0});
}

}  // namespace jwtalk
