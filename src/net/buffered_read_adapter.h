#pragma once

#include "net/async_socket.h"

#include <memory>
#include <string>

namespace net {

// An adapter that reads the inner socket into a buffer while a handshake of its own runs
// (buffering on), hands the bytes to ProcessInput(), and after the handshake serves the bytes
// left over before any newer ones. Base of the proxy sockets.
class BufferedReadAdapter : public AsyncSocketAdapter {
 public:
  explicit BufferedReadAdapter(std::unique_ptr<AsyncSocket> socket);
  ~BufferedReadAdapter() override;

  int Send(const void* data, std::size_t len) override;
  int Recv(void* buffer, std::size_t len) override;

 protected:
  // Gets the buffered bytes; erases from the front what it has consumed. Called while
  // buffering is on, after each read from the inner socket.
  virtual void ProcessInput(std::string* buffer) = 0;
  void BufferInput(bool on);
  // Sends handshake bytes in full (they are short; a partial send is a failure).
  [[nodiscard]] bool DirectSend(const std::string& bytes);
  // Ends the handshake with a close event carrying `code`.
  void Fail(int code);

  void OnReadEvent(AsyncSocket* socket) override;

 private:
  std::string buffer_;
  bool buffering_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // expires with this adapter
};

}  // namespace net
