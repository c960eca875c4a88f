#pragma once

#include "net/message_queue.h"

namespace jwtalk {

// The value a posted message carries, or null when its payload is missing or of another type.
template <class T>
const T* Payload(const net::Message* msg) {
  const auto* typed = dynamic_cast<const net::TypedMessageData<T>*>(msg->pdata.get());
  return typed != nullptr ? &typed->data() : nullptr;
}

// Logs a message that its receiver (`where`) drops: an id it does not know or a payload of the
// wrong type. Names the id and the payload's type, never the payload itself.
void LogDropped(const char* where, const net::Message* msg);

}  // namespace jwtalk
