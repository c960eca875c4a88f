#pragma once

#include <map>
#include <string>

namespace jwapi {

// A REST call's parameters, ordered by name in ascending byte order.
using RestParams = std::map<std::string, std::string>;

// Every "name=value" in name order with nothing between them, then the secret. Values go in
// as they are.
[[nodiscard]] std::string RestSignatureBase(const RestParams& params, const std::string& secret);

// Adds "sig": the lower-case hexadecimal MD5 of the signature base.
void SignRestParams(RestParams& params, const std::string& secret);

// "name=value&..." in name order, values form-encoded (UrlEncodeString), names as they are.
[[nodiscard]] std::string RestFormBody(const RestParams& params);

}  // namespace jwapi
