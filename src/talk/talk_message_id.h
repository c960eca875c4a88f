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
  MSG_CLOSE_ERROR = 9,    // back: (engine error, sub-error)
  MSG_ENGINE_STATE = 11,  // back: net::XmppEngine::State
  MSG_TICKET = 12,        // back: the session ticket
  MSG_PRESENCE = 13,      // back: net::Status
  MSG_APPLY_COUNT = 24,   // back: 32-bit count
  MSG_BLOCKED_LIST = 25,  // back: list of net::Jid
  MSG_MESSAGE = 27,       // both ways: jwtalk::Message
  MSG_REPLY_COUNTS = 38,  // back: list of (story id, count)
  MSG_FEED_READ = 39,     // back: 64-bit story id
  MSG_SESSION_KEY = 42,   // back: the REST session key
  MSG_PING = 43,          // to the talk thread: own full JID
  MSG_PUMP_RESULT = 134,  // back: a PumpData record through PostBack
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
