/*
 * Supplies the default behaviour of pump records and the way back to the thread that asked.
 */
#include "talk/pump_data.h"

#include "net/thread.h"
#include "talk/talk_message_id.h"

namespace jwtalk {

bool PumpData::Run(net::XmppClient* /*client*/) { return false; }

void PumpData::OnResult(TalkPump* /*pump*/) {}

void PumpData::PostBack(std::unique_ptr<PumpData> data) {
  if (!data || data->reply_thread_ == nullptr) {
    return;  // never stamped: nobody to answer to
  }
  // Both pointers are read out first, because moving the record into the call would leave `data`
  // empty.
  net::Thread* thread = data->reply_thread_;
  net::MessageHandler* handler = data->reply_handler_;
  thread->Post(handler, MSG_PUMP_RESULT, std::move(data));
}

}  // namespace jwtalk
