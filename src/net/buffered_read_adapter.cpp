#include "net/buffered_read_adapter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace net {
namespace {

// A handshake answer longer than this is not one that this code speaks.
constexpr std::size_t kMaxHandshakeBuffer = 16 * 1024;

}  // namespace

BufferedReadAdapter::BufferedReadAdapter(std::unique_ptr<AsyncSocket> socket)
    : AsyncSocketAdapter(std::move(socket)) {}

BufferedReadAdapter::~BufferedReadAdapter() = default;

int BufferedReadAdapter::Send(const void* data, std::size_t len) {
  if (buffering_) {
    SetError(EWOULDBLOCK);  // the handshake owns the stream until it is done
    return -1;
  }
  return AsyncSocketAdapter::Send(data, len);
}

int BufferedReadAdapter::Recv(void* buffer, std::size_t len) {
  if (buffering_) {
    SetError(EWOULDBLOCK);
    return -1;
  }
  if (!buffer_.empty()) {
    const std::size_t n = std::min(len, buffer_.size());
    std::memcpy(buffer, buffer_.data(), n);
    buffer_.erase(0, n);
    return static_cast<int>(n);
  }
  return AsyncSocketAdapter::Recv(buffer, len);
}

void BufferedReadAdapter::BufferInput(bool on) { buffering_ = on; }

bool BufferedReadAdapter::DirectSend(const std::string& bytes) {
  return inner()->Send(bytes.data(), bytes.size()) == static_cast<int>(bytes.size());
}

void BufferedReadAdapter::Fail(int code) {
  buffering_ = false;
  buffer_.clear();
  inner()->Close();
  SetError(code);
  SignalCloseEvent(this, code);  // may destroy this adapter: nothing may follow
}

void BufferedReadAdapter::OnReadEvent(AsyncSocket* socket) {
  if (!buffering_) {
    AsyncSocketAdapter::OnReadEvent(socket);
    return;
  }
  char chunk[4096];
  bool peer_closed = false;
  for (;;) {
    const int got = inner()->Recv(chunk, sizeof(chunk));
    if (got > 0) {
      buffer_.append(chunk, static_cast<std::size_t>(got));
      if (buffer_.size() > kMaxHandshakeBuffer) {
        Fail(kErrorProxyProtocol);
        return;
      }
      continue;
    }
    peer_closed = got == 0;
    break;  // would block, the end of the stream, or a failure whose close event follows
  }
  // A proxy that refuses often hangs up right after its answer: read the answer first.
  const std::weak_ptr<bool> alive = alive_;
  ProcessInput(&buffer_);
  // ProcessInput may have ended the handshake and raised an event whose handler destroyed
  // this adapter.
  if (alive.expired()) {
    return;
  }
  if (peer_closed && buffering_) {
    Fail(kErrorProxyProtocol);  // the proxy hung up in the middle of its handshake
  }
}

}  // namespace net
