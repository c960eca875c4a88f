// The tasks of a session: the listeners started when the stream opens, and the task that each
// numbered request of the pump starts. Talk thread only.

#include "net/logging.h"
#include "net/nice_thread.h"
#include "net/status.h"
#include "net/xmpp_client.h"
#include "storage/message.h"
#include "talk/disco_info_task.h"
#include "talk/file_share_data.h"
#include "talk/file_share_records.h"
#include "talk/file_share_tasks.h"
#include "talk/message_out_task.h"
#include "talk/message_push_task.h"
#include "talk/muc_listener_tasks.h"
#include "talk/muc_query_tasks.h"
#include "talk/muc_send_tasks.h"
#include "talk/presence_out_task.h"
#include "talk/presence_push_task.h"
#include "talk/privacy_tasks.h"
#include "talk/read_session_key_task.h"
#include "talk/roster_task.h"
#include "talk/share_feed_task.h"
#include "talk/subscription_tasks.h"
#include "talk/talk_message_id.h"
#include "talk/talk_thread.h"
#include "talk/typed_payload.h"
#include "talk/xmpp_ping_task.h"

#include <memory>
#include <string>
#include <vector>

namespace jwtalk {

namespace {

// A task of the client, made and prepared by the caller; net::StartTask hands it to the runner.
template <class T, class... Args>
std::unique_ptr<T> NewTask(net::XmppClient* client, Args&&... args) {
  // Every task built through here takes the client as its first constructor argument, and any
  // further arguments are forwarded unchanged.
  return std::make_unique<T>(client, std::forward<Args>(args)...);
}

constexpr const char* kThreadName = "talk thread:";

// The request's value, or null (and the message logged as dropped) when it carries another type.
template <class Value>
const Value* RequestPayload(const net::Message& msg) {
  // The null test below also covers a message without the expected payload, so callers only need
  // to check the returned pointer before using it.
  const Value* value = Payload<Value>(&msg);
  if (value == nullptr) {
    LogDropped(kThreadName, &msg);
  }
  return value;
}

// Starts a send-only task prepared with the request's payload; a payload of the wrong type
// starts nothing.
template <class T, class Value>
void SendWith(net::XmppClient* client, const net::Message& msg) {
  // The task is created only once the payload has the right type, and Send fills it before it is
  // handed to the runner. No signal is connected, so nothing from such a task reaches the pump
  // through here.
  if (const Value* value = RequestPayload<Value>(msg)) {
    auto task = NewTask<T>(client);
    task->Send(*value);
    net::StartTask(std::move(task));
  }
}

}  // namespace

// Callers name only Id; T and Arg are deduced from the task and the signal. For a signal1<const
// RosterResult&>, Arg is const RosterResult&, and Forward decays it to RosterResult, so the posted
// value is a copy that doesn't depend on the task's lifetime.
template <uint32_t Id, class T, class Arg>
void TalkThreadImpl::StartForwarding(std::unique_ptr<T> task, sigslot::signal1<Arg> T::*signal) {
  ((*task).*signal).connect(this, &TalkThreadImpl::Forward<Id, Arg>);
  // Ownership leaves here, so the signal has to be connected first, and callers must finish
  // preparing the task (Send, extra connections) before calling this function.
  net::StartTask(std::move(task));
}

// Suits only tasks whose constructor needs nothing but the client. One that takes more, such as
// MucWaitUserPresenceTask with its room record, is built by the caller and goes through
// StartForwarding.
template <uint32_t Id, class T, class Arg>
void TalkThreadImpl::StartListener(sigslot::signal1<Arg> T::*signal) {
  StartForwarding<Id>(NewTask<T>(client_), signal);
}

// Runs from OnStateChange when the engine reports STATE_OPEN and a client exists, so client_ can
// be used without a check. OnStateChange posts the open state again after this returns, so the
// pump's handler has to accept it twice.
void TalkThreadImpl::OnEngineOpen() {
  auto session_key = NewTask<ReadSessionKeyTask>(client_);
  session_key->Send();
  StartForwarding<MSG_SESSION_KEY>(std::move(session_key), &ReadSessionKeyTask::SignalSessionKey);

  // As a result, MSG_LOGIN carries the session's own address as a string, whereas as a request it
  // carries the settings. It is posted ahead of the open state, so the address is queued before
  // the pump learns that the stream is open.
  PostResult(MSG_LOGIN, client_->jid().Str());
  PostResult(MSG_ENGINE_STATE, net::XmppEngine::STATE_OPEN);

  StartListener<MSG_MESSAGE>(&MessagePushTask::SignalMessage);
  StartExtensionListeners(EngineOpenSlot::kNotices);  // the notice listener (28)
  StartListener<MSG_PRESENCE>(&PresencePushTask::SignalStatusUpdate);
  StartRosterPushListener();
  StartListener<MSG_APPLY_COUNT>(&WaitBuddyApplyCount::SignalApplyCount);
  StartListener<MSG_SUBSCRIBE>(&WaitSubscribeTask::SignalSubscribe);
  own_rooms_.Clear();  // a new session is in no room yet
  // The listener keeps no room record of its own: it gets a pointer to own_rooms_, which the
  // presence and room-exit requests in StartRequest update. That is why the record is cleared
  // before this task starts.
  StartForwarding<MSG_MUC_USER_PRESENCE>(NewTask<MucWaitUserPresenceTask>(client_, &own_rooms_),
                                         &MucWaitUserPresenceTask::SignalUserPresence);
  StartListener<MSG_MUC_INVITE>(&MucWaitInviteTask::SignalInvite);
  StartExtensionListeners(EngineOpenSlot::kPeerSessions);  // the session manager's task
  StartListener<MSG_FILE_SHARE_REQUEST>(&WaitRequestFileShared::SignalRequest);
  // The task gets the address of caps_version_, not its value, because the version is filled in
  // later by a MSG_PRESENCE_OUT request.
  net::StartTask(NewTask<DiscoInfoTask>(client_, &caps_version_));
  CreateFileShareClient();
}

// Extensions are called in the order they were added, once per slot, and decide for themselves
// what to start in it. They see this object only as a TalkSession, which gives them the client and
// a way to post to the pump.
void TalkThreadImpl::StartExtensionListeners(EngineOpenSlot slot) {
  for (TalkExtension* extension : extensions_) {
    extension->StartListeners(slot, *this);
  }
}

void TalkThreadImpl::StartRosterPushListener() {
  auto task = NewTask<WaitSubscriptionTask>(client_);
  // The policy is connected directly and so updates on this thread, without waiting for the copy
  // that travels to the UI thread.
  task->SignalRosterPush.connect(&file_share_policy_, &FileSharePolicy::OnRosterPush);
  StartForwarding<MSG_ROSTER_PUSH>(std::move(task), &WaitSubscriptionTask::SignalRosterPush);
}

void TalkThreadImpl::CreateFileShareClient() {
  // The explicit reset matters: assigning alone would build the new client while the old one was
  // still alive.
  file_share_client_.reset();  // the previous session's transfers end with it
  // Created once and reused by later sessions, since only the client that works with it is
  // replaced.
  if (nice_thread_ == nullptr) {
    nice_thread_ = std::make_unique<net::NiceThread>();
  }
  file_share_client_ =
      std::make_unique<FileShareClient>(client_, nice_thread_.get(), &file_share_policy_,
                                        [this](std::unique_ptr<FileShareRecord> record) {
                                          // The record itself becomes the message payload, so
                                          // ownership moves to the pump's queue and no copy is
                                          // made.
                                          PostToPump(MSG_FILE_SHARE_EVENT, std::move(record));
                                        });
}

void TalkThreadImpl::RunFileShare(net::Message* msg) {
  // A cast of an empty payload also gives null, so a request without data is logged as dropped
  // too. The message keeps ownership of the data while it runs.
  auto* data = dynamic_cast<FileShareData*>(msg->pdata.get());
  if (data == nullptr) {
    LogDropped(kThreadName, msg);
    return;
  }
  // The client exists only after the first open, while OnMessage lets requests through as soon as
  // a log-in has created client_. A transfer request in between is discarded here.
  if (file_share_client_ != nullptr) {
    data->Run(file_share_client_.get());
  }
}

// Reached from OnMessage, which has already turned away requests that arrive without a client. A
// case with an answer to report connects its task's signal before starting it; the others just
// send.
void TalkThreadImpl::StartRequest(const net::Message& msg) {
  switch (msg.message_id) {
    case MSG_PRESENCE_OUT:
      if (const auto* status = RequestPayload<net::Status>(msg)) {
        auto task = NewTask<PresenceOutTask>(client_);
        // Without capabilities or a short version string, the version from an earlier presence
        // stays in force.
        if (status->capabilities_present && IsShortVersionString(status->client_version)) {
          caps_version_ = status->client_version;  // the version a peer's discovery names
        }
        task->Send(*status, own_rooms_.OnOwnPresence(*status));
        net::StartTask(std::move(task));
      }
      break;
    case MSG_ROSTER: {
      auto task = NewTask<RosterTask>(client_);
      task->SignalRoster.connect(&file_share_policy_, &FileSharePolicy::OnRoster);
      // Send has to come before StartForwarding, which takes the task away.
      task->Send();
      StartForwarding<MSG_ROSTER>(std::move(task), &RosterTask::SignalRoster);
      break;
    }
    case MSG_ROOM_LIST: {
      auto task = NewTask<MucRoomListTask>(client_);
      task->Send();
      StartForwarding<MSG_ROOM_LIST>(std::move(task), &MucRoomListTask::SignalRoomList);
      break;
    }
    case MSG_ROOM_ROSTER:
      if (const auto* room = RequestPayload<std::string>(msg)) {
        // One request becomes three queries, one for each affiliation, and each result is posted
        // as its own MSG_ROOM_ROSTER. A receiver therefore gets the room's roster in parts and
        // must not take the first as complete.
        for (const char* affiliation : {"member", "owner", "admin"}) {
          auto task = NewTask<MucRosterTask>(client_, *room);
          task->Send(affiliation);
          StartForwarding<MSG_ROOM_ROSTER>(std::move(task), &MucRosterTask::SignalRoster);
        }
      }
      break;
    case MSG_ROSTER_PUSH:
      StartRosterPushListener();
      break;
    case MSG_SEND_SUBSCRIPTION:
      SendWith<SendSubscriptionTask, Roster>(client_, msg);
      break;
    case MSG_SUBSCRIBE:
      StartListener<MSG_SUBSCRIBE>(&WaitSubscribeTask::SignalSubscribe);
      break;
    case MSG_SEND_SUBSCRIBE:
      SendWith<SendSubscribeTask, Roster>(client_, msg);
      break;
    case MSG_FILE_SHARE_REQUEST:
      // Payload is used here instead of RequestPayload because SendWith checks the type again and
      // logs a mismatch; this way a wrong payload is logged once.
      if (const auto* answer = Payload<RequestResult>(&msg)) {
        file_share_policy_.OnClipAnswerSent(*answer);  // its pictures go out with number 0
      }
      SendWith<SendResponseFileShared, RequestResult>(client_, msg);
      break;
    case MSG_SEND_FILE_REQUEST:
      // The policy is told before the request is started, so the entry is in place by the time an
      // answer can arrive.
      if (const auto* request = Payload<RequestFile>(&msg)) {
        file_share_policy_.OnClipRequestSent(*request);  // the answer may come from a stranger
      }
      SendWith<SendRequestFileShared, RequestFile>(client_, msg);
      break;
    case MSG_APPLY_COUNT:
      StartListener<MSG_APPLY_COUNT>(&WaitBuddyApplyCount::SignalApplyCount);
      break;
    case MSG_BLOCKED_LIST: {
      auto task = NewTask<QueryPrivacyListTask>(client_);
      task->SignalBlockedList.connect(&file_share_policy_, &FileSharePolicy::OnBlockedList);
      task->Send();
      StartForwarding<MSG_BLOCKED_LIST>(std::move(task), &QueryPrivacyListTask::SignalBlockedList);
      break;
    }
    case MSG_SET_BLOCKED:
      // The policy takes the new list at once, through the same function that receives the
      // server's list for MSG_BLOCKED_LIST, and doesn't wait for a reply.
      if (const auto* blocked = Payload<std::vector<net::Jid>>(&msg)) {
        file_share_policy_.OnBlockedList(*blocked);
      }
      SendWith<SendSetBlockedTask, std::vector<net::Jid>>(client_, msg);
      break;
    case MSG_MESSAGE:
      SendWith<MessageOutTask, Message>(client_, msg);
      break;
    case MSG_MUC_KICK:
      SendWith<MucKickTask, MucKickRequest>(client_, msg);
      break;
    case MSG_MUC_SET_AFFILIATION:
      if (const auto* change = RequestPayload<MucManagerInfo>(msg)) {
        auto task = NewTask<MucSetAffilTask>(client_, *change);
        task->Send();
        // The outcome stays on this thread: OnManagerResult logs it and posts nothing to the pump.
        task->SignalResult.connect(this, &TalkThreadImpl::OnManagerResult);
        net::StartTask(std::move(task));
      }
      break;
    case MSG_MUC_EXIT:
      if (const auto* room = RequestPayload<std::string>(msg)) {
        // The room record is updated before the exit is sent, so the presence listener already
        // sees the room as left when replies come in.
        own_rooms_.OnExit(*room);
        auto task = NewTask<MucSendExitRoomTask>(client_);
        task->Send(*room);
        net::StartTask(std::move(task));
      }
      break;
    case MSG_MUC_SEND_INVITE:
      SendWith<MucSendInviteTask, MucInviteRequest>(client_, msg);
      break;
    case MSG_SHARE_FEED:
      SendWith<ShareFeedTask, FeedShareRequest>(client_, msg);
      break;
    case MSG_PING:
      SendWith<XmppPingTask, std::string>(client_, msg);
      break;
    default:
      RunExtensionRequest(msg);
      break;
  }
}

void TalkThreadImpl::RunExtensionRequest(const net::Message& msg) {
  const auto owner = request_owner_.find(msg.message_id);
  // The end test must come first, as the second half dereferences the iterator. RunRequest gets a
  // borrowed payload pointer, and returning false means that the extension did not take the
  // request.
  if (owner == request_owner_.end() ||
      !owner->second->RunRequest(msg.message_id, msg.pdata.get(), *this)) {
    LogDropped(kThreadName, &msg);  // an unknown id, or a payload of the wrong type
  }
}

void TalkThreadImpl::OnManagerResult(const MucManagerResult& result) {
  net::LogLine(net::LogSeverity::kInfo) << "set manager result : " << result.second;
}

}  // namespace jwtalk
