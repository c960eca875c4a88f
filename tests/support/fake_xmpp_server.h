#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// A scripted XMPP far end on 127.0.0.1. It accepts one client connection and plays the
// script step by step on a thread of its own: Expect() waits for exactly these bytes (or,
// with ExpectContaining(), for bytes that hold the text), Inject() sends bytes as they are,
// StartTls() runs the server side of a TLS handshake with a certificate (from a TestCa) and
// continues inside TLS, Close() hangs up. A step that does not come true within the step
// deadline ends the script with a failure. After the last step the server keeps reading until
// the client hangs up or the object goes away.
class FakeXmppServer {
 public:
  // `cert` and `key` serve StartTls(); they may be empty for a script without TLS.
  FakeXmppServer(std::filesystem::path cert = {}, std::filesystem::path key = {});
  ~FakeXmppServer();
  FakeXmppServer(const FakeXmppServer&) = delete;
  FakeXmppServer& operator=(const FakeXmppServer&) = delete;

  FakeXmppServer& Expect(std::string exact);
  FakeXmppServer& ExpectContaining(std::string part);
  FakeXmppServer& Inject(std::string bytes);
  // Sends the bytes in pieces of `piece` bytes, pausing between them so that the client
  // receives them in separate reads.
  FakeXmppServer& InjectInPieces(std::string bytes, std::size_t piece);
  FakeXmppServer& StartTls();
  FakeXmppServer& Close();

  // Starts serving the script. The port is known from construction on.
  void Start();
  [[nodiscard]] int port() const;
  void set_step_deadline(std::chrono::milliseconds deadline);

  // Waits until every step ran (or one failed).
  bool WaitUntilDone(std::chrono::milliseconds deadline);
  // Waits until the client hung up (after the script, or during it).
  bool WaitUntilClientGone(std::chrono::milliseconds deadline);
  [[nodiscard]] std::vector<std::string> failures() const;
  // Everything the client sent, TLS removed.
  [[nodiscard]] std::string received() const;

  // Pieces of a script.
  [[nodiscard]] static std::string StreamHeader(const std::string& from = "localhost");
  [[nodiscard]] static std::string Features(const std::string& inner);
  [[nodiscard]] static std::string StartTlsFeature();
  [[nodiscard]] static std::string Mechanisms(const std::vector<std::string>& names);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace testing_support
