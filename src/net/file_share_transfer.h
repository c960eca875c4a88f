#pragma once

#include "net/file_share_manifest.h"
#include "net/nice_stream.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace net {

class FileShareSource;
class NiceThread;

// The bytes of one file-share session: its ICE stream and the HTTP spoken over it, on the
// NiceThread. The receiving end asks for the items one at a time and stores them; the sending
// end answers from its source. Events go out through the callbacks, on the NiceThread.
class FileShareTransfer {
 public:
  enum class Failure { kTransport, kProtocol, kStorage };
  struct Events {
    std::function<void(const IceCandidate&)> candidate;
    std::function<void()> gathering_done;
    std::function<void(const std::string& name, uint64_t size)> next_file;
    // Bytes of all items so far, at most ten times a second and once at each item's end.
    std::function<void(uint64_t done)> progress;
    // The receiver stored item `index` under `local_name` in its folder.
    std::function<void(std::size_t index, const std::string& local_name)> item_stored;
    // The receiver stored every item.
    std::function<void()> complete;
    std::function<void(Failure)> failed;
  };

  // The sender; nullptr when the stream cannot be made.
  static std::unique_ptr<FileShareTransfer> CreateSender(
      NiceThread* thread, const NiceStream::Options& options,
      std::shared_ptr<const FileShareSource> source, Events events);
  // The receiver, storing below folder. nullptr when the stream cannot be made.
  static std::unique_ptr<FileShareTransfer> CreateReceiver(NiceThread* thread,
                                                           const NiceStream::Options& options,
                                                           FileShareManifest manifest,
                                                           std::string folder, Events events);
  virtual ~FileShareTransfer();

  [[nodiscard]] const std::string& ufrag() const { return stream_->ufrag(); }
  [[nodiscard]] const std::string& password() const { return stream_->password(); }
  void SetRemote(const std::string& ufrag, const std::string& password);
  void AddRemoteCandidates(const std::vector<IceCandidate>& candidates);

 protected:
  explicit FileShareTransfer(Events events);
  bool Open(NiceThread* thread, const NiceStream::Options& options);

  virtual void OnOpen() = 0;
  virtual void OnWritable() = 0;
  virtual void OnBytes(const char* data, std::size_t size) = 0;

  // Queues bytes and sends what the stream takes; answers whether all of them went out.
  bool Write(std::string bytes);
  [[nodiscard]] bool write_pending() const { return !out_.empty(); }
  void Progress(uint64_t done, bool force);
  void Fail(Failure failure);
  [[nodiscard]] bool failed() const { return failed_; }

  Events events_;

 private:
  std::unique_ptr<NiceStream> stream_;
  std::string out_;
  std::size_t out_offset_ = 0;
  bool opened_ = false;
  bool failed_ = false;
  std::chrono::steady_clock::time_point last_progress_{};
};

}  // namespace net
