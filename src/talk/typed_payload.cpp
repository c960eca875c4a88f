#include "talk/typed_payload.h"

#include "net/logging.h"

#include <boost/core/demangle.hpp>

#include <typeinfo>

namespace jwtalk {

void LogDropped(const char* where, const net::Message* msg) {
  const net::MessageData* data = msg->pdata.get();
  net::LogLine(net::LogSeverity::kWarning)
      << where << " dropped message id:" << msg->message_id
      << " payload:" << (data != nullptr ? boost::core::demangle(typeid(*data).name()) : "none");
}

}  // namespace jwtalk
