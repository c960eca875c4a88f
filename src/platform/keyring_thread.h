#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// One request to the keyring. The job owns copies of everything it needs, so it runs to its
// end also when the Keyring that queued it is gone.
struct KeyringJob {
  enum class Kind { kStore, kLookup, kRemove };
  Kind kind = Kind::kLookup;
  std::string application;
  std::string name;
  std::string secret;  // kStore only
  std::filesystem::path fallback_file;
  bool ask_secret_service = true;  // false: the fallback file only
  // Called once, on the keyring thread: for kStore and kRemove whether it worked, for kLookup
  // the secret found (nullopt: none).
  std::function<void(bool ok, std::optional<std::string> secret)> answer;
};

// How long one call may wait for the Secret Service (a prompt nobody answers, a service that
// hangs) before it is given up and the fallback file takes over.
inline constexpr std::chrono::seconds kSecretServiceDeadline{5};

// Any thread: runs `job` on the keyring thread after the jobs queued before it. The thread is
// made when work arrives and ends when none is left: at rest no thread of the keyring exists.
void QueueKeyringJob(KeyringJob job);

// FinishKeyringWork (keyring.h) is defined with the thread: it waits for the queued jobs for at
// most its budget; what still waits for the Secret Service then is given up (its secret goes
// to the fallback file), and so is every later call of this process.

}  // namespace platform
