#pragma once

#include "net/message_queue.h"
#include "net/status.h"
#include "storage/message.h"
#include "talk/file_share_tasks.h"
#include "talk/muc_records.h"

#include <memory>
#include <string>

namespace jwtalk {

// The payloads that the chat session posts to the talk thread, each holding a copy of its
// record; the talk thread owns and deletes them.
template <class T>
[[nodiscard]] std::unique_ptr<net::MessageData> NewTypedData(const T& record) {
  return std::make_unique<net::TypedMessageData<T>>(record);
}

[[nodiscard]] inline std::unique_ptr<net::MessageData> NewMessageData(const Message& m) {
  return NewTypedData(m);
}
[[nodiscard]] inline std::unique_ptr<net::MessageData> NewStatusMessageData(const net::Status& s) {
  return NewTypedData(s);
}
[[nodiscard]] inline std::unique_ptr<net::MessageData> NewInviteMessageData(
    const MucInviteRequest& r) {
  return NewTypedData(r);
}
[[nodiscard]] inline std::unique_ptr<net::MessageData> NewRequestFileMessageData(
    const RequestFile& r) {
  return NewTypedData(r);
}
[[nodiscard]] inline std::unique_ptr<net::MessageData> NewStringMessageData(const std::string& s) {
  return NewTypedData(s);
}

}  // namespace jwtalk
