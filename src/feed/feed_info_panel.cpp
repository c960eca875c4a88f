/*
 * Builds the bar of buttons and the time under a story, in a plain, a web and a toast form. The
 * base constructor creates the buttons the story's kind allows, fills in their counts and runs
 * BaseLayout, which turns the counts into slot widths. Each derived constructor then runs its own
 * layout over the result, so the last one to run decides where a shared control ends up. The count
 * setters change the tip, the label and the remembered count, but move nothing; new widths take
 * effect with the next layout.
 */
#include "feed/feed_info_panel.h"

#include "appdata/translation_catalogue.h"
#include "ctrls/ctrl_stack.h"
#include "ctrls/skin_binder.h"
#include "skin/data_loader.h"
#include "social/feed.h"
#include "social/feed_session.h"
#include "social/short_time.h"
#include "ui/ctrl_pos.h"

#include <QFontMetrics>

#include <algorithm>

namespace jwtalk {

namespace {

constexpr int kStatusStype = 502;

constexpr int kTop = 2;
constexpr int kHeight = 20;
constexpr int kToastLinkRight = 3;
constexpr char kButtonSkin[] = "feed_star_btn";

QImage SkinImage(const char* key) { return jwbase::GetSkinImage(key).image; }

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

std::unique_ptr<ctrls::Button> MakeButton(QWidget* parent, const char* image) {
  auto button = std::make_unique<ctrls::Button>(parent);
  button->SetImage(SkinImage(image));
  // A click on the bar leaves the keyboard focus where it was, for instance in a comment being
  // typed.
  button->setFocusPolicy(Qt::NoFocus);
  ctrls::ApplyButtonSkin(*button, kButtonSkin);
  return button;
}

// The tip is the word with the count right after it; the label the count alone.
void ShowCount(ctrls::Button& button, const QString& word, int count) {
  if (count > 0) {
    button.setToolTip(word + QString::number(count));
    button.setText(QString::number(count));
  } else {
    // At zero the label is cleared, so an earlier number does not linger beside the image. With a
    // count of 3 the word "Like" gives the tip "Like3" and the label "3".
    button.setToolTip(word);
    button.setText(QString());
  }
}

int TextWidth(const QWidget& ctrl, const QString& text) {
  return QFontMetrics(ctrl.font()).horizontalAdvance(text);
}

}  // namespace

// The slot grows with the number of digits: 0 shows no number and takes 18, 9 takes 34, 10 takes
// 39 and 99999 takes 60. From 100000 on it stays at 66. The limits have to agree with ShowCount,
// which shows a number only above zero.
int InfoButtonWidth(int count) {
  if (count == 0) return 18;
  if (count < 10) return 34;
  if (count < 100) return 39;
  if (count < 1000) return 44;
  if (count < 10000) return 52;
  if (count < 100000) return 60;
  return 66;
}

// The feed is kept as a pointer, not copied, while the session is used only during construction.
// The like, comment and forward buttons may be missing afterwards, so code that touches them has
// to allow for null; the time and the share button are created for every story.
FeedInfoPanel::FeedInfoPanel(const Feed* feed, FeedSession* session,
                             const std::string& comment_word, QWidget* parent)
    : QWidget(parent), feed_(feed), comment_word_(comment_word) {
  setAttribute(Qt::WA_TranslucentBackground);
  time_ = std::make_unique<ctrls::ClickTrackingCtrl<ctrls::StaticText>>(this);
  time_->setText(QString::fromStdString(FormatShortTime(feed->time, /*with_date=*/true)));
  QPalette grey = time_->palette();
  grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
  time_->setPalette(grey);
  if (feed->CanLike()) {
    like_ = MakeButton(this, feed->liked ? "feed_like_2" : "feed_like_1");
    // The larger of the session's count and the story's own wins: 12 stored against 9 in the story
    // shows 12. Without a session the -1 loses to any real count.
    const int stored = session != nullptr ? session->FillLikesCount(feed->biz) : -1;
    SetLikeCount(std::max(stored, feed->likescount), feed->liked);
  }
  if (feed->IsKnownKind()) {
    comment_ = MakeButton(this, "feed_reply_1");
    const int stored = session != nullptr ? session->GetReplyCount(feed->biz) : -1;
    SetReplyCount(std::max(stored, feed->replycount));
  }
  share_ = MakeButton(this, "feed_share_1");
  SetShareCount(feed->sharecount);
  if (feed->stype == kStatusStype) {
    forward_ = MakeButton(this, "feed_forward_1");
    forward_->setToolTip(Tr("Forwarding"));
  }
  // Has to come last, because the slot widths depend on which buttons exist and on the counts set
  // above.
  BaseLayout();
}

FeedInfoPanel::~FeedInfoPanel() = default;

void FeedInfoPanel::SetReplyCount(int count) {
  if (!comment_) {
    return;
  }
  reply_count_ = count;
  ShowCount(*comment_, QString::fromStdString(comment_word_), count);
}

// Does nothing when the story has no like button, so a caller need not check first. The liked flag
// selects the word for what a click would do next, "Unlike" for a story already liked.
void FeedInfoPanel::SetLikeCount(int count, bool liked) {
  if (!like_) {
    return;
  }
  like_count_ = count;
  ShowCount(*like_, Tr(liked ? "Unlike" : "Like"), count);
}

void FeedInfoPanel::SetShareCount(int count) {
  share_count_ = count;
  ShowCount(*share_, Tr("Share"), count);
}

// Accepts null so that the layouts can pass optional controls unchecked.
void FeedInfoPanel::PlaceVert(QWidget* ctrl) {
  if (ctrl != nullptr) {
    ui::Pos(*ctrl).TopPos(kTop, kHeight);
  }
}

int FeedInfoPanel::TimeTextWidth() const {
  // Every bar is laid out at least twice (made, then placed in its item): the text is measured
  // again only when it or its font changed.
  const QString text = time_->text();
  const QFont font = time_->font();
  // A negative width means not measured yet. The text and font are compared with the label's
  // present ones, so whoever changes the label has no cache to reset.
  if (time_width_ < 0 || text != time_measured_ || font != time_font_) {
    time_width_ = TextWidth(*time_, text);
    time_measured_ = text;
    time_font_ = font;
  }
  return time_width_;
}

void FeedInfoPanel::BaseLayout() {
  for (QWidget* ctrl : {static_cast<QWidget*>(like_.get()), static_cast<QWidget*>(comment_.get()),
                        static_cast<QWidget*>(share_.get()), static_cast<QWidget*>(forward_.get()),
                        static_cast<QWidget*>(time_.get())}) {
    PlaceVert(ctrl);
  }
  // Gaps and widths alternate, starting and ending with a gap. A status with 3 likes, 25 comments
  // and no shares gets slots of 34, 39, 18 and 18, so its buttons start at 0, 34, 73 and 91. The
  // time is stacked from the right end.
  ctrls::StackCtrlsHorz({like_.get(), comment_.get(), share_.get(), forward_.get()},
                        {0, InfoButtonWidth(like_count_), 0, InfoButtonWidth(reply_count_), 0,
                         InfoButtonWidth(share_count_), 0, forward_ ? InfoButtonWidth(0) : 0, 0},
                        {time_.get()}, {0, TimeTextWidth(), 0});
}

// The base constructor has already run BaseLayout, so WebLayout has to follow the creation of the
// link and replaces the positions of the time and the share button.
WebFeedInfoPanel::WebFeedInfoPanel(const Feed* feed, FeedSession* session,
                                   const std::string& comment_word, QWidget* parent)
    : FeedInfoPanel(feed, session, comment_word, parent) {
  if (feed->stype == 709) {
    view_ = std::make_unique<ctrls::LinkText>(this);
    view_->setText(Tr("View"));
    view_->SetStyle(&jwbase::GetDataLoader().GetOnce<skin::TextStyle>("feed_reply_link"));
  }
  WebLayout();
}

void WebFeedInfoPanel::WebLayout() {
  PlaceVert(time_.get());
  PlaceVert(view_.get());
  PlaceVert(share_.get());
  int gap = 0;
  int link_width = 0;
  if (view_) {
    // The link sits at the right end of a slot as wide as "Comment999".
    link_width = TextWidth(*view_, view_->text());
    // If the slot measures 80 and the link 30, the gap is 50. A translated link wider than the
    // slot would make the gap negative, hence the floor of 0. Without a link, gap and width are
    // both 0 and the share button stands alone at the right.
    gap = std::max(0, TextWidth(*view_, Tr("Comment999")) - link_width);
  }
  ctrls::StackCtrlsHorz({time_.get()}, {0, TimeTextWidth(), 0}, {view_.get(), share_.get()},
                        {gap, link_width, 0, InfoButtonWidth(share_count_), 0});
}

// Both base constructors have laid out their controls by now; the time is hidden rather than
// deleted because their layouts use it unconditionally.
NotiWebFeedInfoPanel::NotiWebFeedInfoPanel(const Feed* feed, FeedSession* session,
                                           const std::string& comment_word, QWidget* parent)
    : WebFeedInfoPanel(feed, session, comment_word, parent) {
  time_->hide();
  ToastWebLayout();
}

void NotiWebFeedInfoPanel::ToastWebLayout() {
  // Pins the bar itself to the top of its parent; the lines below place the link within it, 3 px
  // from the right edge instead of beside the share button.
  ui::Pos(*this).TopPos(0, kBarHeight);
  if (view_) {
    PlaceVert(view_.get());
    ctrls::StackCtrlsHorz({}, {0}, {view_.get()},
                          {kToastLinkRight, TextWidth(*view_, view_->text()), 0});
  }
}

}  // namespace jwtalk
