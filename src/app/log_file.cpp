#include "app/log_file.h"

#include "net/logging.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>

namespace jwtalk {
namespace {

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The pid of "vezozoz.<pid>.log", or 0 for any other name.
long PidOfLogName(const std::string& name) {
  static constexpr std::string_view kPrefix = "vezozoz.";
  static constexpr std::string_view kSuffix = ".log";
  if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix)) {
    return 0;
  }
  const std::string digits =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) {
    return 0;
  }
  return std::strtol(digits.c_str(), nullptr, 10);
}

bool ProcessRunning(long pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

LogFile::~LogFile() { Close(); }

std::filesystem::path LogFile::ProcessLogPath(const std::filesystem::path& folder, long pid) {
  return folder / ("vezozoz." + std::to_string(pid) + ".log");
}

void LogFile::RemoveOldLogs(const std::filesystem::path& folder, std::time_t now) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) {
    return;
  }
  const auto now_point = std::chrono::system_clock::from_time_t(now);
  for (const auto& entry : it) {
    const std::filesystem::path& path = entry.path();
    if (path.extension() != ".log" || !entry.is_regular_file(error)) {
      continue;
    }
    // Linux keeps no settable creation time; the last write is the age that matters here, and a
    // running instance keeps its own file whatever its age.
    const auto written_file_time = std::filesystem::last_write_time(path, error);
    if (error) {
      continue;
    }
    const auto written = std::chrono::file_clock::to_sys(written_file_time);
    const auto age = std::chrono::duration_cast<std::chrono::seconds>(now_point - written);
    if (age.count() > kMaxAgeSeconds && !ProcessRunning(PidOfLogName(path.filename().string()))) {
      std::filesystem::remove(path, error);
    }
  }
}

bool LogFile::Open(const std::filesystem::path& path, std::filesystem::path reset_path) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  const auto size = std::filesystem::file_size(path, error);
  const bool append = error || size <= kAppendLimit;
  reset_path_ = std::move(reset_path);
  opened_ms_ = SteadyMs();
  if (!OpenStream(path, append ? "a" : "w")) {
    return false;
  }
  net::Log::SetMinSeverity(net::LogSeverity::kInfo);
  net::Log::SetRecordSink([this](const net::LogRecord& record) { WriteLine(record); });
  return true;
}

bool LogFile::Reset() { return !reset_path_.empty() && OpenStream(reset_path_, "w"); }

bool LogFile::OpenStream(const std::filesystem::path& path, const char* mode) {
  // A new log is this user's alone, as the folder is.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode[0] == 'a' ? O_APPEND : O_TRUNC);
  const int fd = ::open(path.c_str(), flags, 0600);
  std::FILE* file = fd >= 0 ? ::fdopen(fd, mode) : nullptr;
  if (fd >= 0 && file == nullptr) {
    ::close(fd);
  }
  std::lock_guard lock(mutex_);
  if (file_ != nullptr) {
    std::fclose(file_);
  }
  file_ = file;
  path_ = file != nullptr ? path : std::filesystem::path();
  return file != nullptr;
}

void LogFile::WriteLine(const net::LogRecord& record) {
  const std::int64_t elapsed = SteadyMs() - opened_ms_;
  std::string line(96, '\0');
  line.resize(std::snprintf(
      line.data(), line.size(), "[%03lld:%03lld] [%lx] ", static_cast<long long>(elapsed / 1000),
      static_cast<long long>(elapsed % 1000), static_cast<unsigned long>(gettid())));
  // Warnings and errors say where they come from; an INFO line is its text alone.
  if (record.severity >= net::LogSeverity::kWarning) {
    line += net::LogSeverityName(record.severity);
    line += '(';
    line += record.file;
    line += ':';
    line += std::to_string(record.line);
    line += "): ";
  }
  line += record.text;
  line += '\n';
  std::lock_guard lock(mutex_);
  if (file_ != nullptr) {
    std::fwrite(line.data(), 1, line.size(), file_);
  }
}

void LogFile::Flush() {
  std::lock_guard lock(mutex_);
  if (file_ != nullptr) {
    std::fflush(file_);
  }
}

void LogFile::Close() {
  net::Log::SetRecordSink({});
  std::lock_guard lock(mutex_);
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

LogFile& ProcessLogFile() {
  static LogFile* file = new LogFile;  // never destroyed: see the header
  return *file;
}

void ResetLogFile() { ProcessLogFile().Reset(); }

void WriteLogOpening(std::uint32_t ms_since_start) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64] = {};
  asctime_r(&local, text);
  std::string when(text);
  if (!when.empty() && when.back() == '\n') {
    when.pop_back();
  }
  std::error_code error;
  const std::string cwd = std::filesystem::current_path(error).string();
  net::LogLine(net::LogSeverity::kInfo) << "Startup, log begin "
                                        << " : " << when;
  net::LogLine(net::LogSeverity::kInfo) << "current directory " << cwd;
  net::LogLine(net::LogSeverity::kInfo) << "[1]" << ms_since_start;
}

}  // namespace jwtalk
