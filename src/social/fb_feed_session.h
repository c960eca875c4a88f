#pragma once

#include "net/sigslot.h"
#include "social/async_fb_http_req.h"
#include "social/feed.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace jwtalk {
class UserConfigManager;
}

namespace kerv {

struct FBFriendData;
class FeedTemplateSet;

// One fetch of stream posts or own statuses, parsed into feed items on the worker with the
// snapshots it was given.
class AsyncNewsFeedLoader final : public AsyncFBHttpReq {
 public:
  enum class Kind { kStream, kLatest, kOwnStatuses };
  AsyncNewsFeedLoader(std::string address, Kind kind, std::shared_ptr<const FBFriendData> users,
                      std::shared_ptr<const FeedTemplateSet> templates);

  // The parsed page; set when a 200 reply arrived.
  [[nodiscard]] std::vector<jwtalk::Feed>& GetFeeds() { return feeds_; }
  [[nodiscard]] bool Answered() const { return answered_; }
  [[nodiscard]] Kind kind() const { return kind_; }

 private:
  Converter MakeConverter() override;

  const Kind kind_;
  const std::shared_ptr<const FBFriendData> users_;
  const std::shared_ptr<const FeedTemplateSet> templates_;
  std::vector<jwtalk::Feed> feeds_;
  bool answered_ = false;
};

// Brings the user's news feed, its latest posts and the user's own status updates from the
// service to the feed session, one batch a signal. UI thread.
class FBFeedSession : public sigslot::has_slots<> {
 public:
  using Clock = std::function<int64_t()>;  // seconds since 1970

  FBFeedSession(jwtalk::UserConfigManager* user_config,
                std::shared_ptr<const FeedTemplateSet> templates, Clock now = {});
  ~FBFeedSession() override;
  FBFeedSession(const FBFeedSession&) = delete;
  FBFeedSession& operator=(const FBFeedSession&) = delete;

  // The first page (`initial`) or the next older one; one page load at a time, older pages
  // only after the first arrived.
  void RequestFeeds(bool initial);
  // The 50 latest posts.
  void RequestLatestFeeds();
  // The own status updates after (`newer`) or before the status mark.
  void RequestOwnStatuses(bool newer);

  sigslot::signal1<std::vector<jwtalk::Feed>&> SignalNewsFeed;
  sigslot::signal1<std::vector<jwtalk::Feed>&> SignalRefresh;
  sigslot::signal1<std::vector<jwtalk::Feed>&> SignalOwnStatuses;

  [[nodiscard]] static std::string PageQuery(int32_t before, int32_t limit);
  [[nodiscard]] static std::string LatestQuery(int64_t now);
  [[nodiscard]] static std::string OwnStatusQuery(bool newer, int32_t mark);

  static constexpr char kFirstNewsFeedKey[] = "main.user-first-get-newsfeed";

 private:
  void OnFeedsLoaded();
  void StartSideRequest(const std::string& query, AsyncNewsFeedLoader::Kind kind);
  void OnSideRequestDone(AsyncNewsFeedLoader* done);

  jwtalk::UserConfigManager* user_config_;
  std::shared_ptr<const FeedTemplateSet> templates_;
  Clock now_;
  int32_t oldest_;
  int32_t status_mark_;
  std::unique_ptr<AsyncNewsFeedLoader> loader_;
  bool first_page_ = true;
  // Latest-post and own-status requests; each goes when it has delivered.
  std::vector<std::unique_ptr<AsyncNewsFeedLoader>> side_requests_;
};

}  // namespace kerv
