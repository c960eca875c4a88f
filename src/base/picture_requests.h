#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace jwbase {

class HttpKeeper;

// The running picture transfers of a downloader, at most one per key, and the decoding of what
// they fetch. A body is decoded on the one decoding worker that every registry shares, one at a
// time, so that the GUI thread only stores the ready picture. A transfer frees itself after its
// completion or its cancellation; the registry forgets a key once its picture is handed over,
// and a cancelled key's late answer or picture reaches nobody. GUI thread only, except Decode.
class PictureRequests {
 public:
  // A completed transfer of `key`: its address, status and cookie text. With status 200 the
  // picture follows, decoded.
  using Answer = std::function<void(const std::string& key, const std::string& url, int status,
                                    const std::string& cookie)>;
  // Worker thread: the picture the downloader keeps from the body fetched from `url` (null when
  // the bytes hold none). It may touch nothing but its arguments and what it holds by value.
  using Decode = std::function<QImage(const std::string& url, const std::string& body)>;
  // The decoded picture of a key's answer with status 200.
  using Picture =
      std::function<void(const std::string& key, const std::string& url, const QImage& picture)>;

  PictureRequests(Answer answer, Decode decode, Picture picture);
  ~PictureRequests();  // detaches and frees every running transfer; pictures on the way are lost
  PictureRequests(const PictureRequests&) = delete;
  PictureRequests& operator=(const PictureRequests&) = delete;

  // Fetches `url` for `key` (redirects not followed), replacing a running transfer of the key.
  void Start(const std::string& key, const std::string& url, HttpKeeper* keeper);
  // The address being fetched, or decoded, for `key`; null when none.
  [[nodiscard]] const std::string* RunningUrl(const std::string& key) const;
  void Cancel(const std::string& key);

 private:
  class Request;
  struct Guard;

  struct Running {
    Request* request = nullptr;  // null once answered, while its picture is decoded
    std::string url;
    std::uint64_t ticket = 0;  // tells this fetch of the key from earlier ones
  };

  // Called by a completed request; `body` is read before the request frees itself.
  void OnAnswer(Request* request, int status, const std::string& body, const std::string& cookie);
  void OnPicture(const std::string& key, std::uint64_t ticket, const QImage& picture);
  void Forget(const std::string& key, const Request* request);

  std::unordered_map<std::string, Running> running_;
  std::uint64_t next_ticket_ = 1;
  Answer answer_;
  Decode decode_;
  Picture picture_;
  std::shared_ptr<Guard> guard_;  // the decoders' road back; cut when the registry goes
};

}  // namespace jwbase
