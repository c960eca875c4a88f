#pragma once

#include <string>

namespace jwtalk {

// The storage layer's log lines, at error or info severity, through Qt's logging under the
// category "zarn.storage" (the application's message handler writes them to its log file).
// Callers never pass a key or a password. Any thread.
void LogStorageError(const std::string& line);
void LogStorageInfo(const std::string& line);

}  // namespace jwtalk
