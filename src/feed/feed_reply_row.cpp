/*
 * Renders one comment into a table row and draws the floor number over its corner. The constructor
 * turns the comment into markup once and keeps the comment, which the list reads back when it
 * merges new arrivals. Afterwards the list's renumbering sets the number, which has its own small
 * widget.
 */
#include "feed/feed_reply_row.h"

#include "feed/feed_reply_rules.h"
#include "ui/ui_clock.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QStyle>
#include <QTextDocument>

#include <memory>
#include <string>

namespace jwtalk {
namespace {

constexpr int kNumberWidth = 30;
constexpr int kNumberHeight = 15;

}  // namespace

// The cell hook is set before the markup goes in, so that cells made from it get the link handler.
// A failed or empty rendering, or HTML that yields no cell, falls through to "-"; the other format
// is not tried.
FeedReplyTableCtrl::FeedReplyTableCtrl(const FeedReply& reply, bool not_self, QWidget* parent)
    : TableCtrl(parent),
      reply_(reply),
      created_(ui::TickCount()),
      layout_width_(ReplyLayoutWidth(reply.SplitBiz())) {
  SetAutoRelayout(false);
  SetLayoutWidth(layout_width_);
  WhenHeightChanged = [this] { NotifySizeChange(); };
  WhenCell = [this](TdCtrl* cell) {
    cell->WhenLink = [this](const std::string& link) {
      // Looked up at the click, because the list assigns WhenLink after the constructor has run.
      if (WhenLink) {
        WhenLink(link);
      }
    };
  };
  const std::string section = not_self ? "NOT_SELF" : "";
  std::string text;
  if (!reply_.htmltpl.empty() || reply_.template_.empty()) {
    if (reply_.Render(text, section) && !text.empty()) {
      PadEmptyLastFont(text);
      SetHtml(text.c_str());
      if (GetCellCount() > 0) {
        return;
      }
    }
  } else if (reply_.RenderQtf(text, section, /*show_content=*/true) && !text.empty()) {
    SetQtf(text.c_str());
    return;
  }
  SetQtf("-");
}

QSize FeedReplyTableCtrl::GetStdSize() const {
  return {layout_width_, ReplyRowHeight(TableCtrl::GetStdSize().height())};
}

// The given width is ignored, as the row is laid out at its fixed layout_width_.
int FeedReplyTableCtrl::heightForWidth(int /*width*/) const {
  return ReplyRowHeight(TableCtrl::GetStdSize().height());
}

FloorNumberText::FloorNumberText(QWidget* parent) : QWidget(parent) {}

void FloorNumberText::SetText(const QString& text) {
  text_ = text;
  update();
}

void FloorNumberText::paintEvent(QPaintEvent* /*event*/) {
  if (text_.isEmpty()) {
    return;
  }
  // As a centred plain-text label without frame or margin draws a left-to-right text.
  QPainter painter(this);
  style()->drawItemText(&painter, rect(), Qt::AlignCenter | Qt::TextForceLeftToRight, palette(),
                        isEnabled(), text_, foregroundRole());
}

FeedReplyAddTableCtrl::FeedReplyAddTableCtrl(const FeedReply& reply, bool not_self, QWidget* parent)
    : FeedReplyTableCtrl(reply, not_self, parent) {
  QFont font(QStringLiteral("SimSun"));
  font.setPixelSize(12);
  number_.setFont(font);
  // A palette, not a style sheet: a list holds hundreds of rows, and style sheets are costly.
  QPalette look = number_.palette();
  look.setColor(QPalette::WindowText, QColor(192, 192, 192));
  number_.setPalette(look);
  // Clicks on the number go to the row under it.
  number_.setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FeedReplyAddTableCtrl::SetNumber(int n) {
  if (n == number_shown_) {
    return;  // the list renumbers every row after each change: most keep theirs
  }
  number_shown_ = n;
  number_.SetText(n == 0 ? QString() : QStringLiteral("%1\u697c").arg(n));
}

void FeedReplyAddTableCtrl::resizeEvent(QResizeEvent* event) {
  FeedReplyTableCtrl::resizeEvent(event);
  // In a row 400 wide the number takes x from 370 to 400. Raising it keeps it above the row's
  // other child widgets.
  number_.setGeometry(width() - kNumberWidth, 0, kNumberWidth, kNumberHeight);
  number_.raise();
}

}  // namespace jwtalk
