#include "app/log_file.h"

#include "net/logging.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The log that the crash handler and the end of the process write out.
std::atomic<LogFile*> g_open_log{nullptr};

// Async-signal-safe; a failed write ends it, as nothing else could take the text.
void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

// Runs after exit() has run the destructors of statics, which log too.
[[gnu::destructor]] void WriteOutAtExit() {
  if (LogFile* log = g_open_log.load(std::memory_order_acquire)) {
    log->Flush();
  }
}

}  // namespace

LogFile::LogFile() : buffer_(std::make_unique<char[]>(kBufferSize)) {}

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
  if (!OpenStream(path, append)) {
    return false;
  }
  if (!writer_.joinable()) {
    writer_ = std::thread([this] { RunWriter(); });
  }
  g_open_log.store(this, std::memory_order_release);
  net::Log::SetMinSeverity(net::LogSeverity::kInfo);
  net::Log::SetRecordSink([this](const net::LogRecord& record) { WriteLine(record); });
  return true;
}

bool LogFile::Reset() { return !reset_path_.empty() && OpenStream(reset_path_, false); }

bool LogFile::OpenStream(const std::filesystem::path& path, bool append) {
  // A new log is this user's alone, as the folder is.
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0600);
  std::lock_guard lock(mutex_);
  WriteOut();  // what waits belongs to the file it was written for
  if (fd_ >= 0) {
    ::close(fd_);
  }
  fd_ = fd;
  path_ = fd >= 0 ? path : std::filesystem::path();
  return fd >= 0;
}

void LogFile::WriteLine(const net::LogRecord& record) {
  const std::int64_t elapsed = SteadyMs() - opened_ms_;
  std::string line(96, '\0');
  line.resize(std::snprintf(
      line.data(), line.size(), "[%03lld:%03lld] [%lx] ", static_cast<long long>(elapsed / 1000),
      static_cast<long long>(elapsed % 1000), static_cast<unsigned long>(gettid())));
  // Warnings and errors say where they come from; an INFO line is its text alone.
  const bool at_once = record.severity >= net::LogSeverity::kWarning;
  if (at_once) {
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
  if (fd_ < 0) {
    return;
  }
  if (line.size() > kBufferSize - waiting_) {
    WriteOut();
  }
  const std::size_t waiting = waiting_;
  if (line.size() > kBufferSize) {
    WriteAll(fd_, line.data(), line.size());
  } else {
    std::memcpy(buffer_.get() + waiting, line.data(), line.size());
    waiting_.store(waiting + line.size(), std::memory_order_release);
  }
  if (at_once) {
    WriteOut();
  } else if (waiting == 0) {
    wake_.notify_one();
  }
}

void LogFile::WriteOut() {
  const std::size_t waiting = waiting_.exchange(0, std::memory_order_acq_rel);
  if (fd_ >= 0 && waiting > 0) {
    WriteAll(fd_, buffer_.get(), waiting);
  }
}

void LogFile::RunWriter() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    wake_.wait(lock, [this] { return stopping_ || waiting_ > 0; });
    // Lines that follow within the delay go out with the first.
    wake_.wait_for(lock, kWriteDelay, [this] { return stopping_; });
    WriteOut();
  }
}

void LogFile::Flush() {
  std::lock_guard lock(mutex_);
  WriteOut();
}

void LogFile::Close() {
  net::Log::SetRecordSink({});
  LogFile* self = this;
  g_open_log.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (writer_.joinable()) {
    writer_.join();
  }
  std::lock_guard lock(mutex_);
  stopping_ = false;
  WriteOut();
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

void LogFile::WriteOutForCrash() {
  LogFile* log = g_open_log.load(std::memory_order_acquire);
  if (log == nullptr) {
    return;
  }
  const int fd = log->fd_.load(std::memory_order_acquire);
  const std::size_t waiting = log->waiting_.exchange(0, std::memory_order_acq_rel);
  if (fd >= 0 && waiting > 0) {
    WriteAll(fd, log->buffer_.get(), waiting);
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
