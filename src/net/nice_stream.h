#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _NiceAgent NiceAgent;

namespace net {

class NiceThread;

// One ICE candidate as the session's transport carries it.
struct IceCandidate {
  std::string foundation;
  int component = 1;
  std::string ip;
  int port = 0;
  uint32_t priority = 0;
  std::string type;  // "host", "srflx", "prflx" or "relay"
  std::string protocol = "udp";
};

// A reliable byte stream to one peer: an ICE agent (RFC 5245) with one stream of one
// component, over which pseudo-TCP gives ordered, flow-controlled delivery. Made, used and
// destroyed on the NiceThread only; its callbacks run there too.
class NiceStream {
 public:
  struct Options {
    bool controlling = false;
    // Addresses to gather host candidates on; empty for every interface.
    std::vector<std::string> local_addresses;
    std::string stun_host;  // no STUN when empty
    int stun_port = 3478;
  };
  struct Callbacks {
    std::function<void(const IceCandidate&)> candidate;
    std::function<void()> gathering_done;
    // The stream is open and can take bytes again.
    std::function<void()> writable;
    std::function<void(const char* data, std::size_t size)> received;
    // No candidate pair worked, or the stream broke.
    std::function<void()> failed;
  };

  // nullptr when the agent cannot be made. Gathering starts at once.
  static std::unique_ptr<NiceStream> Create(NiceThread* thread, const Options& options,
                                            Callbacks callbacks);
  ~NiceStream();
  NiceStream(const NiceStream&) = delete;
  NiceStream& operator=(const NiceStream&) = delete;

  [[nodiscard]] const std::string& ufrag() const { return ufrag_; }
  [[nodiscard]] const std::string& password() const { return password_; }

  // The peer's credentials, once; its candidates may follow at any time after.
  bool SetRemoteCredentials(const std::string& ufrag, const std::string& password);
  // How many of the candidates were taken: only UDP ones of the one component with an address
  // and port.
  int AddRemoteCandidates(const std::vector<IceCandidate>& candidates);

  [[nodiscard]] bool open() const { return open_; }
  // The bytes taken, 0 when the stream cannot take more now (writable follows).
  std::size_t Send(const char* data, std::size_t size);

 private:
  NiceStream(NiceThread* thread, Callbacks callbacks);

  static void OnCandidate(NiceAgent*, void* candidate, void* self);
  static void OnGatheringDone(NiceAgent*, unsigned stream, void* self);
  static void OnStateChanged(NiceAgent*, unsigned stream, unsigned component, unsigned state,
                             void* self);
  static void OnWritable(NiceAgent*, unsigned stream, unsigned component, void* self);
  static void OnReceived(NiceAgent*, unsigned stream, unsigned component, unsigned size, char* data,
                         void* self);

  NiceThread* thread_;
  Callbacks callbacks_;
  NiceAgent* agent_ = nullptr;
  unsigned stream_id_ = 0;
  std::string ufrag_;
  std::string password_;
  bool open_ = false;
  bool failed_ = false;
};

}  // namespace net
