#pragma once

// The news feed over the chat connection: the feed request and its pushes, comments, comment
// lists and counts, and the read marks. Talk thread.

#include "net/sigslot.h"
#include "social/feed.h"
#include "talk/client_task.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace jwtalk {

struct FeedReplyRequest {  // request 36
  Feed feed;
  std::string replier_id;
  int64_t reply_to = 0;  // the comment answered; 0 for none
  std::string lead_text;
  std::string text;  // what the message carries
};

struct FeedReplyListRequest {  // request 37
  Feed feed;
  std::vector<int64_t> reply_ids;
};

// The "type" of a comment on `feed`; empty when no kind applies.
[[nodiscard]] std::string ReplyKind(const Feed& feed);

// Asks for items and notices from the two start ids and takes, for the whole session, the
// answer and every feed message of the feed domain.
class FeedTask final : public ClientTask {
 public:
  FeedTask(net::XmppTaskParentInterface* parent, int64_t item_start, int64_t notice_start);
  void Send();
  bool HandleStanza(const net::XmlElement* stanza) override;

  // From-JID text, the item and its comments (the receiver owns both).
  sigslot::signal3<const std::string&, Feed*, std::vector<FeedReply>*> SignalItems;
  sigslot::signal1<int64_t> SignalItemRangeEnd;
  sigslot::signal1<int64_t> SignalNoticeRangeEnd;

 protected:
  int ProcessStart() override;
  int ProcessResponse() override { return STATE_BLOCKED; }

 private:
  int64_t item_start_;
  int64_t notice_start_;
};

// Sends one comment (request 36).
class FeedReplyTask final : public ClientTask {
 public:
  explicit FeedReplyTask(net::XmppTaskParentInterface* parent)
      : ClientTask(parent, net::XmppEngine::HL_TYPE) {}
  void Send(const FeedReplyRequest& request);
  // The process-wide comment counter; the next comment gets the value after it.
  static void ResetSequenceForTesting();
};

// Asks for the comments of a story (request 37); they arrive as feed messages.
class ReqFeedReplyTask final : public ClientTask {
 public:
  explicit ReqFeedReplyTask(net::XmppTaskParentInterface* parent)
      : ClientTask(parent, net::XmppEngine::HL_TYPE) {}
  void Send(const FeedReplyListRequest& request);
};

// Asks for the comment counts of items (request 38) and emits (item id, count) pairs.
class ReqFeedReplyCountTask final : public RequestTask {
 public:
  explicit ReqFeedReplyCountTask(net::XmppTaskParentInterface* parent)
      : RequestTask(parent, net::XmppEngine::HL_TYPE) {}
  void Send(const std::vector<int64_t>& item_ids);
  bool HandleStanza(const net::XmlElement* stanza) override;

  sigslot::signal1<const std::vector<std::pair<int64_t, int32_t>>&> SignalCounts;
};

// Marks a notice read (request 39); as a listener, takes the server's read marks by id.
class FeedReplyReadTask final : public ClientTask {
 public:
  explicit FeedReplyReadTask(net::XmppTaskParentInterface* parent)
      : ClientTask(parent, net::XmppEngine::HL_TYPE) {}
  void Send(int64_t notice_id);
  bool HandleStanza(const net::XmlElement* stanza) override;

  sigslot::signal1<int64_t> SignalNoticeRead;

 protected:
  // Started without Send, the task only listens.
  int ProcessStart() override { return prepared() ? ClientTask::ProcessStart() : STATE_BLOCKED; }
};

// Marks a notice's source read (request 40); as a listener, takes the server's marks by source.
class FeedResourceReadTask final : public ClientTask {
 public:
  explicit FeedResourceReadTask(net::XmppTaskParentInterface* parent)
      : ClientTask(parent, net::XmppEngine::HL_TYPE) {}
  void Send(const Feed& feed);
  bool HandleStanza(const net::XmlElement* stanza) override;

  sigslot::signal2<int32_t, const std::string&> SignalResourceRead;

 protected:
  // Started without Send, the task only listens.
  int ProcessStart() override { return prepared() ? ClientTask::ProcessStart() : STATE_BLOCKED; }
};

}  // namespace jwtalk
