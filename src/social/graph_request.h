#pragma once

// Building FQL addresses and running blocking Graph requests (off the UI thread).

#include "base/http_req.h"

#include <json/value.h>

#include <string>

namespace kerv {

// The FQL address of `query` with the current access token; `query` is replaced by its
// form-encoded text.
[[nodiscard]] std::string FqlUrlForQuery(std::string& query);

// True when `reply` is a service error: JSON with an "error" object whose "code" is a non-zero
// integer. The code is reported once as the usage event "apierrorcode". Any thread.
bool CheckGraphError(const std::string& reply);

// A GET of `url` on the calling thread (never the UI thread); the body for status 200, else "",
// also when the body is longer than `max_bytes`.
[[nodiscard]] std::string HttpGetBody(
    const std::string& url, std::size_t max_bytes = jwbase::HttpReq::kDefaultMaxResponseBytes);

// A POST of the form-encoded `form` to `url`, on the calling thread (never the UI thread): the
// body for status 200, else "". Tokens and texts go in the body, where no log of addresses
// keeps them.
[[nodiscard]] std::string HttpPostFormBody(const std::string& url, const std::string& form);

// The "data" member of a Graph reply; null after a service error, for a reply that does not
// parse, or when there is none.
[[nodiscard]] Json::Value GraphReplyData(const std::string& reply);

// The "name" of one result of a multiquery; "" when it is not text.
[[nodiscard]] std::string MultiqueryResultName(const Json::Value& result);

// The "data" member of the reply to an FQL address; null after a service error, for a reply
// that does not parse, or when there is no "data".
[[nodiscard]] Json::Value FqlQueryBlocking(const std::string& fql_url);

}  // namespace kerv
