/*
 * Serves a share's files and folder listings to the receiver over one stream, in answer to HTTP
 * requests. Incoming bytes collect in in_, and both new bytes and a writable stream drive Pump,
 * which finishes the body in transfer before it parses the next request head. Answer picks the
 * reply and leaves a file body in body_ for Pump to read chunk by chunk.
 */
#include "net/file_share_http.h"
#include "net/file_share_paths.h"
#include "net/file_share_source.h"
#include "net/file_share_transfer.h"

#include <unistd.h>

namespace net {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

// Answers the receiver's requests, one at a time, from the source's own files.
class FileShareSender final : public FileShareTransfer {
 public:
  FileShareSender(std::shared_ptr<const FileShareSource> source, Events events)
      : FileShareTransfer(std::move(events)), source_(std::move(source)) {}

 private:
  void OnOpen() override {}

  void OnWritable() override { Pump(); }

  void OnBytes(const char* data, std::size_t size) override {
    in_.append(data, size);
    Pump();
  }

  // Sends the body in transfer while the stream takes it, then takes the next request.
  void Pump() {
    while (!failed() && !write_pending()) {
      if (body_.file.valid()) {
        char buffer[kChunk];
        const auto n = ::read(body_.file.get(), buffer, sizeof buffer);
        // A body must match the size its head promised. With 34464 bytes left, a read of 0 or of
        // 34470 fails the transfer, since the receiver could no longer tell where the body ends.
        if (n <= 0 || static_cast<uint64_t>(n) > left_) {
          Fail(Failure::kStorage);  // the file shrank or grew while it was served
          return;
        }
        left_ -= static_cast<uint64_t>(n);
        // Runs on across files: after bodies of 100 and 50 bytes it stands at 150.
        done_ += static_cast<uint64_t>(n);
        if (left_ == 0) {
          body_ = {};
        }
        Progress(done_, left_ == 0);
        Write(std::string(buffer, static_cast<std::size_t>(n)));
        continue;
      }
      const auto head_end = FindHeadEnd(in_);
      if (head_end == 0) {
        if (in_.size() > kMaxHttpHead) {
          Fail(Failure::kProtocol);
        }
        return;
      }
      const auto head = in_.substr(0, head_end);
      // Bytes after the head stay for the next round, so requests that arrive together are
      // answered in order.
      in_.erase(0, head_end);
      Answer(head);
    }
  }

  void Answer(const std::string& head) {
    auto parsed = ParseRequest(head);
    if (!parsed.request) {
      Write(FormatResponseHead(parsed.refusal, 0));
      return;
    }
    body_ = source_->Serve(*parsed.request);
    if (body_.status != 200) {
      Write(FormatResponseHead(body_.status, 0));
      body_ = {};
      return;
    }
    Write(FormatResponseHead(200, body_.size));
    if (!body_.file.valid()) {
      Write(std::move(body_.text));  // a listing
      body_ = {};
      return;
    }
    left_ = body_.size;
    const auto& item = source_->manifest().items[parsed.request->index];
    if (events_.next_file && body_.size > 0) {
      events_.next_file(parsed.request->kind == ShareRequest::kFolderFile
                            ? JoinPath(parsed.request->path)
                            : item.name,
                        body_.size);
    }
    // An empty file has only a head. If it stayed open, Pump would read 0 bytes from it and fail
    // the transfer.
    if (left_ == 0) {
      body_ = {};
    }
  }

  std::shared_ptr<const FileShareSource> source_;
  std::string in_;
  FileShareSource::Body body_;
  uint64_t left_ = 0;
  uint64_t done_ = 0;
};

}  // namespace

std::unique_ptr<FileShareTransfer> FileShareTransfer::CreateSender(
    NiceThread* thread, const NiceStream::Options& options,
    std::shared_ptr<const FileShareSource> source, Events events) {
  auto sender = std::make_unique<FileShareSender>(std::move(source), std::move(events));
  if (!sender->Open(thread, options)) {
    return nullptr;
  }
  return sender;
}

}  // namespace net
