/*
 * Holds one copy of a story and builds its item from a content table, an info panel, a head
 * picture and a comment list. When a part changes size, a relayout is posted that stacks the
 * parts, stores the resulting size and reports a change to the outside. Links clicked in the parts
 * meet in OnReplyLink, which offers them to one handler after another. Comments and likes go out
 * as network requests, and their success is written to the session. The flags laying_out_,
 * sending_reply_ and like_pending_ keep each of these activities from starting again while it
 * runs, so every way out must clear them.
 */
#include "feed/feed_ctrl_base.h"

#include "appdata/translation_catalogue.h"
#include "base/application_mailbox.h"
#include "base/async_http_request.h"
#include "base/html_entities.h"
#include "base/jwapi/rest_client.h"
#include "base/jwapi/status_set.h"
#include "base/thread_pool.h"
#include "contacts/contacts_client.h"
#include "ctrls/async_head.h"
#include "ctrls/ctrl_stack.h"
#include "feed/feed_info_panel.h"
#include "feed/feed_links.h"
#include "feed/feed_reply_list.h"
#include "feed/feed_share_window.h"
#include "feed/feed_views_client.h"
#include "net/logging.h"
#include "skin/data_loader.h"
#include "social/feed_session.h"
#include "social/feed_tasks.h"
#include "social/graph_posts.h"
#include "social/graph_settings.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"
#include "storage/jid_convert.h"
#include "ui/ctrl_pos.h"
#include "ui/time_callback.h"
#include "ui/utf16.h"

#include <QPointer>
#include <QResizeEvent>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <regex>

namespace jwtalk {

namespace {

constexpr int kDefaultWidth = 200;
// Width and height answered while no layout has produced a size.
constexpr int kUnknownSize = 50;
constexpr int kMaxCommentUnits = 140;
constexpr int kShareDelayMs = 100;
constexpr int kScrollDelayMs = 1000;  // a new comment list scrolls to its end after this
constexpr int kInfoPanelHeight = 22;
constexpr int kStatusStype = 502;

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

// `text` cut to at most `units` UTF-16 units, never inside a surrogate pair.
QString CutToUnits(const QString& text, size_t units) {
  const std::u16string cut = ui::Utf16Left(text.toStdU16String(), units);
  return QString::fromStdU16String(cut);
}

}  // namespace

bool IsImageOnlyStatusText(const std::string& text) {
  const size_t br = text.find("<br/>");
  if (br == std::string::npos) {
    return false;
  }
  const size_t font_end = text.find("</font>");
  if (font_end == std::string::npos || font_end < br) {
    return false;
  }
  const std::string part = text.substr(br, font_end - br);
  if (part.find("<img") == std::string::npos) {
    return false;
  }
  for (size_t at = part.find('>'); at != std::string::npos; at = part.find('>', at + 1)) {
    if (at + 1 >= part.size() || part[at + 1] != '<') {
      return false;
    }
  }
  return true;
}

// Prefers fbid and falls back to the story's own id. The whole text must be digits, optionally
// followed by an underscore and more digits: "12_34" passes, while an id of -5 gives an empty
// string, on which OnLikeClicked sends nothing. The check also means the result can go into a URL
// without escaping.
std::string LikeObjectId(const Feed& feed) {
  static const std::regex kObjectId("[0-9]+(_[0-9]+)?");
  const std::string id = !feed.fbid.empty() ? feed.fbid : std::to_string(feed.id);
  return std::regex_match(id, kObjectId) ? id : std::string();
}

FeedCtrlBase::FeedCtrlBase(const Feed& feed, FeedSession* session, QWidget* parent)
    : MouseMonitor<QWidget>(parent), feed_(feed), session_(session), content_(this) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::ClickFocus);
  content_.setGeometry(0, 0, 0, 100);
  content_.WhenHeightChanged = [this] { OnPartSizeChanged(); };
  content_.WhenCell = [this](TdCtrl* cell) { OnCellCreated(cell); };
}

FeedCtrlBase::~FeedCtrlBase() {
  if (reply_list_) {
    reply_list_->WhenSizeChange = nullptr;  // it goes first, without a relayout of the rest
    reply_list_.reset();
  }
  // The pending callbacks capture this item, so they must go before its members do.
  ui::KillAllTimeCallbacks(this);
  if (like_request_) {
    like_request_->Cancel();
  }
  content_.WhenHeightChanged = nullptr;
  content_.WhenCell = nullptr;
}

FeedViewsClient* FeedCtrlBase::client() const { return GetFeedViewsClient(session_); }

// Cells come into being as content is set, so each one gets its link handler here and not once in
// the constructor.
void FeedCtrlBase::OnCellCreated(TdCtrl* cell) {
  cell->WhenLink = [this](const std::string& link) { OnReplyLink(link); };
}

// Sets kind to 0 for HTML and 1 for Qtf, which tells RefreshContent which setter to use. HTML is
// chosen when the story has no template_ or has an htmltpl. Modes other than 0 and 1 fail before
// kind is set.
bool FeedCtrlBase::MakeContentQtf(std::string& out, int& kind, int mode) {
  if (mode != 0 && mode != 1) {
    return false;
  }
  const std::string section = mode == 1 ? "CONTENT" : "";
  if (feed_.template_.empty() || !feed_.htmltpl.empty()) {
    kind = 0;
    return feed_.Render(out, section);
  }
  kind = 1;
  return feed_.RenderQtf(out, section, mode == 1);
}

void FeedCtrlBase::RefreshContent(int mode) {
  std::string text;
  int kind = 0;
  if (!MakeContentQtf(text, kind, mode)) {
    content_.SetHtml("-");  // no table: the content stays as it was
  } else if (kind == 0) {
    if (feed_.stype == kStatusStype && IsImageOnlyStatusText(text)) {
      text.insert(text.find("</font>"), " ");
    }
    content_.SetHtml(text.c_str());
  } else {
    content_.SetQtf(text.c_str());
  }
  // Relayout updates the size without calling NotifySizeChange.
  Relayout();
}

// Takes over the panel and connects its buttons to this item. The like, comment and forward
// buttons may be null, but the share button is used unchecked, so a panel must have one. A null
// panel clears the bar and sets its height to 0. The caller lays out afterwards; until then the
// bar is 1 pixel wide.
void FeedCtrlBase::SetInfoPanel(std::unique_ptr<FeedInfoPanel> panel, int height) {
  info_ = std::move(panel);
  info_height_ = info_ ? height : 0;
  if (FeedInfoPanel* bar = info_.get()) {
    if (ctrls::Button* like = bar->like_button()) {
      like->WhenAction = [this] { OnLikeClicked(); };
    }
    if (ctrls::Button* comment = bar->comment_button()) {
      comment->WhenAction = [this] { OnCommentClicked(); };
    }
    bar->share_button()->WhenAction = [this] { PostOpenShareWindow(); };
    if (ctrls::Button* forward = bar->forward_button()) {
      forward->WhenAction = [this] {
        if (FeedViewsClient* views = client()) {
          views->ShowForwardWindow(feed_);
        }
      };
    }
    bar->setParent(this);
    bar->setGeometry(0, 0, 1, height);
    bar->Refresh();
    // setParent hides a widget, so it has to be shown again.
    bar->show();
  }
}

void FeedCtrlBase::DeleteInfoPanel() {
  info_.reset();
  info_height_ = 0;
}

void FeedCtrlBase::CreateInfoPanel() {
  // An existing panel is kept; to get a new one, call DeleteInfoPanel first.
  if (info_) {
    return;
  }
  const std::string comment = appdata::Translate("Comment");
  std::unique_ptr<FeedInfoPanel> panel;
  if (!feed_.IsShareKind() && feed_.stype == 709) {
    panel = std::make_unique<WebFeedInfoPanel>(&feed_, session_, "");
  } else {
    panel = std::make_unique<FeedInfoPanel>(&feed_, session_, comment);
  }
  SetInfoPanel(std::move(panel), kInfoPanelHeight);
}

// Does nothing if a head exists already or there is no views client, so head_ can stay null and
// its users have to check it.
void FeedCtrlBase::CreateHeadCtrl(int size, bool with_actor_menu) {
  FeedViewsClient* views = client();
  if (head_ || views == nullptr) {
    return;
  }
  head_ = std::make_unique<AsyncHeadCtrl>(views->GetHeadCtrlClient(), feed_.actor, size, this);
  head_->WhenClickLink = [this](const std::string& link) { OnReplyLink(link); };
  head_->setGeometry(9, 9, size, size);
  if (with_actor_menu) {
    // Removes the control's own left click; a derived class can set another one after this call.
    head_->WhenClick = nullptr;
    head_->SetRightClick([this] { ShowActorMenu(); });
  }
  head_->WhenSizeChange = [this] { OnPartSizeChanged(); };
  head_->show();
}

void FeedCtrlBase::SetReplyCount(int count) {
  // The item's copy is updated even without a comment button, because OnReplySent counts on from
  // it.
  feed_.replycount = count;
  if (info_ && info_->comment_button() != nullptr) {
    info_->SetReplyCount(count);
    info_->Refresh();
  }
}

void FeedCtrlBase::SetLikeCount(int count) {
  feed_.likescount = count;
  if (info_ && info_->like_button() != nullptr) {
    info_->SetLikeCount(count, feed_.liked);
    info_->Refresh();
  }
}

void FeedCtrlBase::SetShareCount(int count) {
  feed_.sharecount = count;
  if (info_) {
    info_->SetShareCount(count);
    info_->Refresh();
  }
}

void FeedCtrlBase::SetStarred(bool starred) { feed_.starred = starred; }

void FeedCtrlBase::SetLiked(bool liked) {
  if (liked == feed_.liked) {
    return;
  }
  feed_.liked = liked;
  if (ctrls::Button* like = info_ ? info_->like_button() : nullptr) {
    like->SetImage(jwbase::GetSkinImage(liked ? "feed_like_2" : "feed_like_1").image);
    // The tooltip names what the next click will do, so a liked story shows "Unlike".
    like->setToolTip(Tr(liked ? "Unlike" : "Like"));
  }
}

void FeedCtrlBase::OpenShareWindow() {
  FeedViewsClient* views = client();
  FeedShareWindows* windows = views != nullptr ? views->ShareWindows() : nullptr;
  if (windows == nullptr) {
    return;
  }
  windows->GetShareWindow(feed_, session_)->ShowAt(QRect(QPoint(-1, -1), QPoint(-1, -1)));
}

// The timer belongs to this item, so the destructor's KillAllTimeCallbacks drops a window that has
// not opened yet.
void FeedCtrlBase::PostOpenShareWindow() {
  ui::SetTimeCallback(
      this, kShareDelayMs, [this] { OpenShareWindow(); }, kShareTimer);
}

// Creates or deletes the comment list; asking for the present state changes nothing.
void FeedCtrlBase::ShowReplyList(bool show) {
  if (show == (reply_list_ != nullptr)) {
    return;
  }
  if (show) {
    reply_list_ = std::make_unique<FeedReplyList>(&feed_, session_, client(), this);
    reply_list_->setGeometry(-1000, -1000, 100, 500);  // off screen until laid out
    reply_list_->LinkCallback = [this](const std::string& link) { OnReplyLink(link); };
    reply_list_->reply_panel().WhenSend = [this](int64_t reply_to_uid, const std::string& prefix,
                                                 const std::string& text) {
      SendReply(reply_to_uid, QString::fromStdString(prefix), QString::fromStdString(text));
    };
    reply_list_->WhenSizeChange = [this] { OnPartSizeChanged(); };
    OfferForward(reply_list_->reply_panel());
    // The list shows its own edit panel only while no other one was set through SetReplyPanel.
    reply_list_->ShowReplyPanel(reply_panel_ == nullptr);
    reply_list_->show();
    ui::SetTimeCallback(
        this, kScrollDelayMs,
        [this] {
          // The list may have been closed again during the delay.
          if (reply_list_) {
            reply_list_->ScrollToEnd();
          }
        },
        kScrollTimer);
  } else {
    reply_list_.reset();
  }
  if (!laying_out_) {
    RelayoutNow();
  }
}

// A panel set here takes precedence over the one in the comment list, which is hidden meanwhile.
// Passing null brings the list's own panel back.
void FeedCtrlBase::SetReplyPanel(FeedReplyEditPanel* panel) {
  reply_panel_ = panel;
  if (panel != nullptr) {
    OfferForward(*panel);
  }
  if (reply_list_) {
    reply_list_->ShowReplyPanel(panel == nullptr);
  }
}

FeedReplyEditPanel* FeedCtrlBase::reply_panel() const {
  if (reply_panel_ != nullptr) {
    return reply_panel_;
  }
  return reply_list_ ? &reply_list_->reply_panel() : nullptr;
}

void FeedCtrlBase::FocusReplyEdit() {
  if (FeedReplyEditPanel* panel = reply_panel()) {
    panel->edit().setFocus(Qt::OtherFocusReason);
  }
}

QString FeedCtrlBase::GetTitleText() const {
  const std::string message = jwbase::DecodeHtmlEntitiesInString(feed_.statusraw);
  if (!message.empty()) {
    return QString::fromStdString(feed_.actorname + ": " + message);
  }
  // Without a status message the title comes from the first content cell. Line feeds are dropped
  // and carriage returns become spaces, so "a\r\nb" gives "a b" with a single space.
  QString text = QString::fromStdWString(content_.GetFirstCellText());
  text.remove(QLatin1Char('\n'));
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  return text;
}

// ---- Layout ----

int FeedCtrlBase::LayoutParts() {
  // QRect::right() is the last pixel inside, hence the + 1: a head at x 9 with width 38 ends at
  // 47, and the content starts at 57. Without a head it starts at 10.
  const int head_right = head_ ? head_->geometry().right() + 1 : 0;
  ui::Pos(content_).HSizePos(head_right + 10, 0);
  if (info_) {
    ui::Pos(*info_).HSizePos(content_.x(), 26);
  }
  if (reply_list_) {
    ui::Pos(*reply_list_).HSizePos(10, 0);
  }
  const int list_height = reply_list_ ? reply_list_->sizeHint().height() : 0;
  // The numbers alternate between gaps and heights: 12 above the content, then 2 after each part.
  // A missing comment list is passed as null with height 0.
  const int stacked = ctrls::StackCtrlsVert(
      {&content_, info_.get(), reply_list_.get()},
      {12, content_.GetStdSize().height(), 2, info_height_, 2, list_height, 2}, {}, {10});
  const int head_bottom = head_ ? head_->geometry().bottom() + 1 : 0;
  // The item always reaches 4 pixels below the head, however short the text: a head from 9 to 47
  // gives at least 51.
  return std::max(stacked, head_bottom + 4);
}

void FeedCtrlBase::Relayout() {
  if (laying_out_) {
    return;
  }
  const int w = width() > 0 ? width() : kDefaultWidth;
  // Covers the resize calls and the placing of the parts, whose size events would otherwise start
  // a layout inside this one.
  laying_out_ = true;
  if (width() <= 0) {
    resize(w, std::max(height(), 1));
  }
  const int h = LayoutParts();
  cached_ = QSize(w, h);
  if (height() != h) {
    resize(w, h);
  }
  laying_out_ = false;
}

QSize FeedCtrlBase::GetStdSize() {
  if (cached_.width() <= 0 || cached_.height() <= 0) {
    return {kUnknownSize, kUnknownSize};
  }
  return cached_;
}

QSize FeedCtrlBase::sizeHint() const {
  return cached_.width() > 0 && cached_.height() > 0 ? cached_ : QSize(kUnknownSize, kUnknownSize);
}

void FeedCtrlBase::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only a new width calls for a layout; the height is a result of it.
  if (!laying_out_ && event->size().width() != event->oldSize().width()) {
    RelayoutNow();
  }
}

void FeedCtrlBase::OnPartSizeChanged() {
  if (!laying_out_) {
    // Until the posted layout runs, the size hint falls back to the placeholder. Emptying the size
    // also makes that layout see a difference and call NotifySizeChange, even if the item ends up
    // as large as before, unless another layout comes first.
    cached_ = QSize();
    PostRelayout();
  }
}

void FeedCtrlBase::PostRelayout() {
  // Posted and not run directly, so the part that reports its size finishes its own work first.
  ui::SetTimeCallback(
      this, 0, [this] { DoRelayout(); }, kRelayoutTimer);
}

void FeedCtrlBase::DoRelayout() {
  if (!laying_out_) {
    RelayoutNow();
  }
}

// Must not be called during a layout: Relayout would return at once, leaving the size empty, and
// that would be reported as a change. Callers check laying_out_ for this reason.
void FeedCtrlBase::RelayoutNow() {
  const QSize before = cached_;
  cached_ = QSize();
  Relayout();
  if (cached_ != before) {
    NotifySizeChange();
  }
}

// ---- Links ----

void FeedCtrlBase::OnReplyLink(const std::string& clicked) {
  std::string link = WithoutProfileDash(clicked);
  if (!hasFocus()) {
    setFocus(Qt::MouseFocusReason);
  }
  const std::optional<AppLink> app = ParseAppLink(link);
  FeedViewsClient* views = client();
  if (!app) {
    // The first handler that accepts the link ends the search: the story itself, then a profile,
    // then whatever OnOtherLink adds. A link nobody accepts is opened through the contacts client.
    if (OnContentLink(link) || OnActorLink(link) || OnOtherLink(link)) {
      return;
    }
    if (views != nullptr) {
      OpenStoryLink(views->GetContactsClient(), link);
    }
    return;
  }
  if (app->command == "replytofeed") {
    // A reply link works only while the comment list is shown, even if a separate edit panel is
    // set.
    FeedReplyEditPanel* panel = reply_list_ ? reply_panel() : nullptr;
    if (panel == nullptr) {
      return;
    }
    if (const std::optional<ReplyTarget> target = ParseReplyToFeed(app->argument)) {
      panel->edit().SetReplyTo(target->uid, target->name);
    }
    // The edit gets the focus even when the argument names no valid reply target.
    panel->edit().setFocus(Qt::OtherFocusReason);
    return;
  }
  if (views != nullptr) {
    views->OpenTalkToLink({app->command, app->argument});
  }
}

bool FeedCtrlBase::OnContentLink(const std::string& clicked) {
  std::string link = clicked;
  constexpr std::string_view kContinue = "#continueread";
  if (link.ends_with(kContinue)) {
    // The marker is cut off so that the rest can equal the story's own link.
    link.erase(link.size() - kContinue.size());
  }
  bool matched = false;
  // An item with a negative id first tries to have the session show the story behind its link. If
  // that fails, the link still goes through the check by kind below.
  if (feed_.id < 0 && !feed_.link.empty() && feed_.link == link && session_ != nullptr &&
      session_->ShowFeed(feed_)) {
    matched = true;
  }
  if (!matched) {
    if (!feed_.IsKnownKind()) {
      return false;
    }
    matched = MatchesStoryLink(feed_, link);
  }
  if (!matched) {
    return false;
  }
  if (session_ != nullptr) {
    session_->OpenFocusFeed(feed_);
  }
  return true;
}

bool FeedCtrlBase::OnActorLink(const std::string& link) {
  // Pages name a user by the positive id, stories and contacts by the negated one.
  if (const std::optional<int64_t> uid = ProfileDoId(link)) {
    // The signs differ between the two sources, so 42 on a page and -42 in the story are the same
    // user.
    if (std::abs(*uid) == std::abs(feed_.actor) && session_ != nullptr) {
      session_->SignalForwardToBuddy(feed_.actor, feed_.actorname);
      return true;
    }
    return false;
  }
  const std::optional<int64_t> uid = ProfilePhpId(link);
  FeedViewsClient* views = client();
  DataManager* model = views != nullptr ? views->GetContactsClient().GetDataManager() : nullptr;
  if (!uid || model == nullptr || session_ == nullptr) {
    return false;
  }
  // Brings either sign to the negated form used by contacts: 42 and -42 both give -42.
  const int64_t actor = *uid < 0 ? *uid : -*uid;
  Buddy* buddy = model->GetBuddy(UidToJidText(std::to_string(actor)));
  // Only friends are handled here; for anyone else the link goes on to the next handler.
  if (buddy == nullptr || !model->IsFriend(buddy)) {
    return false;
  }
  session_->SignalForwardToBuddy(actor, buddy->GetDisplayName());
  return true;
}

// ---- Comments ----

void FeedCtrlBase::SendReply(int64_t reply_to_uid, const QString& reply_to_name,
                             const QString& text) {
  FeedViewsClient* views = client();
  // One comment at a time: further ones are dropped until OnReplySent clears the flag.
  if (sending_reply_ || views == nullptr || session_ == nullptr) {
    return;
  }
  // The limit counts UTF-16 units: 139 letters followed by an emoji make 141 units, and the cut
  // leaves the 139 letters, not half an emoji.
  const std::string comment = CutToUnits(text, kMaxCommentUnits).toStdString();
  FeedReplyRequest request;
  request.feed = feed_;
  request.reply_to = reply_to_uid;
  request.lead_text = reply_to_name.isEmpty() ? std::string() : reply_to_name.toStdString() + " ";
  request.text = comment;
  // Composed before sending, so that OnReplySent can add the same reply to the list without
  // loading it.
  const FeedReply reply = session_->ComposeReply(request);
  sending_reply_ = true;
  // The token and the story are copied here because the pool thread must not touch the item's
  // members. The QPointer is only carried along there and is tested back on the application's
  // side.
  const std::string token = views->GetAccessToken().Reveal();
  QPointer<FeedCtrlBase> self(this);
  Feed story = feed_;
  // The Graph request blocks: it runs on the pool, and its answer comes back if the item is
  // still there.
  const bool posted = views->GetThreadPool().Post([self, story, token, comment, reply] {
    const bool accepted = kerv::PostComment(story, token, comment);
    jwbase::PostToApplication([self, accepted, reply] {
      if (self) {
        self->OnReplySent(accepted, reply);
      }
    });
  });
  if (!posted) {
    // With no task on the pool, OnReplySent will not come, so the flag has to be cleared here or
    // the item could send no more comments.
    sending_reply_ = false;
  }
}

void FeedCtrlBase::OfferForward(FeedReplyEditPanel& panel) {
  if (feed_.stype != kStatusStype) {
    return;
  }
  panel.option().setText(Tr("Forwarding"));
  panel.option().show();
  panel.WhenOptionSend = [this](const std::string& text) { ForwardAsStatus(text); };
}

void FeedCtrlBase::ForwardAsStatus(const std::string& comment) {
  FeedViewsClient* views = client();
  std::shared_ptr<jwapi::RestClient> rest = views != nullptr ? views->GetRestClient() : nullptr;
  if (rest == nullptr) {
    return;
  }
  // The limit applies to the comment and the repost text together, so a long comment pushes the
  // repost text out at the end.
  const std::string status =
      CutToUnits(QString::fromStdString(comment + views->MakeRepostText(feed_)), kMaxCommentUnits)
          .toStdString();
  const std::string biz = feed_.biz;
  // The REST call blocks: it runs on the pool, and only its failure is told, in the log.
  (void)views->GetThreadPool().Post([rest = std::move(rest), status, biz] {
    jwapi::StatusResponse out;
    if (rest->SetStatus(out, status, 0, 0) != 0 || out.code != 0) {
      net::LogLine(net::LogSeverity::kWarning)
          << "story " << biz << ": the forward as a status failed (" << out.code << ")";
    }
  });
}

void FeedCtrlBase::OnReplySent(bool accepted, const FeedReply& reply) {
  // Cleared on failure too, so the user can send again.
  sending_reply_ = false;
  if (!accepted || session_ == nullptr) {
    return;
  }
  if (!session_->IsFocused(feed_.biz)) {
    session_->SetFocus(feed_.biz, true);
  }
  if (reply_list_) {
    reply_list_->AddReply(reply);
    reply_list_->ScrollToEnd();
  }
  // A negative count is taken as 0, so the first comment then gives 1.
  session_->SetReplyCount(feed_.biz, std::max(feed_.replycount, 0) + 1);
}

// ---- Likes ----

void FeedCtrlBase::OnLikeClicked() {
  FeedViewsClient* views = client();
  // Clicks are ignored while a request runs, since its outcome decides whether the next one likes
  // or unlikes.
  if (like_pending_ || views == nullptr) {
    return;
  }
  const std::string object = LikeObjectId(feed_);
  if (object.empty()) {
    net::LogLine(net::LogSeverity::kWarning) << "story " << feed_.biz << ": no object to like";
    return;
  }
  const std::string token =
      QUrl::toPercentEncoding(QString::fromStdString(views->GetAccessToken().Reveal()))
          .toStdString();
  const std::string url = kerv::GetGraphSettings().graph_api + "/" + object +
                          "/likes?method=" + (feed_.liked ? "delete" : "post") +
                          "&access_token=" + token;
  // The request object is made once and reused; connecting on every click would run the handler
  // several times per answer.
  if (!like_request_) {
    like_request_ = std::make_unique<jwbase::AsyncHttpRequest>();
    like_request_->SignalComplete.connect(this, &FeedCtrlBase::OnLikeRequestDone);
  }
  like_request_->SetUrl(url);
  // Set before Start, so that an answer arriving at once finds the flag set and clears it.
  like_pending_ = true;
  like_request_->Start();
}

void FeedCtrlBase::OnLikeRequestDone(int status, const std::string& /*body*/) {
  OnLikeDone(status);
}

void FeedCtrlBase::FinishLikeForTesting(int status) {
  if (like_pending_) {
    like_request_->Cancel();
    // OnLikeClicked connects only when it creates the request, so the connection is made again
    // here for the object that stays in use.
    like_request_->SignalComplete.connect(this, &FeedCtrlBase::OnLikeRequestDone);
    OnLikeDone(status);
  }
}

void FeedCtrlBase::OnLikeDone(int status) {
  like_pending_ = false;
  // After any other status the item keeps its old state, and the user can click again.
  if (status != 200 || session_ == nullptr) {
    return;
  }
  // Read before SetLiked flips the field, so that the item and the session get the same new value.
  const bool liked = feed_.liked;
  // Unliking 5 gives 4, and unliking 0 stays at 0.
  const int count = std::max(0, feed_.likescount + (liked ? -1 : 1));
  const std::string biz = feed_.biz;
  // The item shows the change at once, so that the next click undoes it; the session keeps it
  // and tells the other views of the story.
  SetLiked(!liked);
  SetLikeCount(count);
  session_->SetLikesCount(biz, count);
  session_->SetLiked(biz, !liked);
}

void FeedCtrlBase::OnCommentClicked() {
  if (session_ != nullptr) {
    session_->OpenFocusFeed(feed_);
  }
}

void FeedCtrlBase::OnFavoriteClicked() {
  if (session_ != nullptr) {
    // Only the session is told; feed_.starred stays as it is until SetStarred is called.
    session_->SetStarred(feed_.biz, !feed_.starred);
  }
}

}  // namespace jwtalk
