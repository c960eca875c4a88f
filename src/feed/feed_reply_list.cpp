/*
 * Keeps the rows in step with several sources of comments. The first fetch and the later ones fill
 * loaded_, which a timer turns into rows a few at a time from the cursor drain_; comments handed
 * over in bulk wait in incoming_ and become rows in timed slices. Each source ends in
 * PlaceReplyRow, which asks the rules where a comment goes, between a BeginUpdate and the
 * EndUpdate made by FinishPlacing. Relayout then splits the height among rows, bar and comment box
 * and tells the holder.
 */
#include "feed/feed_reply_list.h"

#include "appdata/translation_catalogue.h"
#include "base/async_http_request.h"
#include "contacts/contacts_client.h"
#include "feed/feed_reply_row.h"
#include "feed/feed_reply_rules.h"
#include "feed/feed_views_client.h"
#include "skin/bind/skin_items.h"
#include "skin/ctrl_styles.h"
#include "skin/data_loader.h"
#include "social/feed_comments.h"
#include "social/feed_session.h"
#include "storage/jid_convert.h"
#include "ui/time_callback.h"
#include "ui/ui_clock.h"

#include <QElapsedTimer>
#include <QImage>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace jwtalk {
namespace {

enum Timer : int { kDrainTimer = 1, kScrollTimer = 2, kIncomingTimer = 3, kScrollBarTimer = 4 };

constexpr int kDrainMs = 10;
constexpr int kDrainBatch = 3;
constexpr int kScrollDelayMs = 100;
constexpr int kScrollBarCheckMs = 600;
// How long one turn of the event loop may spend making rows of comments handed over at once:
// well inside a frame.
constexpr qint64 kSliceNs = 6'000'000;
constexpr int kMinRowsHeight = 10;
constexpr int kRowSpacing = 1;
constexpr char kAllComments[] = "10000";

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

}  // namespace

// `story` is dereferenced here and must not be null, while `session` and `client` are tested
// first. Without a client self_uid_ stays 0, and PlaceReplyRow compares that 0 with a comment's
// ruid.
FeedReplyList::FeedReplyList(Feed* story, FeedSession* session, FeedViewsClient* client,
                             QWidget* parent)
    : QWidget(parent), story_(story), session_(session), client_(client) {
  rows_.SetSpacing(0, kRowSpacing);
  rows_.WhenSizeChange = [this] { Relayout(); };
  // The bar starts hidden and is shown or hidden a while after the rows' height last changed:
  // rows made a slice at a time do not repaint it at every slice.
  rows_.auto_hide_bar = false;
  connect(&rows_.scroll_bar(), &QScrollBar::rangeChanged, this, [this] {
    ui::SetTimeCallback(
        this, kScrollBarCheckMs, [this] { UpdateScrollBar(); }, kScrollBarTimer);
  });
  skin::ApplySkin<QWidget>(&rows_.scroll_bar(), "ScrollBar");
  if (client_ != nullptr) {
    self_uid_ = JidTextToUid(client_->GetContactsClient().GetOwnJid());
    panel_.SetClient(client_);
  }
  skin::ApplySkin<QWidget>(&panel_.edit(), "feed_reply_edit");
  skin::ApplySkin<ctrls::Button>(&panel_.button(), "reply_button");
  panel_.hide();

  skin::ApplySkin<QWidget>(&view_all_, "feed_reply_view_frame");
  link_.SetImage(jwbase::GetSkinImage("feed_reply_1").image, 4);
  link_.SetStyle(&jwbase::GetDataLoader().GetOnce<skin::TextStyle>("viewallcomment"));
  link_.WhenClick = [this] { LoadComments(); };
  UpdateViewAll(story_->replycount);
  LoadComments();
  UpdateViewAll(story_->replycount);
  if (session_ != nullptr) {
    (void)session_->GetReplyCount(story_->biz);  // brings the stored count up to date
  }
}

// Timers and requests go first, since both call back into this object. The rows come last:
// PlaceReplyRow makes them with plain new, and Clear deletes those that are left.
FeedReplyList::~FeedReplyList() {
  ui::KillAllTimeCallbacks(this);
  // The fetches end here: nothing is delivered to a list that is gone.
  if (request_ != nullptr) request_->Cancel();
  if (newer_ != nullptr) newer_->Cancel();
  rows_.Clear(/*delete_items=*/true);
}

FeedReplyAddTableCtrl& FeedReplyList::row(int i) const {
  return *static_cast<FeedReplyAddTableCtrl*>(rows_.GetItem(i));
}

bool FeedReplyList::fetch_done() const { return request_ != nullptr && request_->done(); }

void FeedReplyList::UpdateViewAll(int count) {
  view_all_.setVisible(row_count() < count);
  Relayout();
}

void FeedReplyList::SetReplyCount(int count, int mode) {
  if (mode == 2) {
    view_all_.hide();
    Relayout();
    return;
  }
  if (mode == 0) {
    link_.setText(Tr(" View all ") + QString::number(count) + Tr(" Comments"));
    link_.WhenClick = [this] { LoadComments(); };
  } else {
    LoadComments();
  }
  UpdateViewAll(count);
}

// Serves two purposes: the first call starts the fetch, each later one, including that of
// OnCommentsLoaded, hides the bar and starts the drain. loading_started_ is not reset, so the
// whole list is requested once in this object's life.
void FeedReplyList::LoadComments() {
  if (loading_started_) {
    view_all_.hide();
    Relayout();
    StartDrain();
    return;
  }
  loading_started_ = true;
  link_.setText(Tr(" Loading..."));
  std::string url;
  kerv::RequestComments(*story_, kAllComments, url);
  request_ = std::make_unique<jwbase::AsyncHttpRequest>();
  request_->SetUrl(url);
  request_->SignalComplete.connect(this, &FeedReplyList::OnCommentsLoaded);
  request_->Start();
}

void FeedReplyList::OnCommentsLoaded(int status, const std::string& body) {
  if (status != 200) {
    return;  // " Loading..." stays; nothing is retried
  }
  loaded_.clear();
  kerv::BuildFeedReplies(body, *story_, loaded_);
  LoadComments();
  story_->replycount = static_cast<int32_t>(loaded_.size());
}

void FeedReplyList::LoadNewerComments() {
  if (newer_ != nullptr) {
    newer_queued_ = true;  // one more run after this one, however many notices came
    return;
  }
  // The last entry is taken as the newest, so loaded_ has to stay in order of time.
  const int64_t since = loaded_.empty() ? 0 : loaded_.back().timestamp;
  std::string url;
  kerv::RequestNewerComments(*story_, since, url);
  newer_ = std::make_unique<jwbase::AsyncHttpRequest>();
  newer_->SetUrl(url);
  newer_->SignalComplete.connect(this, &FeedReplyList::OnNewerLoaded);
  newer_->Start();
}

// Moving newer_ into the callback empties it at once, so the queued run at the end passes the test
// in LoadNewerComments. The request must outlive this call because it is still emitting the signal
// that led here. A failed fetch adds nothing but still lets the queued one run.
void FeedReplyList::OnNewerLoaded(int status, const std::string& body) {
  // The request is released after its signal returns.
  ui::SetTimeCallback(
      this, 0, [request = std::shared_ptr<jwbase::AsyncHttpRequest>(std::move(newer_))] {}, -1);
  if (status == 200) {
    std::vector<FeedReply> newer;
    kerv::BuildFeedReplies(body, *story_, newer);
    loaded_.insert(loaded_.end(), newer.begin(), newer.end());
    StartDrain();
  }
  if (newer_queued_) {
    newer_queued_ = false;
    LoadNewerComments();
  }
}

// A running drain picks up whatever was appended to loaded_, so no second timer is set.
// OnDrainTimer does not set the timer again but kills it when done: the negative delay makes it
// repeat.
void FeedReplyList::StartDrain() {
  if (!ui::ExistsTimeCallback(this, kDrainTimer)) {
    ui::SetTimeCallback(
        this, -kDrainMs, [this] { OnDrainTimer(); }, kDrainTimer);
  }
}

// Takes up to three comments a tick: with 10 loaded, drain_ goes 3, 6, 9, 10 and the fourth tick
// ends the timer. drain_ keeps its value afterwards, so comments appended later are drained
// without going over the old ones.
void FeedReplyList::OnDrainTimer() {
  const int end = std::min(static_cast<int>(loaded_.size()), drain_ + kDrainBatch);
  rows_.BeginUpdate();
  Placed placed = Placed::kNot;
  while (drain_ < end) {
    placed = std::max(placed, PlaceReplyRow(loaded_[static_cast<size_t>(drain_++)]));
  }
  FinishPlacing(placed);
  ScrollToEnd();
  if (drain_ >= static_cast<int>(loaded_.size())) {
    ui::KillTimeCallback(this, kDrainTimer);  // restarted when more arrive
  }
}

// New comments join the queue behind any still waiting, so they become rows in the order they were
// handed over.
void FeedReplyList::AddReplies(const std::vector<FeedReply>& replies) {
  view_all_.hide();
  incoming_.insert(incoming_.end(), replies.begin(), replies.end());
  AddIncomingSlice();
}

void FeedReplyList::AddIncomingSlice() {
  QElapsedTimer slice;
  slice.start();
  rows_.BeginUpdate();
  Placed placed = Placed::kNot;
  while (!incoming_.empty()) {
    const FeedReply reply = std::move(incoming_.front());
    incoming_.pop_front();
    placed = std::max(placed, PlaceReplyRow(reply));
    // Tested after a row is made, so each slice takes at least one comment off the queue even if a
    // single row needs longer than 6 ms.
    if (slice.nsecsElapsed() >= kSliceNs) {
      break;
    }
  }
  FinishPlacing(placed);
  if (!incoming_.empty()) {
    ui::SetTimeCallback(
        this, 0, [this] { AddIncomingSlice(); }, kIncomingTimer);
  }
}

void FeedReplyList::AddReply(const FeedReply& reply) {
  rows_.BeginUpdate();
  FinishPlacing(PlaceReplyRow(reply));
}

// Closes the update the caller opened, so each BeginUpdate must be followed by one call. `placed`
// is the largest value of the batch: one comment ignored and one put inside give kInside, which
// repaints without scrolling.
void FeedReplyList::FinishPlacing(Placed placed) {
  Renumber();
  rows_.EndUpdate();
  Relayout();
  if (placed == Placed::kAtEnd) {
    ui::SetTimeCallback(
        this, kScrollDelayMs, [this] { ScrollToEnd(); }, kScrollTimer);
  }
  if (placed != Placed::kNot) {
    refresh_.Post(200, 500, [this] { update(); });
  }
}

FeedReplyList::Placed FeedReplyList::PlaceReplyRow(const FeedReply& reply) {
  const bool stored = reply.text.empty();
  if (stored) {
    if (!IsUsableStoredReply(reply)) {
      return Placed::kNot;
    }
    view_all_.hide();
  }
  // The records hold views into the rows' own replies, so they must be read before a row is
  // deleted. The placement that comes back is plain numbers and does not depend on them.
  std::vector<ReplyRowInfo> infos;
  infos.reserve(static_cast<size_t>(row_count()));
  for (int i = 0; i < row_count(); ++i) {
    const FeedReplyAddTableCtrl& r = row(i);
    infos.push_back(
        {r.confirmed(), r.reply().biz, r.reply().rid, r.reply().fid, r.reply().text, r.created()});
  }
  const ReplyPlacement place = PlaceReply(infos, reply, self_uid_, ui::TickCount());
  if (place.ignore) {
    return Placed::kNot;
  }
  // Counted with the old row still in the list. With stored rows at 0 and 1, pending ones at 2 and
  // 3, index 2 and replace 3, deleting row 3 leaves slot 2 where it was.
  const int index = place.index;
  if (place.replace >= 0) {
    // The pending row the stored comment confirms; it lies at or after `index`.
    delete rows_.GetItem(place.replace);
  }
  // Made without a parent, as the list view takes its items: the row's cells join its window
  // once, with the row, rather than one by one.
  auto* added = new FeedReplyAddTableCtrl(reply, reply.ruid != self_uid_);
  added->WhenLink = [this](const std::string& link) {
    if (LinkCallback) LinkCallback(link);
  };
  rows_.InsertItem(added, index);
  return index < 0 ? Placed::kAtEnd : Placed::kInside;
}

void FeedReplyList::Renumber() {
  std::vector<bool> confirmed;
  for (int i = 0; i < row_count(); ++i) {
    confirmed.push_back(row(i).confirmed());
  }
  const std::vector<int> numbers = NumberRows(confirmed);
  for (int i = 0; i < row_count(); ++i) {
    row(i).SetNumber(numbers[static_cast<size_t>(i)]);
  }
}

void FeedReplyList::ScrollToEnd() {
  QScrollBar& bar = rows_.scroll_bar();
  bar.setValue(bar.maximum());
  if (row_count() > 0) {
    rows_.SetAnchor(row_count() - 1);
  }
}

void FeedReplyList::UpdateScrollBar() {
  rows_.ShowScrollBar(rows_.scroll_bar().maximum() > 0);  // the rows are taller than the list
}

void FeedReplyList::ShowReplyPanel(bool show) {
  panel_.setVisible(show);
  Relayout();
}

int FeedReplyList::RowsHeight() const {
  int total = 0;
  for (int i = 0; i < row_count(); ++i) {
    total += rows_.StdHeight(rows_.GetItem(i)) + kRowSpacing;  // the list counts each gap
  }
  return std::max(kMinRowsHeight, total);
}

QSize FeedReplyList::sizeHint() const {
  int height = RowsHeight();
  // isHidden reports an explicit hide; isVisible would be false until the window itself shows, and
  // the hint would be too small before that.
  if (!view_all_.isHidden()) height += kViewAllHeight;
  if (!panel_.isHidden()) height += panel_.GetStdSize().height();
  return {400, height};
}

// Works from the bottom up: at a height of 400 with a box of 60 and the bar shown, the box starts
// at 340, the bar at 315, and the rows get what is above. The holder is told last, when the parts
// are in place.
void FeedReplyList::Relayout() {
  const int w = width();
  int bottom = height();
  if (!panel_.isHidden()) {
    bottom -= panel_.GetStdSize().height();
    panel_.setGeometry(0, bottom, w, panel_.GetStdSize().height());
  }
  if (!view_all_.isHidden()) {
    bottom -= kViewAllHeight;
    view_all_.setGeometry(0, bottom, w, kViewAllHeight);
    link_.setGeometry(10, (kViewAllHeight - 22) / 2, std::max(0, w - 20), 22);
  }
  rows_.setGeometry(0, 0, w, std::max(kMinRowsHeight, bottom));
  updateGeometry();
  NotifySizeChange();
}

void FeedReplyList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Relayout();
}

}  // namespace jwtalk
