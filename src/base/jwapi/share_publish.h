#pragma once

#include <cstdint>
#include <string>

namespace net {
class XmlElement;
}

namespace jwapi {

// What a "share.publish" reply holds; copied by value into completions.
struct SharePublishResponse {
  int32_t error_code = 0;
  std::string error_msg;
  int32_t share = 0;  // written only when the reply holds the number
};

// Reads the error pair and the share number from the root of an "error_response", else (or
// when that root held neither) from the first "share" element anywhere below the root; true
// when either was found.
bool ReadSharePublishReply(const net::XmlElement& reply, SharePublishResponse& out);

}  // namespace jwapi
