#pragma once

#include "ctrls/option.h"
#include "feed/table_ctrl.h"
#include "mainwnd/forward_status.h"
#include "mainwnd/forward_text.h"
#include "mainwnd/pub_status_wnd.h"

#include <cstdint>
#include <functional>
#include <string>

namespace jwtalk {

class Feed;

// The publish window turned to forwarding a friend's status story: the editor starts with the
// "Transfer from" prefill and the caret in front of it, the forwarded status is quoted under
// the editor, and what the user writes in front of the prefill can also go as a comment to the
// friend's status and, for a forward of a forward, to the root status. Its owner binds what it
// sends (WhenPublish, WhenComment) and its links (WhenLink). UI thread.
class RepubStatusWnd : public PubStatusWnd {
 public:
  static constexpr int kQuoteWidth = 368;

  RepubStatusWnd(MainWndClient& client, const Feed& feed);
  ~RepubStatusWnd() override;

  // (text, forwarded status id, its author's id): publish the forward.
  std::function<void(const std::string& text, int64_t forward_id, int64_t forward_owner)>
      WhenPublish;
  // (owner id, status id, text, delay in ms): a comment on a status.
  std::function<void(int64_t owner_id, int64_t status_id, const std::string& text, int delay_ms)>
      WhenComment;
  // (link, user id, name): a link of the quote, with the author it shows.
  std::function<void(const std::string& link, int64_t user_id, const std::string& name)> WhenLink;

  void Publish() override;
  // The publish window's parts, then the quote sized to its text and the options and the
  // window's bottom under it.
  void Layout() override;
  void OnQuoteLink(const std::string& link);
  // The editor starts with `text` instead of the prefill (a forward that did not go out).
  void RestoreText(const std::string& text);

  [[nodiscard]] const ForwardedStatus& forwarded() const { return status_; }
  [[nodiscard]] const std::string& prefill() const { return prefill_; }
  [[nodiscard]] TableCtrl& quote() { return quote_; }
  [[nodiscard]] ctrls::Option& friend_option() { return friend_option_; }
  [[nodiscard]] ctrls::Option& root_option() { return root_option_; }

 private:
  ForwardedStatus status_;
  std::string prefill_;
  QuotedStatus shown_;
  TableCtrl quote_;
  ctrls::Option friend_option_;
  ctrls::Option root_option_;
};

}  // namespace jwtalk
