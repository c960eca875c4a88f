/*
 * Formats log lines and hands them to a file opened for appending, a text sink and a record sink,
 * each optional. The three outputs share one process-wide state behind one mutex, while the
 * minimum severity is an atomic read without that lock. Write() builds the whole line before it
 * takes the lock, then serves the file, the sink and the record sink in that order, so lines of
 * different threads are not mixed.
 */
#include "net/logging.h"

#include <atomic>
#include <ctime>
#include <fstream>
#include <mutex>

namespace net {
namespace {

struct LogState {
  std::mutex mutex;
  std::ofstream file;           // guarded by mutex
  Log::Sink sink;               // guarded by mutex
  Log::RecordSink record_sink;  // guarded by mutex
  std::atomic<int> min_severity{static_cast<int>(LogSeverity::kInfo)};
};

LogState& State() {
  static LogState* state = new LogState;  // lives to the end: destructors of statics log too
  return *state;
}

std::string_view BaseName(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

const char* LogSeverityName(LogSeverity severity) {
  switch (severity) {
    case LogSeverity::kVerbose:
      return "VERBOSE";
    case LogSeverity::kInfo:
      return "INFO";
    case LogSeverity::kWarning:
      return "WARNING";
    case LogSeverity::kError:
      return "ERROR";
    case LogSeverity::kNone:
      break;
  }
  return "NONE";
}

bool Log::OpenFile(const std::filesystem::path& path) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  state.file.close();
  // close() sets failbit when no file was open; clearing it starts the new file from a good state.
  state.file.clear();
  state.file.open(path, std::ios::app | std::ios::binary);
  return state.file.is_open();
}

void Log::CloseFile() {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  state.file.close();
}

void Log::SetSink(Sink sink) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  state.sink = std::move(sink);
}

void Log::SetRecordSink(RecordSink sink) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  state.record_sink = std::move(sink);
}

void Log::SetMinSeverity(LogSeverity severity) {
  State().min_severity = static_cast<int>(severity);
}

bool Log::IsEnabled(LogSeverity severity) {
  // With the minimum at kNone (4) even kError (3) is off; kNone itself would pass 4 >= 4, so it is
  // refused first.
  return severity != LogSeverity::kNone && static_cast<int>(severity) >= State().min_severity;
}

void Log::Write(LogSeverity severity, std::string_view text, const char* file, int line) {
  if (!IsEnabled(severity)) {
    return;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Fills a buffer of this call, since localtime() shares one between threads.
  localtime_r(&now, &local);
  char stamp[32] = {};
  std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
  std::string out;
  out.reserve(text.size() + 64);
  out += stamp;
  out += ' ';
  out += LogSeverityName(severity);
  out += ' ';
  const std::string_view file_name = BaseName(file);
  out += file_name;
  out += ':';
  out += std::to_string(line);
  out += ": ";
  out += text;

  auto& state = State();
  std::lock_guard lock(state.mutex);
  if (state.file.is_open()) {
    state.file << out << '\n';
    // Flushed per line, so that a crash of the process does not lose lines already logged.
    state.file.flush();
  }
  if (state.sink) {
    // Runs with the mutex held: a sink must not write to the log or replace a sink, as the mutex
    // is not recursive.
    state.sink(severity, out);
  }
  if (state.record_sink) {
    // The views in the record point into the caller's strings, so a sink that keeps the text must
    // copy it.
    state.record_sink(LogRecord{severity, text, file_name, line});
  }
}

}  // namespace net
