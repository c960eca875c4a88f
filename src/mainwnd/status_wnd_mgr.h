#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

namespace jwtalk {

class Feed;
class MainWndClient;
class RepubStatusWnd;

// The owner of the one status window that may be open, and of what outlives the window: the
// comments a forward sends on statuses, and the links clicked in a quoted status. The Client
// hands it its window client at sign-on and takes it back at log-out and at its destruction;
// without a client every call does nothing. UI thread only.
class StatusWndMgr {
 public:
  static StatusWndMgr& Instance();

  // At sign-on. Any other client than the one held first drops the held one (see Detach).
  void SetClient(MainWndClient* client);
  // At log-out and at the Client's end, when `client` is the one held: closes the window
  // without a question, drops the comments still waiting, so that none goes out for the next
  // account, and holds no client any more.
  void Detach(const MainWndClient* client);
  [[nodiscard]] MainWndClient* client() const { return client_; }

  // Opens the forward window for a status story, or brings the open one to the front: an
  // unpublished text in it is given up only when the user agrees.
  void ShowRepubWindow(const Feed& feed);
  // Closes the window; with `ask`, an unpublished text is given up only when the user agrees
  // (unless told not to ask again). `for_new`: the question is about opening a new window.
  void CloseWindow(bool ask, bool for_new);
  [[nodiscard]] RepubStatusWnd* window() const { return window_.get(); }

  // A link clicked in a quoted status by `user_id` (either sign) named `name`: a contact's
  // profile page shows the main window with that friend's feeds; any other link opens in the
  // browser.
  void OnStatusLink(const std::string& link, int64_t user_id, const std::string& name);
  // A comment on status `status_id` of `owner_id`, to the feed service now or, with a delay of
  // at least 1 ms, that much later, whether or not a window is still open then.
  void SendComment(int64_t owner_id, int64_t status_id, const std::string& text, int delay_ms);
  [[nodiscard]] int pending_comments() const { return pending_comments_; }

  // A forward, published once: status.set of `text` on the client's pool. Once the service took
  // it, it is the user's own status; a failure is told in a balloon and the text kept for the
  // next forward window of the same status. A result for an account that has logged out
  // meanwhile changes nothing.
  void PublishForward(const std::string& text, int64_t forward_id, int64_t forward_owner);
  // The text of a forward of `status_id` that did not go out, which the next window starts with
  // (and then forgets); "" when there is none.
  [[nodiscard]] std::string TakeUnsentForward(int64_t status_id);

 private:
  StatusWndMgr();
  ~StatusWndMgr();
  void DropPending();
  void DeleteClosing();
  void OnForwardSet(int session, int64_t forward_id, const std::string& text, bool ok);

  MainWndClient* client_ = nullptr;
  std::unique_ptr<RepubStatusWnd> window_;
  // A window that asked to close goes once the event it is handling is over.
  QPointer<RepubStatusWnd> closing_;
  // Owns the delayed comments' time callbacks; made on first use, gone with them.
  std::unique_ptr<QObject> comment_timers_;
  int last_comment_id_ = 0;
  int pending_comments_ = 0;
  // Counts the accounts served: a status.set result names the one it was sent for.
  int session_ = 0;
  int64_t unsent_status_id_ = 0;
  std::string unsent_text_;
};

}  // namespace jwtalk
