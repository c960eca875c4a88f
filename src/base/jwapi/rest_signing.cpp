/*
 * Signs the parameters by their raw values and percent-encodes them only when the form body is
 * built, so signing has to come before the body.
 */
#include "base/jwapi/rest_signing.h"

#include "base/hex_digest.h"
#include "base/jwapi/url_codec.h"

namespace jwapi {

std::string RestSignatureBase(const RestParams& params, const std::string& secret) {
  std::string base;
  for (const auto& [name, value] : params) {
    base += name;
    base += '=';
    base += value;
  }
  return base + secret;
}

void SignRestParams(RestParams& params, const std::string& secret) {
  // The right side is evaluated first, so the base is built before "sig" enters the map.
  params["sig"] = jwbase::HexDigest(jwbase::DigestKind::kMd5, RestSignatureBase(params, secret));
}

std::string RestFormBody(const RestParams& params) {
  std::string body;
  for (const auto& [name, value] : params) {
    if (!body.empty()) {
      body += '&';
    }
    body += name;
    body += '=';
    body += UrlEncodeString(value);
  }
  return body;
}

}  // namespace jwapi
