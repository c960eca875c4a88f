/*
 * Passes the signals of one feed session on to two receivers: changed counts refresh the tray's
 * title, while new stories and changes to a story's counters, star or like go to the notification
 * session. FeedRelays looks that session up anew for each event and registers itself as its feed
 * source on the way. RelayedFeedSession owns the feed adapter together with these relays and
 * forwards the port's calls to the adapter.
 */
#include "app/feed_relays.h"

#include "app/client.h"
#include "app/feed_session_adapter.h"
#include "app/notify_session_adapter.h"
#include "notify/feed_text_toast_ctrl.h"
#include "notify/notify_session.h"

namespace jwtalk {

FeedRelays::FeedRelays(FeedSession& feeds, std::function<NotifySession*()> notices,
                       std::function<void()> update_title)
    : feeds_(feeds), notices_(std::move(notices)), update_title_(std::move(update_title)) {
  // These five signals differ in what they count but all end in the same refresh of the title.
  feeds.SignalFeedArrived.connect(this, &FeedRelays::OnCountChanged);
  feeds.SignalNoticeArrived.connect(this, &FeedRelays::OnCountChanged);
  feeds.SignalUnreadFeedCountChanged.connect(this, &FeedRelays::OnCountChanged);
  feeds.SignalUnreadNoticeCountChanged.connect(this, &FeedRelays::OnCountChanged);
  feeds.SignalNewFeedCountCleared.connect(this, &FeedRelays::OnCountChanged);
  feeds.SignalFeedAdded.connect(this, &FeedRelays::OnFeedAdded);
  feeds.SignalReplyCountChanged.connect(this, &FeedRelays::OnReplyCounts);
  feeds.SignalLikesCountChanged.connect(this, &FeedRelays::OnLikesCounts);
  feeds.SignalShareCountChanged.connect(this, &FeedRelays::OnShareCounts);
  feeds.SignalStarredChanged.connect(this, &FeedRelays::OnStarred);
  feeds.SignalLikedChanged.connect(this, &FeedRelays::OnLiked);
  (void)Notices();
}

// Asks notices_ directly, because Notices() would register this object again just before it goes
// away. Clearing the source keeps the notification session from calling a deleted object.
FeedRelays::~FeedRelays() {
  if (NotifySession* notices = notices_()) {
    notices->SetFeedSource(nullptr);
  }
}

// Log-out replaces the notification session, so the pointer is not kept and the source is set on
// every call; a new session learns of this object with the first event that passes through here.
// The callers check for null and drop the event when there is no session.
NotifySession* FeedRelays::Notices() {
  NotifySession* notices = notices_();
  if (notices != nullptr) {
    notices->SetFeedSource(this);
  }
  return notices;
}

std::unique_ptr<FeedToastCtrl> FeedRelays::CreateFeedToastCtrl(const Feed& feed) {
  return MakeFeedToastCtrl(feed);
}

void FeedRelays::OnFeedAdded(const Feed& feed) {
  if (NotifySession* notices = Notices()) notices->OnFeed(feed);
}

// One signal can carry the counts of several stories; each pair is handed on separately.
void FeedRelays::OnReplyCounts(const BizCounts& counts) {
  if (NotifySession* notices = Notices()) {
    for (const auto& [biz, count] : counts) notices->OnReplyCountChanged(biz, count);
  }
}

void FeedRelays::OnLikesCounts(const BizCounts& counts) {
  if (NotifySession* notices = Notices()) {
    for (const auto& [biz, count] : counts) notices->OnLikesCountChanged(biz, count);
  }
}

void FeedRelays::OnShareCounts(const BizCounts& counts) {
  if (NotifySession* notices = Notices()) {
    for (const auto& [biz, count] : counts) notices->OnShareCountChanged(biz, count);
  }
}

void FeedRelays::OnStarred(const std::string& biz, bool starred) {
  if (NotifySession* notices = Notices()) notices->OnStarredChanged(biz, starred);
}

void FeedRelays::OnLiked(const std::string& biz, bool liked) {
  if (NotifySession* notices = Notices()) notices->OnLikedChanged(biz, liked);
}

// The adapter must exist first, because the relays connect to its session in their constructor.
RelayedFeedSession::RelayedFeedSession(Client& client)
    : adapter_(std::make_unique<FeedSessionAdapter>(client)),
      relays_(
          adapter_->session(),
          [&client]() -> NotifySession* {
            // The cast gives null both when the client has no notification session and when it has
            // one of another type; the relays treat the two alike.
            auto* notices = dynamic_cast<NotifySessionAdapter*>(client.GetNotifySession());
            return notices != nullptr ? &notices->session() : nullptr;
          },
          [&client] {
            // The instance window is asked for at each refresh and may be absent, in which case
            // there is no title to update.
            if (InstanceWindowPort* window = client.GetInstanceWindow()) window->UpdateTitle();
          }) {}

RelayedFeedSession::~RelayedFeedSession() = default;

void RelayedFeedSession::ClearNewItemCount() { adapter_->ClearNewItemCount(); }
int64_t RelayedFeedSession::NewestFeedId() const { return adapter_->NewestFeedId(); }
void RelayedFeedSession::ConnectFeedStream(FeedStream& stream) {
  adapter_->ConnectFeedStream(stream);
}
int RelayedFeedSession::NewFeedCount() const { return adapter_->NewFeedCount(); }
void RelayedFeedSession::OpenFeeds() { adapter_->OpenFeeds(); }
void RelayedFeedSession::OpenNewFeeds() { adapter_->OpenNewFeeds(); }
void RelayedFeedSession::ShowUserFeeds(int64_t uid, const std::string& name) {
  adapter_->ShowUserFeeds(uid, name);
}
FeedSession& RelayedFeedSession::session() { return adapter_->session(); }

std::unique_ptr<FeedSessionPort> MakeRelayedFeedSession(Client& client) {
  return std::make_unique<RelayedFeedSession>(client);
}

}  // namespace jwtalk
