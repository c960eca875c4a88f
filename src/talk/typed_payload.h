#pragma once

#include "net/message_queue.h"

namespace jwtalk {

// The value a posted message carries, or null when its payload is missing or of another type.
template <class T>
const T* Payload(const net::Message* msg) {
  const auto* typed = dynamic_cast<const net::TypedMessageData<T>*>(msg->pdata.get());
  return typed != nullptr ? &typed->data() : nullptr;
}

}  // namespace jwtalk
