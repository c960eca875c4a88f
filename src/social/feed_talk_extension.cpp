/*
 * Turns request messages into network tasks: RunRequest picks the task by message id, unpacks the
 * payload by its exact type, prepares the stanza and starts the task. Count requests also remember
 * the session, so that OnCounts can post the parsed answer back under the same message id.
 * RequestIds and the switch have to name the same ids.
 */
#include "social/feed_talk_extension.h"

#include "net/task.h"
#include "net/xmpp_client.h"
#include "social/feed_tasks.h"
#include "talk/talk_message_id.h"

namespace jwtalk {
namespace {

// A null payload and one of another type both give null here, so callers have a single case to
// refuse.
template <class T>
const T* PayloadOf(net::MessageData* payload) {
  const auto* typed = dynamic_cast<const net::TypedMessageData<T>*>(payload);
  return typed != nullptr ? &typed->data() : nullptr;
}

// Prepares a send-only task from the payload and starts it; false for a payload of another type.
template <class Task, class Value>
bool SendWith(net::MessageData* payload, TalkSession& session) {
  const Value* value = PayloadOf<Value>(payload);
  if (value == nullptr) {
    return false;
  }
  auto task = std::make_unique<Task>(session.client());
  task->Send(*value);
  net::StartTask(std::move(task));
  return true;
}

}  // namespace

std::vector<uint32_t> FeedTalkExtension::RequestIds() const {
  return {MSG_FEED_REPLY, MSG_FEED_REPLY_LIST, MSG_REPLY_COUNTS, MSG_FEED_READ, MSG_RESOURCE_READ};
}

bool FeedTalkExtension::RunRequest(uint32_t id, net::MessageData* payload, TalkSession& session) {
  switch (id) {
    case MSG_FEED_REPLY:
      return SendWith<FeedReplyTask, FeedReplyRequest>(payload, session);
    case MSG_FEED_REPLY_LIST:
      return SendWith<ReqFeedReplyTask, FeedReplyListRequest>(payload, session);
    case MSG_FEED_READ:
      return SendWith<FeedReplyReadTask, int64_t>(payload, session);
    case MSG_RESOURCE_READ:
      return SendWith<FeedResourceReadTask, Feed>(payload, session);
    case MSG_REPLY_COUNTS: {
      const auto* ids = PayloadOf<std::vector<int64_t>>(payload);
      if (ids == nullptr) {
        return false;
      }
      session_ = &session;
      auto task = std::make_unique<ReqFeedReplyCountTask>(session.client());
      task->Send(*ids);
      // Connected before StartTask takes the task over, so no answer can come in unheard.
      task->SignalCounts.connect(this, &FeedTalkExtension::OnCounts);
      net::StartTask(std::move(task));
      return true;
    }
    default:
      return false;
  }
}

void FeedTalkExtension::OnCounts(const std::vector<std::pair<int64_t, int32_t>>& counts) {
  if (session_ != nullptr) {
    session_->PostResult(MSG_REPLY_COUNTS, counts);
  }
}

}  // namespace jwtalk
