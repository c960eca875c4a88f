#pragma once

#include "net/logging.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace jwtalk {

// The process's log file: the sink of net::Log from Open on. Every line is the time since the
// file was opened ("[sss:mmm]"), the thread id ("[hex]"), for warnings and errors the severity
// with the source file and line ("WARNING(file.cpp:12): "), then the text. Opened, reset and
// flushed on the UI thread; any thread writes through net::Log, one whole line per write.
//
// A warning or an error goes to the file at once, with whatever waited before it; other lines
// wait in a buffer for at most kWriteDelay (a thread of the log writes them), for a full buffer,
// Flush, Reset or Close. The crash handler writes out what waits (WriteOutForCrash), and so does
// the end of the process, after the destructors of statics.
class LogFile {
 public:
  static constexpr std::uintmax_t kAppendLimit = 3145728;  // longer files start empty
  static constexpr std::int64_t kMaxAgeSeconds = 259200;   // older "*.log" files are removed
  static constexpr std::size_t kBufferSize = 65536;
  static constexpr std::chrono::milliseconds kWriteDelay{1000};

  LogFile();
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // "vezozoz.<pid>.log" in `folder`.
  [[nodiscard]] static std::filesystem::path ProcessLogPath(const std::filesystem::path& folder,
                                                            long pid);
  // Deletes the "*.log" files of `folder` last written more than kMaxAgeSeconds before `now`,
  // except the per-process file of a process that is still running. Failures are skipped.
  static void RemoveOldLogs(const std::filesystem::path& folder, std::time_t now);

  // Creates the folder of `path`, then appends to the file, or empties it first when it is longer
  // than kAppendLimit, and becomes the sink of net::Log with minimum severity INFO. `reset_path`
  // is the file that Reset moves to. False when the file cannot be opened (logging then has no
  // file).
  bool Open(const std::filesystem::path& path, std::filesystem::path reset_path);
  // Moves the sink to the reset file, emptied; lines written before stay in the first file.
  bool Reset();
  void Flush();
  void Close();
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  // Writes the waiting lines of the last opened log to its file. Async-signal-safe and without a
  // lock, for the crash handler: a line being added as the crash came may be lost.
  static void WriteOutForCrash();

 private:
  bool OpenStream(const std::filesystem::path& path, bool append);
  void WriteLine(const net::LogRecord& record);
  void WriteOut();  // mutex_ held
  void RunWriter();

  std::mutex mutex_;
  std::condition_variable wake_;  // a line waits, or the writer is to stop
  std::thread writer_;
  bool stopping_ = false;                 // guarded by mutex_
  std::atomic<int> fd_{-1};               // changed with mutex_ held
  const std::unique_ptr<char[]> buffer_;  // [0, waiting_) written with mutex_ held
  std::atomic<std::size_t> waiting_{0};
  std::filesystem::path path_;
  std::filesystem::path reset_path_;
  std::int64_t opened_ms_ = 0;  // steady clock when the first file was opened
};

// The one log file of the process; it lives to the end, since destructors of statics log too.
[[nodiscard]] LogFile& ProcessLogFile();

// Called by the Client after its diagnosis report when the application quits.
void ResetLogFile();

// Writes "Startup, log begin  : <asctime>", "current directory <cwd>" and "[1]<ms since start>".
void WriteLogOpening(std::uint32_t ms_since_start);

}  // namespace jwtalk
