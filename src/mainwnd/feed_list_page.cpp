/*
 * Shows feed stories as rows that are loaded from the session in pages and changed by its signals.
 * LoadMore queries from time_cursor_, moves the cursor back over the answer and passes what
 * Accepts admits to AddFeed, which sorts each row in by time. rows_ indexes the rows by biz and
 * serves as the test for duplicates, so it has to be kept in step with the list's own items.
 * Changing what is shown sets mode_ and filter_ and then calls Reload, which starts again from the
 * current time.
 */
#include "mainwnd/feed_list_page.h"

#include "appdata/translation_catalogue.h"
#include "ctrls/static_text.h"
#include "ui/qtf.h"
#include "ui/rich_text_view.h"
#include "ui/time_callback.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace jwtalk {

namespace {

constexpr int kRowPadding = 6;
constexpr int kCountsHeight = 18;
// Positions within two pages of the end load the next page.
constexpr int kNearEndPages = 2;
// At most this far from the top the empty-list picture starts.
constexpr int kEmptyImageMaxTop = 100;
// Stories stored since the last look show at the latest on the next refresh.
constexpr int kRefreshMs = 10000;
constexpr int kRefreshTimer = 1;

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

// A story whose template does not render shows its author and its own words plainly: a
// status's text, a photo's caption, else the title of what it shows (album, link, blog entry)
// or of the web page a status carries.
std::string PlainStoryQtf(const Feed& feed) {
  Feed copy = feed;
  (void)copy.ParseContent();
  std::string text;
  // The first text that is not empty wins. The result of the parse is ignored, so a record without
  // any of these texts still gives a line with the author's name.
  for (const std::string* candidate : {&copy.statusraw, &copy.digest, &copy.title, &copy.webtitle}) {
    if (!candidate->empty()) {
      text = *candidate;
      break;
    }
  }
  // Name and text come with the story, so both are encoded before they join the markup written
  // here.
  return "[*@(59.89.152) " + ui::QtfEncode(copy.fromname) + "] " + ui::QtfEncode(text);
}

std::string StoryQtf(const Feed& feed) {
  Feed copy = feed;  // rendering reads the record's own texts and leaves them as they were
  std::string qtf;
  // A render that succeeds but yields nothing also falls back to the plain form.
  if (!copy.template_.empty() && copy.RenderQtf(qtf, "", false) && !qtf.empty()) {
    return qtf;
  }
  return PlainStoryQtf(feed);
}

}  // namespace

FeedStoryRow::FeedStoryRow(const Feed& feed, QWidget* parent)
    : QWidget(parent),
      feed_(feed),
      story_(new ui::RichTextView(this)),
      counts_(new ctrls::StaticText(this)) {
  story_->setFrameShape(QFrame::NoFrame);
  // The row is made as tall as its story, so the text never needs to scroll by itself.
  story_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  story_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  story_->viewport()->setAutoFillBackground(false);
  story_->setAutoFillBackground(false);
  (void)story_->SetQtf(StoryQtf(feed_));
  // SetStyle takes an address; one static object serves all rows and outlives this constructor.
  static const skin::TextStyle kCountsInk{QColor(128, 128, 128), QColor(128, 128, 128)};
  counts_->SetStyle(&kCountsInk);
  SetCounts(feed_.replycount, feed_.likescount, feed_.sharecount);
  // A scroll area receives its mouse events on the viewport, so the filter is installed there and
  // not on the view.
  story_->viewport()->installEventFilter(this);
  counts_->installEventFilter(this);
}

FeedStoryRow::~FeedStoryRow() = default;

// The record keeps the counts as given, while the text shows a negative one as 0: -1 replies read
// "(0)".
void FeedStoryRow::SetCounts(int replies, int likes, int shares) {
  feed_.replycount = replies;
  feed_.likescount = likes;
  feed_.sharecount = shares;
  const auto part = [](const char* key, int count) {
    return Tr(key) + QStringLiteral(" (%1)").arg(std::max(count, 0));
  };
  counts_->setText(part("Comment", replies) + QStringLiteral("   ") + part("Like", likes) +
                   QStringLiteral("   ") + part("Share", shares));
}

QString FeedStoryRow::CountsText() const { return counts_->text(); }

QString FeedStoryRow::StoryText() const { return story_->document()->toPlainText(); }

// Has to add up the same parts as resizeEvent. At width 200 the text gets 200 - 2 * 6 = 188; a
// story 40 high then makes a row of 6 + 40 + 18 + 6 = 70.
int FeedStoryRow::heightForWidth(int width) const {
  const int text_width = std::max(1, width - 2 * kRowPadding);
  return kRowPadding + story_->GetHeight(text_width) + kCountsHeight + kRowPadding;
}

QSize FeedStoryRow::sizeHint() const { return {200, heightForWidth(200)}; }

// Takes the double clicks that land on the padding around the text and the counts; those on the
// children are caught in eventFilter.
void FeedStoryRow::mouseDoubleClickEvent(QMouseEvent* event) {
  QWidget::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton && WhenOpen) {
    WhenOpen();
  }
}

bool FeedStoryRow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick &&
      (watched == story_->viewport() || watched == counts_) &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (WhenOpen) WhenOpen();
    // Consumed even without a WhenOpen, so the click neither selects a word nor reaches
    // mouseDoubleClickEvent and opens the story twice.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void FeedStoryRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int text_width = std::max(1, width() - 2 * kRowPadding);
  const int story_height = story_->GetHeight(text_width);
  story_->setGeometry(kRowPadding, kRowPadding, text_width, story_height);
  counts_->setGeometry(kRowPadding, kRowPadding + story_height, text_width, kCountsHeight);
}

void FeedStoryRow::paintEvent(QPaintEvent* /*event*/) {
  // A hairline under each story keeps the stories apart.
  QPainter painter(this);
  painter.setPen(QColor(225, 228, 234));
  painter.drawLine(kRowPadding, height() - 1, width() - kRowPadding, height() - 1);
}

FeedListPage::FeedListPage(std::function<FeedSession*()> session, QWidget* parent)
    : ctrls::ListView(parent), session_(std::move(session)) {
  scroll_focus_into_view = false;
  // Nothing is loaded here: the first stories come with a call that reloads, with a signal or with
  // the first timer tick.
  time_cursor_ = static_cast<int32_t>(QDateTime::currentSecsSinceEpoch());
  ConnectSession();
  connect(&scroll_bar(), &QScrollBar::valueChanged, this, [this] { LoadMoreIfNearEnd(); });
  WhenViewChange = [this] { LoadMoreIfNearEnd(); };
  ui::SetTimeCallback(this, -kRefreshMs, [this] { Refresh(); }, kRefreshTimer);
}

// The base destructors run after this body, and neither a timer nor a view change may then call
// into members that are gone. Clearing rows_ drops only the pointers.
FeedListPage::~FeedListPage() {
  ui::KillAllTimeCallbacks(this);
  WhenViewChange = nullptr;
  rows_.clear();
}

// A short page sets exhausted_, which would make LoadMore return at once; resetting it lets each
// tick ask the store again.
void FeedListPage::Refresh() {
  // Older stories than the oldest shown, or the newest while nothing is shown; shown ones are
  // skipped.
  exhausted_ = false;
  LoadMore();
}

// Runs once, from the constructor, so the session has to exist by then for its signals to reach
// this page. Queries ask for the session anew each time.
void FeedListPage::ConnectSession() {
  FeedSession* session = session_ ? session_() : nullptr;
  if (session == nullptr) {
    return;
  }
  session->SignalFeedAdded.connect(this, &FeedListPage::OnFeedAdded);
  session->SignalFeedReadChanged.connect(this, &FeedListPage::OnFeedReadChanged);
  session->SignalAllFeedsRead.connect(this, &FeedListPage::OnListReload);
  session->SignalAllNoticesRead.connect(this, &FeedListPage::OnListReload);
  session->SignalFeedListReload.connect(this, &FeedListPage::OnListReload);
  session->SignalReplyCountChanged.connect(this, &FeedListPage::OnReplyCounts);
  session->SignalLikesCountChanged.connect(this, &FeedListPage::OnLikesCounts);
  session->SignalShareCountChanged.connect(this, &FeedListPage::OnShareCounts);
}

void FeedListPage::ShowMode(int mode) {
  mode_ = mode;
  // With an empty filter the kind modes take stories of every kind, while kStoriesOfActor takes
  // none until ShowOneBuddy names an actor.
  filter_.clear();
  Reload();
}

void FeedListPage::ShowBuddySet(const std::set<int64_t>& kinds) {
  if (mode_ == kStoriesOfKinds && kinds == filter_) {
    return;
  }
  mode_ = kStoriesOfKinds;
  filter_ = kinds;
  Reload();
}

void FeedListPage::ShowOneBuddy(int64_t actor) {
  mode_ = kStoriesOfActor;
  filter_ = {actor};
  Reload();
}

void FeedListPage::SetEmptyImage(const QImage& image) {
  empty_image_ = image;
  update();
}

void FeedListPage::Reload() {
  ++reload_count_;
  // The index is emptied before the rows go, so a scroll or view change raised meanwhile finds
  // rows_ empty and LoadMoreIfNearEnd loads nothing with the old cursor.
  rows_.clear();
  Clear(true);
  ScrollTo(0);
  time_cursor_ = static_cast<int32_t>(QDateTime::currentSecsSinceEpoch());
  exhausted_ = false;
  LoadMore();
  update();
}

// Loaded and signalled stories both pass through here, so a story follows the same rules whichever
// way it arrives.
bool FeedListPage::Accepts(const Feed& feed) const {
  if (feed.id <= 0 || feed.actor == 0 || feed.type < 0 || feed.biz.empty() || !feed.IsStory()) {
    return false;
  }
  if (mode_ == kStoriesOfActor) {
    return filter_.size() == 1 && feed.actor == *filter_.begin();
  }
  // The page lists unread stories: a story read elsewhere leaves it.
  if (!feed.unread) {
    return false;
  }
  if (filter_.empty()) {
    return true;
  }
  // A set is sorted, so its first element is the smallest: {100, 205} is compared with stype, {3,
  // 120} with type, where 120 is then a type code too.
  const int64_t kind = *filter_.begin() >= 100 ? feed.stype : feed.type;
  return filter_.contains(kind);
}

std::vector<Feed> FeedListPage::LoadPage(int count) {
  FeedSession* session = session_ ? session_() : nullptr;
  if (session == nullptr || count <= 0) {
    return {};
  }
  if (mode_ == kStoriesOfActor) {
    return filter_.size() == 1 ? session->QueryFeedsOfActor(*filter_.begin(), time_cursor_, count)
                               : std::vector<Feed>();
  }
  // Asking the store for unread stories keeps read ones from using up places in the page of ten.
  // Accepts still tests the flag for stories that come by signal.
  static const std::string kUnread = "unread = 1";
  return session->QueryFeedsByType(filter_, time_cursor_, count, &kUnread);
}

void FeedListPage::LoadMore() {
  if (exhausted_) {
    return;
  }
  const std::vector<Feed> page = LoadPage(kPageSize);
  if (page.empty()) {
    exhausted_ = true;
    return;
  }
  BeginUpdate();
  for (const Feed& feed : page) {
    // Moves for rejected stories too; otherwise a page of nothing but rejected ones would be
    // fetched again and again. Times 500, 480 and 470 leave the cursor at 470.
    time_cursor_ = std::min(time_cursor_, feed.time);
    if (Accepts(feed)) {
      AddFeed(feed);
    }
  }
  EndUpdate();
  // A page shorter than asked for was the store's last.
  exhausted_ = static_cast<int>(page.size()) < kPageSize;
}

void FeedListPage::LoadMoreIfNearEnd() {
  if (exhausted_ || rows_.empty()) {
    return;
  }
  const QScrollBar& bar = scroll_bar();
  // The whole content height: with a maximum of 900 and a page step of 300 it is 1200, and loading
  // starts at position 600, since 600 + 2 * 300 reaches it. A maximum of 0 means the rows do not
  // fill the view yet.
  const int total = bar.maximum() + bar.pageStep();
  const int position = bar.value();
  if (bar.maximum() == 0 || position + kNearEndPages * bar.pageStep() >= total) {
    LoadMore();
  }
}

// Binary search over rows sorted newest first. For times 90, 70, 70, 50 and a new 70 it returns 1,
// above both equal rows. Rows waiting for deletion still count here and keep their place in the
// order.
int FeedListPage::InsertPos(int32_t time) const {
  int low = 0;
  int high = GetCount();
  while (low < high) {
    const int middle = (low + high) / 2;
    const auto* row = static_cast<const FeedStoryRow*>(GetItem(middle));
    if (row->feed().time <= time) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

void FeedListPage::AddFeed(const Feed& feed) {
  if (rows_.contains(feed.biz)) {
    return;
  }
  auto* row = new FeedStoryRow(feed, this);
  // Holds its own copy of the record, so it does not depend on the caller's, and asks for the
  // session only at the click, when it may be gone.
  row->WhenOpen = [this, feed] {
    if (FeedSession* session = session_ ? session_() : nullptr) {
      (void)session->ShowFeed(feed);
    }
  };
  const int at = InsertPos(feed.time);
  // A position after the last row is passed as -1, the value for the end of the list.
  InsertItem(row, at < GetCount() ? at : -1);
  rows_.emplace(feed.biz, row);
  update();
}

void FeedListPage::OnFeedAdded(const Feed& feed) {
  if (Accepts(feed)) {
    AddFeed(feed);
  }
}

void FeedListPage::OnFeedReadChanged(const std::string& biz) {
  if (mode_ == kStoriesOfActor) {
    return;  // a friend's page shows read stories too
  }
  const auto it = rows_.find(biz);
  if (it == rows_.end()) {
    return;
  }
  FeedStoryRow* row = it->second;
  // Once out of the map the row is unknown to FindRow and Rows, and the same biz can be added
  // again before the deletion runs.
  rows_.erase(it);
  // The signal may come while the list is being walked: the row goes after it.
  row->hide();
  // A Reload may remove the row first; the QPointer is then null and the delete does nothing. With
  // the page as context, the call is dropped if the page goes before it.
  QTimer::singleShot(0, this, [row = QPointer<FeedStoryRow>(row)] { delete row.data(); });
}

void FeedListPage::OnReplyCounts(const BizCounts& counts) { SetCount(counts, 0); }
void FeedListPage::OnLikesCounts(const BizCounts& counts) { SetCount(counts, 1); }
void FeedListPage::OnShareCounts(const BizCounts& counts) { SetCount(counts, 2); }

// 0 stands for replies, 1 for likes and 2 for shares; the other two counts are handed back
// unchanged from the row's record. A biz without a row is skipped.
void FeedListPage::SetCount(const BizCounts& counts, int which) {
  for (const auto& [biz, count] : counts) {
    const auto it = rows_.find(biz);
    if (it == rows_.end()) {
      continue;
    }
    const Feed& feed = it->second->feed();
    it->second->SetCounts(which == 0 ? count : feed.replycount, which == 1 ? count : feed.likescount,
                          which == 2 ? count : feed.sharecount);
  }
}

std::vector<FeedStoryRow*> FeedListPage::Rows() const {
  std::vector<FeedStoryRow*> rows;
  for (int i = 0; i < GetCount(); ++i) {
    // A row waiting for its posted deletion is no longer in the map.
    auto* row = static_cast<FeedStoryRow*>(GetItem(i));
    // Compares the pointer and not just the key, because a new row with the same biz may already
    // stand beside the old one.
    if (FindRow(row->feed().biz) == row) {
      rows.push_back(row);
    }
  }
  return rows;
}

FeedStoryRow* FeedListPage::FindRow(const std::string& biz) const {
  const auto it = rows_.find(biz);
  return it != rows_.end() ? it->second : nullptr;
}

void FeedListPage::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!rows_.empty() || empty_image_.isNull()) {
    return;
  }
  QPainter painter(this);
  // Uses the size in logical pixels: an image 200 pixels wide with a device pixel ratio of 2 is
  // centred as 100.
  const QSize size = empty_image_.deviceIndependentSize().toSize();
  const int left = (width() - size.width()) / 2;
  // A page 500 high with a picture 100 high would give 200, which is held to 100. A picture taller
  // than the page gives a negative value, which becomes 0, so its top stays visible.
  const int top = std::clamp((height() - size.height()) / 2, 0, kEmptyImageMaxTop);
  painter.drawImage(QPoint(left, top), empty_image_);
}

}  // namespace jwtalk
