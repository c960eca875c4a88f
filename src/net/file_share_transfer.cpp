/*
 * Holds what both ends of a session share: the stream's callbacks, a buffer for bytes the stream
 * has not taken, throttled progress and a failure reported once. The first writable event runs
 * OnOpen; each one then drains the buffer before OnWritable may add more. Open must succeed before
 * SetRemote, AddRemoteCandidates or Write, which use the stream unchecked.
 */
#include "net/file_share_transfer.h"

#include "net/nice_thread.h"

namespace net {

namespace {
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
}  // namespace

FileShareTransfer::FileShareTransfer(Events events) : events_(std::move(events)) {}

FileShareTransfer::~FileShareTransfer() = default;

bool FileShareTransfer::Open(NiceThread* thread, const NiceStream::Options& options) {
  NiceStream::Callbacks callbacks;
  callbacks.candidate = [this](const IceCandidate& c) {
    if (events_.candidate) {
      events_.candidate(c);
    }
  };
  callbacks.gathering_done = [this] {
    if (events_.gathering_done) {
      events_.gathering_done();
    }
  };
  callbacks.writable = [this] {
    if (failed_) {
      return;
    }
    if (!opened_) {
      opened_ = true;
      OnOpen();
    }
    // OnOpen may have failed the transfer, hence the second check. The empty Write only sends
    // leftovers, and OnWritable waits until none remain.
    if (!failed_ && Write({})) {
      OnWritable();
    }
  };
  callbacks.received = [this](const char* data, std::size_t size) {
    if (!failed_) {
      OnBytes(data, size);
    }
  };
  callbacks.failed = [this] { Fail(Failure::kTransport); };
  stream_ = NiceStream::Create(thread, options, std::move(callbacks));
  return stream_ != nullptr;
}

void FileShareTransfer::SetRemote(const std::string& ufrag, const std::string& password) {
  stream_->SetRemoteCredentials(ufrag, password);
}

void FileShareTransfer::AddRemoteCandidates(const std::vector<IceCandidate>& candidates) {
  stream_->AddRemoteCandidates(candidates);
}

bool FileShareTransfer::Write(std::string bytes) {
  if (out_.empty()) {
    out_ = std::move(bytes);
    out_offset_ = 0;
  } else {
    out_ += bytes;
  }
  while (out_offset_ < out_.size()) {
    // If the stream takes 6 of 10 bytes and then 0, the offset stays at 6 and the next Write
    // resumes there.
    const auto sent = stream_->Send(out_.data() + out_offset_, out_.size() - out_offset_);
    if (sent == 0) {
      return false;
    }
    out_offset_ += sent;
  }
  out_.clear();
  out_offset_ = 0;
  return true;
}

void FileShareTransfer::Progress(uint64_t done, bool force) {
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - last_progress_ < kProgressInterval) {
    return;
  }
  last_progress_ = now;
  if (events_.progress) {
    events_.progress(done);
  }
}

void FileShareTransfer::Fail(Failure failure) {
  if (failed_) {
    return;
  }
  // Set before the callback, so that a Fail made from inside it does nothing.
  failed_ = true;
  if (events_.failed) {
    events_.failed(failure);
  }
}

}  // namespace net
