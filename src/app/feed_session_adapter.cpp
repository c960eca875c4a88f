/*
 * Owns an account's feed session and ties it to the client: signals from the session become client
 * calls, and the port's calls become calls or signals on the session. The constructor makes all
 * connections before it starts the session, and the destructor undoes the registrations while the
 * session still exists.
 */
#include "app/feed_session_adapter.h"

#include "app/client.h"
#include "config/user_config_manager.h"
#include "feed/feed_views_client.h"

namespace jwtalk {

FeedSessionAdapter::FeedSessionAdapter(Client& client)
    : client_(client),
      host_(client),
      views_client_(client, host_),
      session_(std::make_unique<FeedSession>(&host_)) {
  // The views client, the slots and the notification session are all in place before Start, so
  // nothing the session emits while starting is missed.
  RegisterFeedViewsClient(*session_, &views_client_);
  session_->SignalNotificationSuppressed.connect(this,
                                                 &FeedSessionAdapter::OnNotificationSuppressed);
  session_->SignalFeedArrived.connect(this, &FeedSessionAdapter::OnCountChanged);
  session_->SignalNoticeArrived.connect(this, &FeedSessionAdapter::OnCountChanged);
  session_->SignalUnreadFeedCountChanged.connect(this, &FeedSessionAdapter::OnCountChanged);
  session_->SignalUnreadNoticeCountChanged.connect(this, &FeedSessionAdapter::OnCountChanged);
  session_->SignalNewFeedCountCleared.connect(this, &FeedSessionAdapter::OnCountChanged);
  if (NotifySessionPort* notify = client_.GetNotifySession()) {
    notify->AttachFeedSession(session_.get());
  }
  (void)session_->Start();
}

// The body runs before the members are destroyed, so the notification session lets go of its
// pointer while the session is still alive.
FeedSessionAdapter::~FeedSessionAdapter() {
  if (NotifySessionPort* notify = client_.GetNotifySession()) {
    notify->AttachFeedSession(nullptr);
  }
  RegisterFeedViewsClient(*session_, nullptr);
}

void FeedSessionAdapter::OnNotificationSuppressed() { client_.OnNotifyBlocked(); }

void FeedSessionAdapter::OnCountChanged() {
  if (InstanceWindowPort* window = client_.GetInstanceWindow()) {
    window->UpdateTitle();
  }
}

void FeedSessionAdapter::ClearNewItemCount() { session_->ClearNewFeedCount(); }

int64_t FeedSessionAdapter::NewestFeedId() const {
  // The newest stored id up to the last id the service reported; when the store holds that
  // one, nothing below it is missing and the newest of all counts.
  int64_t last_reported = 0;
  // Without a stored value the limit is 0, and both branches below then answer GetMaxFeedId(0).
  // With 50 reported and 48 and 60 stored, the answer is 48; had 50 been stored too, it would be
  // 60.
  if (!client_.GetUserConfig().GetUserValue("feed-last-id", last_reported)) {
    last_reported = 0;
  }
  const int64_t newest = session_->GetMaxFeedId(last_reported);
  return newest == last_reported ? session_->GetMaxFeedId(0) : newest;
}

void FeedSessionAdapter::ConnectFeedStream(FeedStream& stream) {
  session_->ConnectFeedStream(stream);
}

// The number is the session's count of new notices, not of new stories.
int FeedSessionAdapter::NewFeedCount() const { return session_->GetNewNoticeCount(); }

void FeedSessionAdapter::OpenFeeds() { session_->SignalTrayOpen(); }

void FeedSessionAdapter::OpenNewFeeds() { session_->SignalTrayOpenWithNotices(); }

void FeedSessionAdapter::ShowUserFeeds(int64_t uid, const std::string& name) {
  session_->SignalForwardToBuddy(uid, name);
}

std::unique_ptr<FeedSessionPort> MakeFeedSession(Client& client) {
  return std::make_unique<FeedSessionAdapter>(client);
}

}  // namespace jwtalk
