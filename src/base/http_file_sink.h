#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace jwbase {

// Where an AsyncHttpRequest writes a body too large to hold in memory: a file of this user
// alone (0600), created or emptied when the sink is made. Written on the HTTP thread; the
// running count goes to `progress` after every write there. Closed by Finish, or when it goes.
class HttpFileSink {
 public:
  using Progress = std::function<void(std::uint64_t bytes_so_far)>;

  // None when the file cannot be created.
  [[nodiscard]] static std::shared_ptr<HttpFileSink> Create(const std::string& path,
                                                            Progress progress = {});
  ~HttpFileSink();
  HttpFileSink(const HttpFileSink&) = delete;
  HttpFileSink& operator=(const HttpFileSink&) = delete;

  // HTTP thread. False when the bytes could not be written.
  bool Write(const char* data, std::size_t size);
  // Flushes the file to the disk and closes it; false when a write had failed or this fails.
  // Call once the transfer is done.
  bool Finish();

  [[nodiscard]] std::uint64_t bytes() const { return bytes_.load(); }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  HttpFileSink(std::string path, int fd, Progress progress);

  const std::string path_;
  int fd_;
  const Progress progress_;
  std::atomic<std::uint64_t> bytes_{0};
  std::atomic<bool> failed_{false};
};

}  // namespace jwbase
