/*
 * Passes storage log lines to net::Log::Write with a fixed severity and the source place that the
 * default arguments took at the call.
 */
#include "storage/storage_log.h"

#include "net/logging.h"

namespace jwtalk {

void LogStorageError(const std::string& line, const char* file, int source_line) {
  net::Log::Write(net::LogSeverity::kError, line, file, source_line);
}

void LogStorageInfo(const std::string& line, const char* file, int source_line) {
  net::Log::Write(net::LogSeverity::kInfo, line, file, source_line);
}

}  // namespace jwtalk
