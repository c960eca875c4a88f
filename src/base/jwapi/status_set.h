#pragma once

#include <cstdint>
#include <string>

namespace net {
class XmlElement;
}

namespace jwapi {

// What a "status.set" reply holds; copied by value into completions. Only `code` tells a REST
// error from success.
struct StatusResponse {
  int32_t code = 0;     // "error_code"; 0 when none was read
  std::string message;  // "error_msg"; empty when none was read
  int32_t value = 0;    // "status_set_response"; 0 when none was read
};

// Reads the error pair and the status value from the descendants of `element` (never the
// element itself); a number that is not a whole 32-bit decimal is not read and leaves its field
// as it was. True when anything was read.
bool ParseStatusSetReply(const net::XmlElement& element, StatusResponse& out);

}  // namespace jwapi
