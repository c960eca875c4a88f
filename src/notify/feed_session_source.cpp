/*
 * Forwards the feed session's signals to the notification session and answers that session's
 * questions from the feed session. The constructor connects the six signals; from then on each
 * handler passes its change straight on, with no state kept here beyond two references and the
 * control factory. Both sessions are held by reference, so the notification session must outlive
 * this object, whose handlers call it.
 */
#include "notify/feed_session_source.h"

#include "notify/notify_session.h"

#include <utility>

namespace jwtalk {

FeedSessionSource::FeedSessionSource(NotifySession& notify, FeedSession& feeds,
                                     FeedToastFactory make_ctrl)
    : notify_(notify), feeds_(feeds), make_ctrl_(std::move(make_ctrl)) {
  feeds_.SignalFeedAdded.connect(this, &FeedSessionSource::OnFeedAdded);
  feeds_.SignalReplyCountChanged.connect(this, &FeedSessionSource::OnReplyCounts);
  feeds_.SignalLikesCountChanged.connect(this, &FeedSessionSource::OnLikesCounts);
  feeds_.SignalShareCountChanged.connect(this, &FeedSessionSource::OnShareCounts);
  feeds_.SignalStarredChanged.connect(this, &FeedSessionSource::OnStarred);
  feeds_.SignalLikedChanged.connect(this, &FeedSessionSource::OnLiked);
}

FeedSessionSource::~FeedSessionSource() = default;  // has_slots disconnects

bool FeedSessionSource::IsFeedShown(const std::string& biz) const {
  return feeds_.FindFeedWindow(biz);
}

int FeedSessionSource::CountUnreadNotices() const { return feeds_.CountUnreadNotices(); }

int FeedSessionSource::ArrivedFeedCount() const { return feeds_.GetArrivedFeedCount(); }

std::unique_ptr<FeedToastCtrl> FeedSessionSource::CreateFeedToastCtrl(const Feed& feed) {
  // An empty factory is tested first, because calling an empty std::function throws; the caller
  // then gets null.
  return make_ctrl_ ? make_ctrl_(feed) : nullptr;
}

void FeedSessionSource::OnFeedAdded(const Feed& feed) { notify_.OnFeed(feed); }

void FeedSessionSource::OnReplyCounts(const BizCounts& counts) {
  // One signal can carry several items: {a: 3, b: 0} makes two calls, zero included, and an empty
  // set makes none.
  for (const auto& [biz, count] : counts) notify_.OnReplyCountChanged(biz, count);
}

void FeedSessionSource::OnLikesCounts(const BizCounts& counts) {
  for (const auto& [biz, count] : counts) notify_.OnLikesCountChanged(biz, count);
}

void FeedSessionSource::OnShareCounts(const BizCounts& counts) {
  for (const auto& [biz, count] : counts) notify_.OnShareCountChanged(biz, count);
}

void FeedSessionSource::OnStarred(const std::string& biz, bool starred) {
  notify_.OnStarredChanged(biz, starred);
}

void FeedSessionSource::OnLiked(const std::string& biz, bool liked) {
  notify_.OnLikedChanged(biz, liked);
}

}  // namespace jwtalk
