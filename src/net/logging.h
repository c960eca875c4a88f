#pragma once

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace net {

enum class LogSeverity { kVerbose = 0, kInfo = 1, kWarning = 2, kError = 3, kNone = 4 };

// "VERBOSE", "INFO", "WARNING", "ERROR".
[[nodiscard]] const char* LogSeverityName(LogSeverity severity);

// One line as the caller wrote it, before it is formatted: the text and the base name of the
// caller's source file.
struct LogRecord {
  LogSeverity severity;
  std::string_view text;
  std::string_view file;
  int line;
};

// The process-wide log. Lines at or above the minimum severity go to the log file (when one is
// open) and to the sink (when one is set). Any thread; lines are written whole.
class Log {
 public:
  using Sink = std::function<void(LogSeverity severity, std::string_view line)>;

  // Appends to `path` from now on; false when it cannot be opened.
  static bool OpenFile(const std::filesystem::path& path);
  static void CloseFile();
  // Also hands every written line to `sink` (empty: none); for a user interface or a test.
  static void SetSink(Sink sink);
  // Also hands every written line unformatted to `sink` (empty: none), for a log file that
  // formats its lines its own way.
  using RecordSink = std::function<void(const LogRecord& record)>;
  static void SetRecordSink(RecordSink sink);
  static void SetMinSeverity(LogSeverity severity);
  [[nodiscard]] static bool IsEnabled(LogSeverity severity);

  // One line: local time, severity, source file and line (the caller's), text.
  static void Write(LogSeverity severity, std::string_view text,
                    const char* file = __builtin_FILE(), int line = __builtin_LINE());
};

// Builds one log line with << and writes it when it goes out of scope. Does nothing (beyond
// formatting) below the minimum severity.
//   net::LogLine(net::LogSeverity::kInfo) << "Connect to: " << address;
class LogLine {
 public:
  explicit LogLine(LogSeverity severity, const char* file = __builtin_FILE(),
                   int line = __builtin_LINE())
      : severity_(severity), file_(file), line_(line), enabled_(Log::IsEnabled(severity)) {}
  LogLine(const LogLine&) = delete;
  LogLine& operator=(const LogLine&) = delete;
  ~LogLine() {
    if (enabled_) {
      Log::Write(severity_, text_.str(), file_, line_);
    }
  }

  template <class T>
  LogLine& operator<<(const T& value) {
    if (enabled_) {
      text_ << value;
    }
    return *this;
  }

 private:
  LogSeverity severity_;
  const char* file_;
  int line_;
  bool enabled_;
  std::ostringstream text_;
};

}  // namespace net
