#pragma once

#include "net/message_queue.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace net {
class XmppClient;
}

namespace jwtalk {

// Where in the engine-open order an extension's listeners start: the notice listener goes
// right after the message listener, the peer sessions after the group-chat listeners.
enum class EngineOpenSlot {
  kNotices,
  kPeerSessions,
};

// The running session as an extension sees it, on the talk thread only.
class TalkSession {
 public:
  [[nodiscard]] virtual net::XmppClient* client() = 0;
  // Posts a result to the pump, which raises the signal of `id` on the UI thread.
  virtual void PostToPump(uint32_t id, std::unique_ptr<net::MessageData> data) = 0;
  template <class T>
  void PostResult(uint32_t id, T value) {
    PostToPump(id, std::make_unique<net::TypedMessageData<T>>(std::move(value)));
  }

 protected:
  ~TalkSession() = default;
};

// How a layer above the chat connection plugs into the talk thread: the listeners it starts
// at engine open and the request ids it serves. Registered with
// TalkPump::AddExtension on the UI thread before the first log-in; the pump owns it; every
// call below runs on the talk thread.
class TalkExtension {
 public:
  virtual ~TalkExtension() = default;

  // The request ids this extension serves; asked once, at registration.
  [[nodiscard]] virtual std::vector<uint32_t> RequestIds() const { return {}; }
  // At engine open, once for every slot, in order.
  virtual void StartListeners(EngineOpenSlot /*slot*/, TalkSession& /*session*/) {}
  // A request of one of RequestIds() while a session exists. False when the payload is not of
  // the request's type: the talk thread logs it and drops it.
  virtual bool RunRequest(uint32_t /*id*/, net::MessageData* /*payload*/,
                          TalkSession& /*session*/) {
    return false;
  }
};

}  // namespace jwtalk
