#pragma once

#include "base/secret_string.h"

#include <memory>
#include <string>
#include <vector>

namespace contacts {
class ContactsClient;
}  // namespace contacts

namespace jwapi {
class RestClient;
}  // namespace jwapi

namespace jwbase {
class ThreadPool;
}  // namespace jwbase

namespace jwtalk {

class Feed;
class FeedSession;
class FeedShareWindows;
class HeadCtrlClient;

// What the story views (items, comment lists and editors, share and story windows) need of the
// application core beyond the feed session. The Client implements it and registers it with its
// feed session (RegisterFeedViewsClient) before any view is made, and removes it before the
// session goes; the views reach it through the session they were made with. UI thread.
class FeedViewsClient {
 public:
  // The contact model, the roster requests, the chats and the web pages.
  [[nodiscard]] virtual contacts::ContactsClient& GetContactsClient() = 0;
  // The head pictures' downloaders and the ticket redirect.
  [[nodiscard]] virtual HeadCtrlClient& GetHeadCtrlClient() = 0;
  // The signed-in user's Graph access token; empty before the first log-in.
  [[nodiscard]] virtual jwbase::SecretString GetAccessToken() const = 0;
  // A "jw://" link of story text split into its command and argument: opens the chat of a
  // "talkto" link; 1 when a chat was opened.
  virtual int OpenTalkToLink(const std::vector<std::string>& parts) = 0;
  // The text a story forwarded as the user's status ends with ("Transfer from" ...).
  [[nodiscard]] virtual std::string MakeRepostText(const Feed& feed) = 0;
  // Opens the window that forwards a status story as the user's status (or brings the open
  // one to the front).
  virtual void ShowForwardWindow(const Feed& feed) = 0;
  // The REST client; pending calls hold it by this pointer.
  [[nodiscard]] virtual std::shared_ptr<jwapi::RestClient> GetRestClient() = 0;
  // The ten-thread pool that the views' REST calls run on.
  [[nodiscard]] virtual jwbase::ThreadPool& GetThreadPool() = 0;
  // The session's share dialogs, one per story; null where the views make none.
  [[nodiscard]] virtual FeedShareWindows* ShareWindows() = 0;

 protected:
  ~FeedViewsClient() = default;
};

// The client the views of `session` use; registering again replaces it, null removes it.
void RegisterFeedViewsClient(const FeedSession& session, FeedViewsClient* client);
// Null when none is registered (a view made without a client shows, but acts on nothing).
[[nodiscard]] FeedViewsClient* GetFeedViewsClient(const FeedSession* session);

}  // namespace jwtalk
