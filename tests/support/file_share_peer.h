#pragma once

#include "support/child_process.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A file-share peer of a test's chat server as a process of its own (file_share_peer.py: the
// local service's independent side of file transfer, not zarn's code). It signs on, accepts
// every offer into its inbox, may offer a file at once and may stall its sessions after some
// bytes; it tells what happened in lines the test waits for. It is ended when the object goes.
class FileSharePeer {
 public:
  struct Plan {
    int port = 0;              // the server's client port on 127.0.0.1
    std::filesystem::path ca;  // the server's certificate authority
    std::string jid;           // the full address it signs on as
    std::string password;
    std::string namespace_prefix = "jw:talk";  // the service's
    std::filesystem::path offer;               // offered at once to offer_to; empty: nothing
    std::string offer_to;
    uint64_t stall_after = 0;  // the bytes of each session stop after about this many; 0: never
  };

  // Starts it; its inbox and log are in `folder`.
  FileSharePeer(const std::filesystem::path& folder, Plan plan);

  [[nodiscard]] const std::filesystem::path& inbox() const { return inbox_; }
  // Its lines so far ("online", "offer SID NAME SIZE", "offered SID", "stalled SID",
  // "stored NAME SIZE SHA256", "ended SID REASON"), and its errors.
  [[nodiscard]] std::vector<std::string> Lines() const;
  [[nodiscard]] std::string Output() const;
  // The words of the first line whose first word is `word`; nullopt while there is none.
  [[nodiscard]] std::optional<std::vector<std::string>> FindLine(const std::string& word) const;
  // FindLine once there is such a line, or the process ended (a thread without an event loop
  // to run).
  [[nodiscard]] std::optional<std::vector<std::string>> WaitForLine(
      const std::string& word, std::chrono::milliseconds deadline) const;
  // SIGKILL at once, as for a crash: nothing it would say or do on its way out happens.
  void Kill() { process_->Kill(); }

 private:
  std::filesystem::path inbox_;
  std::filesystem::path log_;
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace testing_support
