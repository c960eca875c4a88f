#pragma once

#include <cstdint>

namespace jwtalk {

// One numbering for the messages between the talk pump (UI thread) and the talk thread, used
// in both directions; a request and its result usually share the id.
enum TalkMessageId : uint32_t {
  MSG_RUN_TASKS = 3,  // the task runner wakes its tasks
  MSG_PUMP_DATA = 4,  // a PumpData record to Run on the talk thread
  MSG_LOGIN = 6,      // to the talk thread: settings; back: the signed-on full JID
  MSG_IGNORED = 7,    // accepted and ignored
  MSG_DISCONNECT = 8,
  MSG_CLOSE_ERROR = 9,           // back: (engine error, sub-error)
  MSG_ENGINE_STATE = 11,         // back: net::XmppEngine::State
  MSG_TICKET = 12,               // back: the session ticket
  MSG_PRESENCE = 13,             // back: net::Status
  MSG_PRESENCE_OUT = 14,         // to the talk thread: net::Status to send
  MSG_ROSTER = 15,               // to: none; back: RosterResult
  MSG_ROOM_LIST = 16,            // to: none; back: MucRoomListResult
  MSG_ROOM_ROSTER = 17,          // to: room JID text; back: MucRosterResult (one per affiliation)
  MSG_ROSTER_PUSH = 18,          // to: none (one more listener); back: list of Roster
  MSG_SEND_SUBSCRIPTION = 19,    // to: Roster
  MSG_SUBSCRIBE = 20,            // to: none (one more listener); back: Roster
  MSG_SEND_SUBSCRIBE = 21,       // to: Roster
  MSG_FILE_SHARE_REQUEST = 22,   // back: a peer's RequestFile; to: our RequestResult answer
  MSG_SEND_FILE_REQUEST = 23,    // to: RequestFile
  MSG_APPLY_COUNT = 24,          // to: none (one more listener); back: 32-bit count
  MSG_BLOCKED_LIST = 25,         // to: none; back: list of net::Jid
  MSG_SET_BLOCKED = 26,          // to: list of net::Jid
  MSG_MESSAGE = 27,              // both ways: jwtalk::Message
  MSG_APP_NOTIFY = 28,           // back: AppNotify
  MSG_MUC_USER_PRESENCE = 29,    // back: MucUserPresence
  MSG_MUC_KICK = 30,             // to: MucKickRequest
  MSG_MUC_SET_AFFILIATION = 31,  // to: MucManagerInfo
  MSG_MUC_EXIT = 32,             // to: room JID text
  MSG_MUC_SEND_INVITE = 33,      // to: MucInviteRequest
  MSG_MUC_INVITE = 34,           // back: MucInviteRequest received
  MSG_FEED_REPLY = 36,           // to: a feed-reply request (a comment)
  MSG_FEED_REPLY_LIST = 37,      // to: a feed-reply request (the replies of a story)
  MSG_REPLY_COUNTS = 38,         // to: list of story ids; back: list of (story id, count)
  MSG_FEED_READ = 39,            // both ways: 64-bit story id
  MSG_RESOURCE_READ = 40,        // to: a Feed; back: its FeedResource
  MSG_SHARE_FEED = 41,           // to: FeedShareRequest
  MSG_SESSION_KEY = 42,          // back: the REST session key
  MSG_PING = 43,                 // to the talk thread: own full JID
  MSG_REMINDER = 44,             // back: Reminder pointer, which the receiver owns
  MSG_FILE_SHARE = 46,           // to: a FileShareData control record
  MSG_UNDELIVERED = 47,          // back: the messages of a session given up unacknowledged
  MSG_FILE_SHARE_EVENT = 120,    // back: an fs_* record of a transfer (FileShareRecord)
  MSG_PUMP_RESULT = 134,         // back: a PumpData record through PostBack
};

// The connection state that the pump reports.
enum PumpState : int32_t {
  PUMP_NONE = 0,
  PUMP_ONLINE = 1,
  PUMP_LOGGING_IN = 2,
  PUMP_CONNECTING = 3,
  PUMP_CLOSED = 4,
  PUMP_RECONNECTING = 5,
};

}  // namespace jwtalk
