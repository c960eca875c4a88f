#include "net/file_share_writer.h"

#include "net/file_share_receive_folder.h"
#include "net/nice_thread.h"

namespace net {
namespace {

// Bytes are handed to the writing thread in pieces of this size: one lock and one wake-up for
// each piece, not for each packet that arrives.
constexpr std::size_t kHandOverBytes = 256u << 10;

}  // namespace

FileShareWriter::FileShareWriter(NiceThread* thread)
    : thread_(thread), writer_([this] { Run(); }) {}

FileShareWriter::~FileShareWriter() {
  *alive_ = false;
  std::deque<Job> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(jobs_);
  }
  changed_.notify_all();
  writer_.join();
  // A file still waiting in `dropped`, and file_, go after this and take their bytes along.
}

void FileShareWriter::Begin(std::unique_ptr<IncomingFile> file) {
  Job job;
  job.begin = std::move(file);
  Enqueue(std::move(job));
}

bool FileShareWriter::Write(const char* data, std::size_t size) {
  if (failed_) {
    return false;
  }
  gathered_.append(data, size);
  if (gathered_.size() >= kHandOverBytes) {
    Flush();
  }
  return true;
}

void FileShareWriter::Commit(std::function<void(std::optional<std::string>)> done) {
  Flush();
  Job job;
  job.commit = std::move(done);
  Enqueue(std::move(job));
}

void FileShareWriter::Flush() {
  if (gathered_.empty()) {
    return;
  }
  Job job;
  job.bytes = std::move(gathered_);
  gathered_.clear();
  Enqueue(std::move(job));
}

void FileShareWriter::Enqueue(Job job) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] {
    return failed_ || jobs_.empty() || queued_bytes_ + job.bytes.size() <= kMaxQueuedBytes;
  });
  queued_bytes_ += job.bytes.size();
  jobs_.push_back(std::move(job));
  changed_.notify_all();
}

void FileShareWriter::Run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (stopping_) {
        return;
      }
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    Perform(job);
    {
      std::lock_guard lock(mutex_);
      queued_bytes_ -= job.bytes.size();
    }
    changed_.notify_all();
  }
}

void FileShareWriter::Perform(Job& job) {
  if (job.begin) {
    file_ = std::move(job.begin);
    return;
  }
  if (!job.bytes.empty()) {
    if (!failed_ && (!file_ || !file_->Write(job.bytes.data(), job.bytes.size()))) {
      failed_ = true;
    }
    return;
  }
  if (job.commit) {
    std::optional<std::string> name;
    if (!failed_ && file_) {
      name = file_->Commit();
    }
    file_.reset();  // removed unless it was committed
    thread_->Post([alive = alive_, done = std::move(job.commit), name = std::move(name)] {
      if (*alive) {
        done(name);
      }
    });
  }
}

}  // namespace net
