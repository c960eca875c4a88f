/*
 * Shows the forward window and hands its outcome to the owner's callbacks. The constructor copies
 * what it needs from the feed into status_, prefill_ and shown_, fills the editor and the quote,
 * and lays the window out last. Publish runs the editor's text through MakeForwardPost and reports
 * the result. Whether the root option is hidden is state that Layout and Publish both read.
 */
#include "mainwnd/forward_status_wnd.h"

#include "appdata/translation_catalogue.h"
#include "skin/bind/skin_items.h"
#include "social/feed.h"
#include "ui/ctrl_pos.h"

#include <QTextCursor>

#include <algorithm>

namespace jwtalk {

namespace {

constexpr int kQuoteLeft = 55;
constexpr int kQuoteTop = 147;
constexpr int kOptionWidth = 200;
constexpr int kOptionHeight = 14;

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

// "Commenting to the" and the name as a label: the name shows as written (a "&" in it is no
// shortcut), one blank apart where the translated words end in a Latin letter.
QString OptionLabel(const char* key, const std::string& name) {
  QString label = Tr(key);
  // toLatin1() gives 0 for a character outside Latin-1, so a label ending in a Chinese character
  // gets no blank.
  if (!label.isEmpty() && label.back().toLatin1() != 0 && label.back().isLetter()) {
    label += QLatin1Char(' ');
  }
  return label + QString::fromStdString(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

RepubStatusWnd::RepubStatusWnd(MainWndClient& client, const Feed& feed)
    : PubStatusWnd(client, std::string()),
      status_(ForwardedStatus::FromFeed(feed)),
      prefill_(MakeForwardText(feed)),
      shown_(QuoteOfStatus(feed)) {
  title().setText(Tr("Forwarding state"));
  setWindowTitle(title().text());
  // The parts are members, not heap objects: they are destroyed before the QWidget base and leave
  // its child list then, so Qt does not delete them a second time.
  for (QWidget* child : std::initializer_list<QWidget*>{&quote_, &friend_option_, &root_option_}) {
    child->setParent(this);
  }
  ui::Pos(quote_).HSizePos(kQuoteLeft, 10);
  if (!status_.OffersRootComment()) {
    root_option_.hide();
  }
  if (!prefill_.empty()) {
    editor().SetUtf8(prefill_);
    editor().moveCursor(QTextCursor::Start);  // what the user types goes in front of it
  }

  quote_.WhenCell = [this](TdCtrl* cell) {
    cell->WhenLink = [this](const std::string& link) { OnQuoteLink(link); };
  };
  quote_.SetLayoutWidth(kQuoteWidth);
  quote_.SetAutoRelayout(false);
  quote_.SetHtml(MakeForwardQuoteHtml(shown_).c_str());
  ui::Pos(quote_).TopPos(kQuoteTop, 20);

  friend_option_.setChecked(true);
  friend_option_.setText(OptionLabel("Commenting to the", status_.author_name));
  root_option_.setChecked(false);
  root_option_.setText(OptionLabel("Comments to the original author", status_.root_author_name));
  for (ctrls::Option* option : {&friend_option_, &root_option_}) {
    option->setFocusPolicy(Qt::NoFocus);  // the editor keeps the caret
    skin::ApplySkin<ctrls::Option>(option, "status_pub_op1");
    // As wide as the label needs, a long name and its "&"s shown in full.
    QString plain = option->text();
    // For a name "A&B" the label holds "A&&B": the width of "AB" is taken off the size hint and
    // that of "A&B" put in its place.
    plain.remove(QLatin1Char('&'));
    const int shown = option->fontMetrics().horizontalAdvance(
        option->text().replace(QStringLiteral("&&"), QStringLiteral("&")));
    const int needed =
        option->sizeHint().width() - option->fontMetrics().horizontalAdvance(plain) + shown;
    ui::Pos(*option).LeftPos(kQuoteLeft, std::max(kOptionWidth, needed));
  }
  skin::ApplySkin<QWidget>(&quote_, "raw_status_frame");

  UpdateCounter();
  // A virtual call from the base constructor cannot reach this class's Layout, so it runs here,
  // once the quote and the options are filled.
  Layout();
}

RepubStatusWnd::~RepubStatusWnd() { quote_.WhenCell = nullptr; }

void RepubStatusWnd::Layout() {
  PubStatusWnd::Layout();
  const QMargins frame = quote_.contentsMargins();
  const int quote_height = quote_.GetStdSize().height() + frame.top() + frame.bottom();
  ui::Pos(quote_).TopPos(kQuoteTop, quote_height);
  // A quote 60 high puts the friend option at 212, the root option at 230 and the window's bottom
  // at 254, or at 236 without the root option.
  int y = kQuoteTop + quote_height + 5;
  ui::Pos(friend_option_).TopPos(y, kOptionHeight);
  // isHidden() rather than isVisible(): a child of a window not yet shown is never visible, though
  // it may not be hidden.
  if (!root_option_.isHidden()) {
    y += 18;
    ui::Pos(root_option_).TopPos(y, kOptionHeight);
  }
  resize(width(), y + 24);
}

void RepubStatusWnd::OnQuoteLink(const std::string& link) {
  if (WhenLink) {
    WhenLink(link, shown_.author_id, shown_.author_name);
  }
}

// prefill_ stays as it was, so Publish still splits the restored text at the original prefill.
void RepubStatusWnd::RestoreText(const std::string& text) {
  editor().SetUtf8(text);
  editor().moveCursor(QTextCursor::Start);
  UpdateCounter();
}

void RepubStatusWnd::Publish() {
  if (!length_ok()) {
    return;
  }
  const ForwardPost post = MakeForwardPost(status_, editor().GetUtf8(), prefill_,
                                           !friend_option_.isHidden() && friend_option_.isChecked(),
                                           !root_option_.isHidden() && root_option_.isChecked());
  if (WhenPublish) {
    WhenPublish(post.text, status_.status_id, status_.author_id);
  }
  for (const ForwardPost::Comment& comment : post.comments) {
    if (WhenComment) {
      WhenComment(comment.owner_id, comment.status_id, post.comment, comment.delay_ms);
    }
  }
  // Comes last because the calls above still read the window's members; nothing of the window is
  // touched after it.
  if (WhenClose) {
    WhenClose(false, false);
  }
}

}  // namespace jwtalk
