/*
 * Shows the stories of one mode as a sorted list of item controls and keeps it in step with the
 * session. Choosing a mode reloads the list: a first page is queried, a few items are made at
 * once, and timers add the rest and further pages as the user nears the end. Two cursors remember
 * how far the inserted stories reach, so the next query can continue from there. A map from each
 * story's biz to its item prevents duplicates and lets the session's signals find the item they
 * concern. After detaching from the session the list stays empty.
 */
#include "feed/feed_list.h"

#include "appdata/translation_catalogue.h"
#include "config/stat_config.h"
#include "ctrls/prompt.h"
#include "feed/feed_ctrl.h"
#include "feed/feed_focus_ctrl.h"
#include "net/logging.h"
#include "skin/bind/skin_items.h"
#include "social/fb_data_manager.h"
#include "social/feed_templates.h"
#include "social/feed_urls.h"
#include "ui/time_callback.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

namespace jwtalk {

namespace {

// The fill timer adds at most one story per tick, so the event loop gets its turn between items.
constexpr int kFillMs = 1;
constexpr int kRefreshMs = 10000;
constexpr int kBatchMs = 200;
constexpr int kBatchSize = 5;
constexpr int kReloadCountWide = 6;    // modes 0 and 1
constexpr int kReloadCountNarrow = 3;  // every other mode
constexpr int kEmptyImageMaxTop = 100;
constexpr char kStatId[] = "100180";

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

int64_t NowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

// Modes outside 0 to 8 behave as mode 0.
int Effective(int mode) { return mode >= 0 && mode <= FeedList::kRelationStories ? mode : 0; }

// Whether `widget` is `ancestor` or lies inside it.
bool IsWithin(const QWidget* widget, const QWidget* ancestor) {
  return widget != nullptr && (widget == ancestor || ancestor->isAncestorOf(widget));
}

}  // namespace

FeedList::FeedList(FeedSession* session, QWidget* parent)
    : ctrls::TimeAccumulateUserEvent<ctrls::ListView>(parent), session_(session) {
  scroll_focus_into_view = false;
  ctrls::AddFrame(*this, scroll_top_frame_);
  // The cursor starts at the present, so the first page begins with the latest stories.
  time_cursor_ = NowSeconds();
  ConnectSession();
  // The connection is kept because the destructor has to cut it before anything else is torn down.
  scroll_watch_ = connect(&scroll_bar(), &QScrollBar::valueChanged, this, [this] { OnScroll(); });
  scroll_top_.setFocusPolicy(Qt::NoFocus);
  scroll_top_.WhenAction = [this] { scroll_bar().setValue(scroll_bar().minimum()); };
  stat_name = QString::fromLatin1(kStatId);
  WhenStat = [](const QString& /*key*/, uint32_t ms) { jwbase::StatConfig().Add(kStatId, ms); };
  skin::ApplySkin<QWidget>(&scroll_bar(), "ScrollBar");
  skin::ApplySkin<ctrls::Button>(&scroll_top_, "scroll_topbtn");
  // The loading frame stays until OnFirstFeedsLoaded removes it; with the first news already
  // stored it is not added.
  if (session_ != nullptr && !session_->FirstNewsStored()) {
    ctrls::AddFrame(*this, loading_);
  }
  ui::SetTimeCallback(
      this, -kRefreshMs, [this] { OnRefreshTimer(); }, kRefreshTimer);
}

FeedList::~FeedList() {
  // Clearing the items below can move the scroll bar, and OnScroll would then start the fill timer
  // in a list that is being destroyed.
  disconnect(scroll_watch_);
  Detach();
  ui::KillAllTimeCallbacks(this);
  // The frames' controls are members: they leave the list before its children are deleted.
  ctrls::RemoveFrame(*this, loading_);
  ctrls::RemoveFrame(*this, scroll_top_frame_);
}

void FeedList::ConnectSession() {
  if (session_ == nullptr) {
    return;
  }
  session_->SignalFeedAdded.connect(this, &FeedList::OnFeedAdded);
  session_->SignalAllFeedsRead.connect(this, &FeedList::OnAllRead);
  session_->SignalAllNoticesRead.connect(this, &FeedList::OnAllRead);
  session_->SignalStoryNoticesRead.connect(this, &FeedList::OnNoticesReadByLink);
  session_->SignalFeedReadChanged.connect(this, &FeedList::OnFeedReadChanged);
  session_->SignalStarredChanged.connect(this, &FeedList::OnStarredChanged);
  session_->SignalFocusChanged.connect(this, &FeedList::OnFocusChanged);
  session_->SignalLikedChanged.connect(this, &FeedList::OnLikedChanged);
  session_->SignalReplyCountChanged.connect(this, &FeedList::OnReplyCountsChanged);
  session_->SignalLikesCountChanged.connect(this, &FeedList::OnLikesCountsChanged);
  session_->SignalShareCountChanged.connect(this, &FeedList::OnShareCountsChanged);
  session_->SignalFocusTimeChanged.connect(this, &FeedList::OnFocusTimeChanged);
  session_->SignalNewsFeedLoaded.connect(this, &FeedList::OnFirstFeedsLoaded);
}

// Cuts the list off from the session, which must still be alive here because the finder is removed
// from it. A second call finds session_ null and returns early.
void FeedList::Detach() {
  ui::KillTimeCallback(this, kFillTimer);
  ui::KillTimeCallback(this, kRefreshTimer);
  ui::KillTimeCallback(this, kBatchTimer);
  pending_.clear();
  if (session_ == nullptr) {
    return;
  }
  disconnect_all();
  if (find_token_ != 0) {
    session_->WhenFindShownFeed.Remove(find_token_);
    find_token_ = 0;
  }
  Reset();  // the items point at the session too
  session_ = nullptr;
  show_empty_ = true;
  update();
}

// --- What the list shows ---------------------------------------------------------------------

void FeedList::ShowMode(int mode) {
  mode_ = mode;
  filter_.clear();
  Reload();
}

void FeedList::ShowBuddySet(const std::set<int64_t>& kinds) {
  // Asking again for the set already shown keeps the items and the scroll position; ShowMode, by
  // contrast, reloads each time.
  if (mode_ == kStoriesOfKinds && kinds == filter_) {
    return;
  }
  mode_ = kStoriesOfKinds;
  // The caller may pass the list's own filter_, which needs no copying.
  if (&kinds != &filter_) {
    filter_ = kinds;
  }
  Reload();
}

void FeedList::ShowOneBuddy(int64_t actor) {
  mode_ = kStoriesOfActor;
  filter_ = {actor};
  Reload();
}

bool FeedList::Insertable(const Feed& feed) {
  // The biz must not be empty because it is the key of items_. A negative id is allowed: notices
  // have one.
  return feed.id != 0 && feed.actor != 0 && feed.type >= 0 && !feed.biz.empty() &&
         !feed.content.empty() && feed.IsStory();
}

bool FeedList::Accepts(const Feed& feed) const {
  const auto kind_in_filter = [&] {
    if (filter_.empty()) {
      return true;
    }
    // A filter holds either types or stypes, and its smallest member tells which: {103, 110} is
    // compared with stype, {1, 3} with type. A set mixing both ranges is read as types.
    const int64_t kind = *filter_.begin() >= 100 ? feed.stype : feed.type;
    return filter_.contains(kind);
  };
  switch (Effective(mode_)) {
    case kStarred:
      return feed.starred;
    case kNotices:
      return feed.id < 0;
    case kReadStories:
      return feed.id >= 0 && !feed.unread;
    case kFocused:
      return session_ != nullptr && session_->IsFocused(feed.biz);
    case kStoriesOfActor:
      return filter_.size() == 1 && feed.actor == *filter_.begin() && feed.id >= 0;
    case kOwnStories:
    case kRelationStories:
      return true;
    default:
      return feed.id >= 0 && kind_in_filter();
  }
}

// Queries the next stories of the mode. Favourites and followed items ignore both cursor and count
// and come back whole, so callers drop what is already shown. Own stories continue from the id
// cursor, the other modes from the time cursor. Loading moves neither cursor; that happens in
// AddFeed, so a page that is thrown away skips nothing.
std::vector<Feed> FeedList::LoadPage(int count) {
  if (session_ == nullptr || count <= 0) {
    return {};
  }
  static const std::string kUnread = "unread = 1";
  static const std::string kRead = "unread = 0";
  switch (Effective(mode_)) {
    case kStarred:
      return session_->QueryStarredFeeds();
    case kNotices:
      return session_->QueryUnreadFeeds(time_cursor_, count);
    case kReadStories:
      return session_->QueryFeedsByType(filter_, time_cursor_, count, &kRead);
    case kFocused: {
      // The focus times are fetched once per story and sorted along with it, instead of being
      // asked for at each comparison. The order is ascending, the same as InsertPos keeps in this
      // mode.
      std::vector<Feed> page = session_->QueryFeedsByBizList(-1);
      std::vector<std::pair<int64_t, Feed>> timed;
      timed.reserve(page.size());
      for (Feed& feed : page) {
        // std::move is only a cast here: the story is moved inside emplace_back, after its biz has
        // been read for the focus time.
        timed.emplace_back(session_->GetFocusTime(feed.biz), std::move(feed));
      }
      std::stable_sort(timed.begin(), timed.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      page.clear();
      for (auto& entry : timed) {
        page.push_back(std::move(entry.second));
      }
      return page;
    }
    case kStoriesOfActor:
      // This mode needs exactly one actor in the filter; with none or several it shows nothing.
      return filter_.size() == 1
                 ? session_->QueryFeedsOfActor(*filter_.begin(), time_cursor_, count)
                 : std::vector<Feed>();
    case kOwnStories:
      return session_->QueryFeedsOfActorById(kerv::FBDataManager::Instance().data().me.id,
                                             id_cursor_, count);
    case kRelationStories:
      return session_->QueryUnreadRelationFeeds(time_cursor_, count);
    default:
      return session_->QueryFeedsByType(filter_, time_cursor_, count, &kUnread);
  }
}

// --- Items -------------------------------------------------------------------------------------

const char* FeedList::DeleteTip(int mode) {
  switch (Effective(mode)) {
    case kStarred:
      return "Cancel collection";
    case kNotices:
      return "Close";
    case kFocused:
      // CreateItemCtrl takes the empty text as a sign to set no tooltip.
      return "";
    default:
      return "Delete";
  }
}

const char* FeedList::DeleteQuestion(int mode) {
  return Effective(mode) == kStarred ? "Delete this news feed in favorite?"
                                     : "Delete this news feed?";
}

// Finds the place by binary search, so the items must already be in order: falling story time, or
// rising focus time among the followed items. A story goes ahead of those with an equal key. With
// times 50, 40, 30 and a new 40, the middle item 40 moves high to 1, then 50 moves low to 1, and
// the answer is 1. An item that is no FeedCtrl ends the search with -1.
int FeedList::InsertPos(const Feed& feed) {
  const bool by_focus = Effective(mode_) == kFocused;
  const int64_t key =
      by_focus ? (session_ != nullptr ? session_->GetFocusTime(feed.biz) : 0) : feed.time;
  int low = 0;
  int high = GetCount();
  while (low < high) {
    const int middle = low + (high - low) / 2;
    const auto* item = dynamic_cast<const FeedCtrl*>(GetItem(middle));
    if (item == nullptr) {
      return -1;
    }
    const bool before =
        by_focus ? session_->GetFocusTime(item->feed().biz) >= key : item->feed().time <= key;
    if (before) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

// Takes the story by value because refreshing the template writes to it; the control is built from
// the refreshed copy. The control still has to be put into the list by InsertItemCtrl.
FeedCtrlBase* FeedList::CreateItemCtrl(Feed feed) {
  if (session_ != nullptr && session_->GetTemplates()) {
    session_->GetTemplates()->RefreshHtmlTemplate(feed);
  }
  const int mode = Effective(mode_);
  FeedCtrl* ctrl =
      mode == kFocused ? new FeedFocusCtrl(feed, session_) : new FeedCtrl(feed, session_);
  const char* tip = DeleteTip(mode);
  if (ctrl->close_button() != nullptr && *tip != '\0') {
    ctrl->close_button()->setToolTip(Tr(tip));
  }
  // False takes the story out of the favourites or the followed items when OnDeleteFeed hands it
  // to SetStarred or SetFocus.
  const bool flag = mode != kStarred && mode != kFocused;
  // The prompt runs after the click: the item may be gone by the time it is answered.
  ctrl->WhenDelete = [list = QPointer<FeedList>(this), feed, flag] {
    QTimer::singleShot(0, list, [list, feed, flag] {
      if (list) list->OnDeleteFeed(feed, flag);
    });
  };
  return ctrl;
}

// Places the control and registers it under its biz; the two must go together, or signals would
// not find the item. The cursors are left alone, so callers that page through stories go through
// AddFeed.
void FeedList::InsertItemCtrl(FeedCtrlBase* ctrl) {
  (void)InsertItem(ctrl, InsertPos(ctrl->feed()));
  items_[ctrl->feed().biz] = ctrl;
}

void FeedList::AddFeed(const Feed& feed) {
  // Stories can arrive twice, from a query and from the session's signal; the later one is dropped
  // here.
  if (!Insertable(feed) || items_.contains(feed.biz)) {
    return;
  }
  const int mode = Effective(mode_);
  // The finder is registered with the first story inserted, and the token keeps it from being
  // added again after a reload. Detach removes it.
  if (mode != kStarred && mode != kNotices && mode != kFocused && inserted_ == 0 &&
      find_token_ == 0 && session_ != nullptr) {
    find_token_ = session_->WhenFindShownFeed.Add(
        [this](const std::string& key, Feed& found) { FindShownFeed(key, found); });
  }
  FeedCtrlBase* ctrl = CreateItemCtrl(feed);
  // This must be read before the insertion, which makes the count at least 1.
  const bool was_empty = GetCount() == 0;
  BeginUpdate();
  InsertItemCtrl(ctrl);
  show_empty_ = false;
  if (was_empty) {
    update();
  }
  EndUpdate();
  // The first item takes the keyboard focus only when the focus is already in this window, so a
  // story arriving in the background does not pull it away from another one.
  if (was_empty && IsWithin(QApplication::focusWidget(), window())) {
    ctrl->setFocus();
  }
  // Zero means no story yet. Positive ids move the cursor down, negative ones up, towards zero in
  // both cases: 90, 70, 80 leave it at 70, and -90, -70 leave it at -70.
  if (id_cursor_ == 0) {
    id_cursor_ = feed.id;
  } else if (id_cursor_ > 0) {
    id_cursor_ = std::min(id_cursor_, feed.id);
  } else {
    id_cursor_ = std::max(id_cursor_, feed.id);
  }
  time_cursor_ = std::min<int64_t>(time_cursor_, feed.time);
  // Counts insertions since the last Reset; removing an item does not lower it.
  ++inserted_;
}

std::vector<FeedCtrlBase*> FeedList::Items() const {
  std::vector<FeedCtrlBase*> items;
  for (int i = 0; i < GetCount(); ++i) {
    if (auto* item = dynamic_cast<FeedCtrlBase*>(GetItem(i))) {
      items.push_back(item);
    }
  }
  return items;
}

FeedCtrlBase* FeedList::FindItem(const std::string& biz) const {
  const auto it = items_.find(biz);
  return it != items_.end() ? it->second : nullptr;
}

void FeedList::FindShownFeed(const std::string& key, Feed& feed) const {
  // A key without an underscore is compared with the fbid, any other with the actor's absolute
  // value and the id: actor -12 and id 345 make "12_345". If no item matches, `feed` keeps what
  // the caller put in.
  const bool by_fbid = key.find('_') == std::string::npos;
  for (const FeedCtrlBase* item : Items()) {
    const Feed& shown = item->feed();
    const bool match =
        by_fbid ? shown.fbid == key
                : std::to_string(std::llabs(shown.actor)) + "_" + std::to_string(shown.id) == key;
    if (match) {
      feed = shown;
      return;
    }
  }
}

// --- Filling -----------------------------------------------------------------------------------

void FeedList::Reset() {
  Clear(/*delete_items=*/true);
  // The map's pointers lead to the controls just deleted, so it is emptied along with them.
  items_.clear();
  id_cursor_ = 0;
  inserted_ = 0;
  time_cursor_ = NowSeconds();
}

// Starts the current mode from scratch. What an earlier filling left behind, in pending_ or in the
// two timers, has to go first, or stories of the old mode would land in the new list.
void FeedList::Reload() {
  ++reload_count_;
  // The empty picture stays hidden until a filling has ended with no item.
  show_empty_ = false;
  pending_.clear();
  items_.clear();
  ScrollTo(0);
  // This comes after ScrollTo, since the scroll handler can start the fill timer itself.
  StopFill();
  ui::KillTimeCallback(this, kBatchTimer);  // a batch of the previous filling
  Reset();
  const int mode = Effective(mode_);
  AddFeedsd2(LoadPage(kPageSize), mode == kAllStories || mode == kStoriesOfKinds
                                      ? kReloadCountWide
                                      : kReloadCountNarrow);
  update();
  // The fill timer may run while batches of the first page are still waiting. Both can bring the
  // same story, which AddFeed then refuses.
  StartFill();
}

// Inserts the first `count` stories now and leaves the others to the batch timer, which calls back
// with -1 for the usual batch size. From 14 stories and a count of 6, 6 go in at once, 5 after 200
// ms and the last 3 after 200 ms more. Refused stories count towards the batch as well. Each batch
// scrolls the list back to the top.
void FeedList::AddFeedsd2(std::vector<Feed> feeds, int count) {
  const size_t take = std::min(feeds.size(), static_cast<size_t>(count > 0 ? count : kBatchSize));
  for (size_t i = 0; i < take; ++i) {
    if (Insertable(feeds[i]) && Accepts(feeds[i])) {
      AddFeed(feeds[i]);
    }
  }
  feeds.erase(feeds.begin(), feeds.begin() + static_cast<std::ptrdiff_t>(take));
  ScrollTo(0);
  if (!feeds.empty()) {
    // The shared pointer lets the callback move the stories on to the next batch; a vector
    // captured by value would be const inside the lambda.
    auto rest = std::make_shared<std::vector<Feed>>(std::move(feeds));
    ui::SetTimeCallback(
        this, kBatchMs, [this, rest] { AddFeedsd2(std::move(*rest), -1); }, kBatchTimer);
  }
  net::LogLine(net::LogSeverity::kInfo) << "FeedList::AddFeedsd2 " << __FILE__ << ":" << __LINE__;
}

// The existence of the timer is the filling state; there is no separate flag to keep in step.
bool FeedList::filling() const { return ui::ExistsTimeCallback(this, kFillTimer); }

bool FeedList::idle() const { return !filling() && !ui::ExistsTimeCallback(this, kBatchTimer); }

void FeedList::StartFill() {
  if (session_ != nullptr) {
    ui::SetTimeCallback(
        this, -kFillMs, [this] { OnFillTimer(); }, kFillTimer);
  }
}

void FeedList::StopFill() { ui::KillTimeCallback(this, kFillTimer); }

void FeedList::OnFillTimer() {
  const auto stop = [this] {
    StopFill();
    if (GetCount() == 0) {
      show_empty_ = true;
    }
    update();
  };
  if (pending_.empty()) {
    // Below one page of items only the missing ones are asked for. From a full page on, filling
    // goes on only while the user is near the end, and then by a whole page.
    int wanted = kPageSize - GetCount();
    if (wanted <= 0) {
      if (!NearEnd()) {
        stop();
        return;
      }
      wanted = kPageSize;
    }
    std::vector<Feed> page = LoadPage(wanted);
    // Modes whose query takes no cursor (favourites, followed items) answer the shown items
    // again: a page with nothing new ends the filling instead of asking every tick. The
    // notices' query also answers stories, which that mode does not show.
    std::erase_if(page,
                  [this](const Feed& feed) { return items_.contains(feed.biz) || !Accepts(feed); });
    if (page.empty()) {
      stop();
      return;
    }
    pending_.assign(page.begin(), page.end());
  }
  const Feed front = std::move(pending_.front());
  // The story leaves the queue before it is inserted, so a refused one is not tried again on the
  // next tick.
  pending_.pop_front();
  AddFeed(front);
}

// Looks for further stories of the mode when filling has come to rest, and restarts it if there
// are some. The first is inserted right here, the others by the fill timer.
void FeedList::OnRefreshTimer() {
  std::vector<Feed> page = LoadPage(kPageSize);
  // Modes whose query takes no cursor answer the shown items again: those stay as they are.
  std::erase_if(page,
                [this](const Feed& feed) { return items_.contains(feed.biz) || !Accepts(feed); });
  if (page.empty()) {
    StopFill();
    // At rest nothing changed: the list is painted again only when it turns empty.
    if (GetCount() == 0 && !show_empty_) {
      show_empty_ = true;
      update();
    }
    return;
  }
  pending_.assign(page.begin(), page.end());
  const Feed front = std::move(pending_.front());
  pending_.pop_front();
  AddFeed(front);
  StartFill();
}

// True when at most one page lies below the visible part. With a page of 100 and a maximum of 400
// the total is 500, so a position of 300 is near the end and 299 is not. A list whose items fit
// without scrolling is near its end too. The 64-bit sums cannot overflow.
bool FeedList::NearEnd() const {
  const QScrollBar& bar = scroll_bar();
  const int64_t page = bar.pageStep();
  const int64_t total = bar.maximum() + page;
  const int64_t position = bar.value();
  return total > 0 && position >= 0 && position < total && position + 2 * page >= total;
}

void FeedList::ResumeFillIfNearEnd() {
  if (NearEnd() && !filling()) {
    StartFill();
  }
}

void FeedList::OnScroll() {
  ResumeFillIfNearEnd();
  accumulator().Touch();
}

void FeedList::resizeEvent(QResizeEvent* event) {
  ctrls::TimeAccumulateUserEvent<ctrls::ListView>::resizeEvent(event);
  // A taller window can bring the end into view without the scroll value changing, so OnScroll
  // alone would miss it.
  ResumeFillIfNearEnd();
}

// --- Removing ----------------------------------------------------------------------------------

void FeedList::RemoveItemCtrl(FeedCtrlBase* ctrl) {
  // Null is allowed: a deferred removal may find its item already gone.
  if (ctrl == nullptr) {
    return;
  }
  const std::string biz = ctrl->feed().biz;
  const auto it = items_.find(biz);
  // The entry is erased only if it still leads to this control; another item may have taken the
  // key.
  if (it != items_.end() && it->second == ctrl) {
    items_.erase(it);
  }
  // A copy still waiting in the queue would bring the removed story back.
  const auto pending =
      std::find_if(pending_.begin(), pending_.end(), [&](const Feed& f) { return f.biz == biz; });
  if (pending != pending_.end()) {
    pending_.erase(pending);
  }
  // Out of the list at once; deleted after the current event, which may be one of its own.
  ctrl->hide();
  ctrl->setParent(nullptr);
  ctrl->deleteLater();
  // The next ticks fill the gap from the database, or show the empty picture if this was the last
  // item and nothing follows.
  StartFill();
}

void FeedList::RemoveFeedByBiz(const std::string& biz) {
  const auto it = items_.find(biz);
  if (it != items_.end()) {
    RemoveItemCtrl(it->second);
  }
}

void FeedList::OnDeleteFeed(const Feed& feed, bool mark_read) {
  const int answer = ctrls::ShowPromptYesNo(this, Tr(DeleteQuestion(mode_)));
  // The session is checked after the answer because the list may have been detached while the
  // prompt was open. No item is removed here: that is left to the handlers of the session's
  // signals.
  if (answer != 1 || session_ == nullptr) {
    return;
  }
  switch (Effective(mode_)) {
    case kStarred:
      session_->SetStarred(feed.biz, mark_read);
      break;
    case kNotices:
      break;
    case kFocused:
      session_->SetFocus(feed.biz, mark_read);
      break;
    default:
      session_->SetFeedUnread(feed, mark_read);
      break;
  }
}

// --- The session's signals ---------------------------------------------------------------------

void FeedList::OnFeedAdded(const Feed& feed) {
  if (Accepts(feed)) {
    AddFeed(feed);
  }
}

void FeedList::OnNoticesReadByLink(const std::string& link, const std::string& source) {
  if (Effective(mode_) != kNotices || link.empty()) {
    return;
  }
  // Fragments are cut from both links, so "page#c1" also matches a notice for "page#c5".
  const std::string key = StripUrlFragment(link);
  for (int i = GetCount() - 1; i >= 0; --i) {
    auto* item = dynamic_cast<FeedCtrl*>(GetItem(i));
    if (item == nullptr || item->feed().id >= 0 || item->feed().link.empty()) {
      continue;
    }
    const Feed& notice = item->feed();
    // Without the test for an empty source, notices that have no refbiz would match.
    if (StripUrlFragment(notice.link) == key || (!source.empty() && notice.refbiz == source)) {
      // Removal waits until the loop is over, so the indexes stay valid; the guarded pointer turns
      // null if the item is deleted in the meantime.
      QTimer::singleShot(
          0, this, [this, ctrl = QPointer<FeedCtrlBase>(item)] { RemoveItemCtrl(ctrl.data()); });
    }
  }
}

void FeedList::OnFeedReadChanged(const std::string& biz) {
  const int mode = Effective(mode_);
  // These two lists do not depend on whether a story has been read.
  if (mode == kStarred || mode == kFocused) {
    return;
  }
  // The biz is copied for the deferred call and looked up again there, so an item gone by then
  // does no harm.
  QTimer::singleShot(0, this, [this, biz] { RemoveFeedByBiz(biz); });
}

void FeedList::OnStarredChanged(const std::string& biz, bool starred) {
  FollowMembership(biz, starred, kStarred, &FeedCtrlBase::SetStarred);
}

void FeedList::OnFocusChanged(const std::string& biz, bool focused) {
  // A followed story's item has no state of its own to update, hence the null setter.
  FollowMembership(biz, focused, kFocused, nullptr);
}

// Handles a story joining or leaving the set that `mode` lists. A shown item is removed if that
// set is on display and the story left it; otherwise it is just updated through the setter, if
// there is one. A story not shown is fetched and inserted only when it joins the set on display.
void FeedList::FollowMembership(const std::string& biz, bool member, int mode,
                                void (FeedCtrlBase::*update)(bool)) {
  const bool listed_mode = Effective(mode_) == mode;
  if (FeedCtrlBase* shown = FindItem(biz)) {
    if (!member && listed_mode) {
      RemoveItemCtrl(shown);
    } else if (update != nullptr) {
      (shown->*update)(member);
    }
    return;
  }
  Feed feed;
  if (member && listed_mode && session_ != nullptr && session_->GetFeed(biz, feed)) {
    InsertItemCtrl(CreateItemCtrl(feed));
  }
}

void FeedList::OnLikedChanged(const std::string& biz, bool liked) {
  if (FeedCtrlBase* shown = FindItem(biz)) {
    shown->SetLiked(liked);
  }
}

void FeedList::OnReplyCountsChanged(const BizCounts& counts) {
  SetShownCounts(counts, &FeedCtrlBase::SetReplyCount);
}

void FeedList::OnLikesCountsChanged(const BizCounts& counts) {
  SetShownCounts(counts, &FeedCtrlBase::SetLikeCount);
}

void FeedList::OnShareCountsChanged(const BizCounts& counts) {
  SetShownCounts(counts, &FeedCtrlBase::SetShareCount);
}

void FeedList::SetShownCounts(const BizCounts& counts, void (FeedCtrlBase::*set)(int)) {
  for (const auto& [biz, count] : counts) {
    // The session reports counts for stories in other lists too; those without an item here are
    // passed over.
    if (FeedCtrlBase* shown = FindItem(biz)) (shown->*set)(count);
  }
}

// The time argument is unused because InsertPos asks the session, so the session must hold the new
// time before it sends this signal.
void FeedList::OnFocusTimeChanged(const std::string& biz, int64_t /*time*/) {
  if (Effective(mode_) != kFocused) {
    return;
  }
  FeedCtrlBase* shown = FindItem(biz);
  if (shown == nullptr) {
    return;
  }
  const int index = Find(shown);
  // With focus times 10, 20, 30 the item at 20 gets place 1, its own index, and stays. Otherwise
  // it is taken out before the second search, which needs the remaining items in order.
  if (index == InsertPos(shown->feed())) {
    return;
  }
  // Out and in again at the place its new time gives it among the others.
  shown->setParent(nullptr);
  (void)InsertItem(shown, InsertPos(shown->feed()));
}

void FeedList::OnFirstFeedsLoaded() { ctrls::RemoveFrame(*this, loading_); }

// --- Painting and keys ---------------------------------------------------------------------------

QPoint FeedList::EmptyImagePos(QSize list, QSize image) {
  const int left = (list.width() - image.width()) / 2;
  // Centred, but at most 100 from the top: an image 200 high lands at 50 in a list of 300 and at
  // 100 in a list of 500. An image taller than the list starts at 0.
  const int top = std::clamp((list.height() - image.height()) / 2, 0, kEmptyImageMaxTop);
  return {left, top};
}

void FeedList::paintEvent(QPaintEvent* event) {
  ctrls::TimeAccumulateUserEvent<ctrls::ListView>::paintEvent(event);
  if (!show_empty_ || GetCount() != 0 || !pending_.empty() || empty_image.isNull()) {
    return;
  }
  QPainter painter(this);
  // The size in logical pixels keeps the picture centred on screens with a higher pixel ratio.
  const QSize size = empty_image.deviceIndependentSize().toSize();
  painter.drawImage(EmptyImagePos(rect().size(), size), empty_image);
}

void FeedList::keyPressEvent(QKeyEvent* event) {
  // The base class goes first; space scrolls here only if it left the key unaccepted.
  ctrls::TimeAccumulateUserEvent<ctrls::ListView>::keyPressEvent(event);
  if (event->isAccepted() || event->key() != Qt::Key_Space) {
    return;
  }
  QWidget* current = nullptr;
  // The focus may sit deep inside an item, so the search climbs until it reaches a direct child
  // that the list knows as an item.
  for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
    if (w->parentWidget() == this && Find(w) >= 0) {
      current = w;
      break;
    }
  }
  if (current == nullptr && focused_item() != nullptr) {
    current = focused_item();
    current->setFocus();
  }
  if (current == nullptr) {
    event->ignore();
    return;
  }
  // One step is the item's height but at most half a page: with a page of 400, an item of 120
  // scrolls by 120 and one of 600 by 200, so a tall story can be read in parts.
  const int step = std::min(scroll_bar().pageStep() / 2, current->height());
  scroll_bar().setValue(scroll_bar().value() + step);
  event->accept();
}

}  // namespace jwtalk
