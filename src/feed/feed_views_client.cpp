#include "feed/feed_views_client.h"

#include <map>

namespace jwtalk {

namespace {

// By session: a test may run two sessions at once. UI thread only.
std::map<const FeedSession*, FeedViewsClient*>& Clients() {
  static std::map<const FeedSession*, FeedViewsClient*> clients;
  return clients;
}

}  // namespace

void RegisterFeedViewsClient(const FeedSession& session, FeedViewsClient* client) {
  if (client == nullptr) {
    Clients().erase(&session);
  } else {
    Clients()[&session] = client;
  }
}

FeedViewsClient* GetFeedViewsClient(const FeedSession* session) {
  const auto found = Clients().find(session);
  return found != Clients().end() ? found->second : nullptr;
}

}  // namespace jwtalk
