#pragma once

#include <functional>
#include <string>

namespace jwtalk {

// True when a reply of the service's JSON interfaces is an error: an "error" object whose
// "code" is not 0. The code goes to `report` (the usage statistics). Text that is not JSON, or
// an "error" that is no object, is no error.
bool CheckApiError(const std::string& text, const std::function<void(int code)>& report);

}  // namespace jwtalk
