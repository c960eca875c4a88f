#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace net {

class IncomingFile;
class NiceThread;

// Writes the received files of one session on a thread of its own, so that the NiceThread, which
// also acknowledges what arrives and sends for the other sessions, never waits for the disk.
// Files are written one after another, their bytes in the order they came. At most
// kMaxQueuedBytes wait to be written; beyond that the caller waits, so a slow disk slows the
// sender instead of filling memory. Used from the NiceThread only, where it is made and goes.
class FileShareWriter {
 public:
  static constexpr std::size_t kMaxQueuedBytes = 8u << 20;

  explicit FileShareWriter(NiceThread* thread);
  // Drops what waits; a file not yet committed is removed with its bytes.
  ~FileShareWriter();
  FileShareWriter(const FileShareWriter&) = delete;
  FileShareWriter& operator=(const FileShareWriter&) = delete;

  // The file the bytes that follow go to, after the last one's commit.
  void Begin(std::unique_ptr<IncomingFile> file);
  // Queues bytes of the current file. False once a write of this writer failed: the bytes are
  // then dropped, and every later commit fails.
  bool Write(const char* data, std::size_t size);
  // After the file's last bytes are written, commits it and runs done on the NiceThread with the
  // name it took, or nullopt when it could not be written or named (it is then removed). Not run
  // once the writer went.
  void Commit(std::function<void(std::optional<std::string> name)> done);

 private:
  struct Job {
    std::unique_ptr<IncomingFile> begin;
    std::string bytes;
    std::function<void(std::optional<std::string>)> commit;
  };

  void Enqueue(Job job);
  void Flush();
  void Run();
  void Perform(Job& job);

  NiceThread* thread_;
  // NiceThread: bytes gathered until there are enough to hand over at once.
  std::string gathered_;
  // Cleared when the writer goes, so that a commit's answer posted after it is dropped.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  std::size_t queued_bytes_ = 0;
  std::atomic<bool> failed_{false};
  bool stopping_ = false;
  // The writing thread's own.
  std::unique_ptr<IncomingFile> file_;
  std::thread writer_;
};

}  // namespace net
