#pragma once

#include <string>

namespace jwtalk {

// The storage layer's log lines, at error or info severity, into the process log with the
// caller's source file and line, where lost or moved data can be traced afterwards. Callers
// never pass a key or a password. Any thread.
void LogStorageError(const std::string& line, const char* file = __builtin_FILE(),
                     int source_line = __builtin_LINE());
void LogStorageInfo(const std::string& line, const char* file = __builtin_FILE(),
                    int source_line = __builtin_LINE());

}  // namespace jwtalk
