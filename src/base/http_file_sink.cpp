/*
 * Streams a body into a file through a raw descriptor and reports the running total. Create opens
 * it, Write takes each chunk, and Finish syncs and closes; the destructor closes a sink that was
 * never finished.
 */
#include "base/http_file_sink.h"

#include <fcntl.h>
#include <unistd.h>

namespace jwbase {

std::shared_ptr<HttpFileSink> HttpFileSink::Create(const std::string& path, Progress progress) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    return nullptr;
  }
  return std::shared_ptr<HttpFileSink>(new HttpFileSink(path, fd, std::move(progress)));
}

HttpFileSink::HttpFileSink(std::string path, int fd, Progress progress)
    : path_(std::move(path)), fd_(fd), progress_(std::move(progress)) {}

HttpFileSink::~HttpFileSink() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

bool HttpFileSink::Write(const char* data, std::size_t size) {
  std::size_t left = size;
  // write may take fewer bytes than asked, so the rest is offered again.
  while (left > 0) {
    const ssize_t written = ::write(fd_, data, left);
    if (written < 0) {
      failed_ = true;
      return false;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  const std::uint64_t total = bytes_ += size;
  if (progress_) {
    progress_(total);
  }
  return true;
}

bool HttpFileSink::Finish() {
  if (fd_ < 0) {
    return false;
  }
  const bool synced = ::fsync(fd_) == 0;
  const bool closed = ::close(fd_) == 0;
  // Keeps the destructor from closing twice, and makes a second Finish return false.
  fd_ = -1;
  return synced && closed && !failed_;
}

}  // namespace jwbase
