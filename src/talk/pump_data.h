#pragma once

#include "net/message_queue.h"

#include <memory>

namespace net {
class Thread;
class XmppClient;
}  // namespace net

namespace jwtalk {

class TalkPump;

// A request record that runs on the talk thread and may come back to the pump with its result.
// The pump stamps it with the thread to answer to and the handler (itself) before posting.
// Whoever holds the message holds the record.
class PumpData : public net::MessageData {
 public:
  // Talk thread, given the client (null when there is no session). True: the record has taken
  // itself over and comes back to the pump through PostBackSelf (at once or when its answer is
  // in); false: the talk thread frees it.
  virtual bool Run(net::XmppClient* client);
  // UI thread, when the record came back as message 134.
  virtual void OnResult(TalkPump* pump);
  // UI thread, right after OnResult: frees the record. A record that its owner keeps (and
  // frees) overrides it to do nothing.
  virtual void Release() { delete this; }

  void SetReply(net::Thread* reply_thread, net::MessageHandler* reply_handler) {
    reply_thread_ = reply_thread;
    reply_handler_ = reply_handler;
  }
  // Talk thread: hands the record back to the thread it names as message 134.
  static void PostBack(std::unique_ptr<PumpData> data);

 protected:
  // Talk thread, for a record that has taken itself over: PostBack of this very record.
  void PostBackSelf() { PostBack(std::unique_ptr<PumpData>(this)); }

 private:
  net::Thread* reply_thread_ = nullptr;
  net::MessageHandler* reply_handler_ = nullptr;
};

}  // namespace jwtalk
