/*
 * Builds the FQL for stream pages, latest posts and own statuses, runs it through loaders that
 * parse on the worker, and hands each batch on in a signal. Page loads go one at a time through
 * loader_, while the other requests may overlap in side_requests_. Two marks in seconds, oldest_
 * and status_mark_, start at the construction time and bound the page and status queries. Each
 * request takes the friend snapshot current at its start, so its posts are matched with the users
 * known then.
 */
#include "social/fb_feed_session.h"

#include "config/user_config_manager.h"
#include "social/fb_data_manager.h"
#include "social/feed_page_parse.h"
#include "social/graph_request.h"

#include <algorithm>
#include <chrono>

namespace kerv {
namespace {

constexpr int32_t kFirstPageSize = 70;
constexpr int32_t kPageSize = 200;
constexpr int32_t kLatestSize = 50;

constexpr char kPostColumns[] =
    "SELECT post_id,viewer_id,app_id,source_id,updated_time,created_time,filter_key,attribution,"
    "actor_id,target_id,message,app_data,action_links,attachment,impressions,comments,likes,"
    "share_count,place,privacy,permalink,xid,tagged_ids,message_tags,description,"
    "description_tags,type ";
constexpr char kStreamSelect[] =
    " SELECT post_id FROM stream WHERE filter_key in (SELECT filter_key FROM stream_filter WHERE "
    "uid=me()) AND is_hidden = 0";

int64_t SystemSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The inner SELECT chooses the post ids and carries the limit; the outer one fetches their columns
// and sorts them. `time_bound` continues the inner WHERE clause, so it has to begin with " AND".
std::string StreamQuery(const std::string& time_bound, int32_t limit) {
  return std::string(kPostColumns) + " FROM stream WHERE post_id IN (" + kStreamSelect +
         time_bound + " limit " + std::to_string(limit) + " )" + " ORDER by created_time DESC";
}

}  // namespace

AsyncNewsFeedLoader::AsyncNewsFeedLoader(std::string address, Kind kind,
                                         std::shared_ptr<const FBFriendData> users,
                                         std::shared_ptr<const FeedTemplateSet> templates)
    : AsyncFBHttpReq(std::move(address)),
      kind_(kind),
      users_(std::move(users)),
      templates_(std::move(templates)) {}

// Kind and snapshots are copied into the closure because the worker must not read the loader.
// `this` is captured only to be passed to the inner closure, which uses it on the UI thread.
AsyncFBHttpReq::Converter AsyncNewsFeedLoader::MakeConverter() {
  return [this, kind = kind_, users = users_,
          templates = templates_](const std::string& body) -> std::function<void()> {
    // Shared ownership lets copies of the returned closure refer to one parsed page. `users` is
    // dereferenced here, so a loader needs a non-null friend snapshot.
    auto feeds = std::make_shared<std::vector<jwtalk::Feed>>(
        kind == Kind::kOwnStatuses
            ? ParseOwnStatuses(body, *users, templates.get())
            : ParseStreamPosts(body, *users, templates.get(), kind == Kind::kLatest));
    // Runs on the UI thread, only while this loader's run is still wanted.
    return [this, feeds] {
      feeds_ = std::move(*feeds);
      // Set for an empty page as well, which tells a 200 reply without items from a failed fetch.
      answered_ = true;
    };
  };
}

// Members are initialised in declaration order: now_ has to stay declared before oldest_, and
// oldest_ before status_mark_. An empty clock is replaced by the system time.
FBFeedSession::FBFeedSession(jwtalk::UserConfigManager* user_config,
                             std::shared_ptr<const FeedTemplateSet> templates, Clock now)
    : user_config_(user_config),
      templates_(std::move(templates)),
      now_(now ? std::move(now) : Clock(&SystemSeconds)),
      oldest_(static_cast<int32_t>(now_())),
      status_mark_(oldest_) {}

FBFeedSession::~FBFeedSession() = default;

std::string FBFeedSession::PageQuery(int32_t before, int32_t limit) {
  return StreamQuery(" AND created_time < " + std::to_string(before), limit);
}

std::string FBFeedSession::LatestQuery(int64_t now) {
  return StreamQuery(" AND created_time <= " + std::to_string(now), kLatestSize);
}

// Both bounds are strict: with mark 1000, the newer query starts at second 1001 and the older one
// ends at 999.
std::string FBFeedSession::OwnStatusQuery(bool newer, int32_t mark) {
  return std::string("SELECT message, place_id, source, status_id, time, uid") +
         " FROM status WHERE uid = me()" + (newer ? " AND time > " : " AND time < ") +
         std::to_string(mark) + " ORDER by time DESC";
}

void FBFeedSession::RequestFeeds(bool initial) {
  // Calls that come while a page loads are dropped, as are calls for older pages before the first
  // load has ended.
  if (loader_ != nullptr || (!initial && first_page_)) {
    return;
  }
  int32_t limit = kPageSize;
  if (initial && first_page_ && user_config_ != nullptr) {
    // A missing key counts as the first time. The flag is cleared when the request is made, not
    // when it is answered, so later first pages ask for 200 posts instead of 70.
    const bool first_ever =
        !user_config_->Has(kFirstNewsFeedKey) || user_config_->GetBool(kFirstNewsFeedKey);
    if (first_ever) {
      limit = kFirstPageSize;
      user_config_->SetUserValue(kFirstNewsFeedKey, false);
    }
  }
  std::string query = PageQuery(oldest_, limit);
  loader_ = std::make_unique<AsyncNewsFeedLoader>(FqlUrlForQuery(query),
                                                  AsyncNewsFeedLoader::Kind::kStream,
                                                  FBDataManager::Instance().Snapshot(), templates_);
  loader_->WhenDone = [this] { OnFeedsLoaded(); };
  loader_->Start();
}

void FBFeedSession::OnFeedsLoaded() {
  // Moving the loader out leaves loader_ null when the signal fires, so a handler may request
  // another page at once. The local keeps `feeds` valid until the signal returns.
  const std::unique_ptr<AsyncNewsFeedLoader> loader = std::move(loader_);
  std::vector<jwtalk::Feed>& feeds = loader->GetFeeds();
  if (!first_page_) {
    for (const jwtalk::Feed& feed : feeds) {
      // Compared as unsigned, so a negative time counts as very large and cannot become the mark.
      if (static_cast<uint32_t>(feed.time) < static_cast<uint32_t>(oldest_)) {
        oldest_ = feed.time;
      }
    }
  }
  first_page_ = false;
  // Also fires after a failed load, then with an empty list; side requests stay silent in that
  // case.
  SignalNewsFeed(feeds);
}

void FBFeedSession::RequestLatestFeeds() {
  StartSideRequest(LatestQuery(now_()), AsyncNewsFeedLoader::Kind::kLatest);
}

void FBFeedSession::RequestOwnStatuses(bool newer) {
  StartSideRequest(OwnStatusQuery(newer, status_mark_), AsyncNewsFeedLoader::Kind::kOwnStatuses);
}

void FBFeedSession::StartSideRequest(const std::string& query, AsyncNewsFeedLoader::Kind kind) {
  std::string text = query;
  auto request = std::make_unique<AsyncNewsFeedLoader>(
      FqlUrlForQuery(text), kind, FBDataManager::Instance().Snapshot(), templates_);
  AsyncNewsFeedLoader* raw = request.get();
  // The address identifies the request and does not change when the vector moves its unique_ptrs.
  raw->WhenDone = [this, raw] { OnSideRequestDone(raw); };
  // Stored before Start, because OnSideRequestDone looks the request up in this list.
  side_requests_.push_back(std::move(request));
  raw->Start();
}

void FBFeedSession::OnSideRequestDone(AsyncNewsFeedLoader* done) {
  const auto it = std::find_if(side_requests_.begin(), side_requests_.end(),
                               [done](const auto& request) { return request.get() == done; });
  if (it == side_requests_.end()) {
    return;
  }
  // Taken out of the list before any signal, since a handler may start another side request and
  // change the vector. The local keeps the request and its feeds alive until this method returns.
  const std::unique_ptr<AsyncNewsFeedLoader> request = std::move(*it);
  side_requests_.erase(it);
  if (!request->Answered()) {
    return;  // a status other than 200 emits nothing
  }
  std::vector<jwtalk::Feed>& feeds = request->GetFeeds();
  if (request->kind() == AsyncNewsFeedLoader::Kind::kOwnStatuses) {
    // The mark only rises: from 1000, statuses of 1010 and 1020 move it to 1020, while older ones
    // leave it.
    for (const jwtalk::Feed& feed : feeds) {
      status_mark_ = std::max(status_mark_, feed.time);
    }
    SignalOwnStatuses(feeds);
    return;
  }
  // Overrides whatever the parser set; page batches from OnFeedsLoaded keep their own value.
  for (jwtalk::Feed& feed : feeds) {
    feed.offline = false;
  }
  SignalRefresh(feeds);
}

}  // namespace kerv
