#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

struct KeyringJob;

// The user's secrets (password digests, tokens) by name: in the desktop keyring through the
// Secret Service (libsecret) and, where no keyring takes them, in a file that only the user
// may read (mode 0600). Secrets never reach a log.
//
// No call waits for the keyring: each returns at once, the work runs in call order on the
// keyring thread (each Secret Service call given up after a few seconds, a question nobody
// answers included), and the answer comes back through `post`, which carries it to the owner's
// thread. A keyring that refuses or does not answer once is not asked again by this process:
// the file takes its place. One owner thread; answers still on their way when the object is
// destroyed are dropped.
class Keyring {
 public:
  enum class Backend {
    kSecretServiceOrFile,  // the keyring first; the file when the keyring does not take it
    kFileOnly,             // never asks the keyring (a machine known to have none)
  };
  // Any thread: hands `call` to the owner's thread (for the program: its application mailbox).
  using Post = std::function<void(std::function<void()> call)>;

  // `application` tells this program's items apart from other programs' in the keyring;
  // `fallback_file` is the 0600 file used where the keyring does not take a secret.
  Keyring(std::string application, std::filesystem::path fallback_file, Backend backend, Post post);
  ~Keyring();
  Keyring(const Keyring&) = delete;
  Keyring& operator=(const Keyring&) = delete;

  // `done`: whether the keyring or, failing it, the file took the secret.
  void Store(const std::string& name, const std::string& secret,
             std::function<void(bool kept)> done = {});
  // `done`: the secret, or nullopt when neither the keyring nor the file holds one.
  void Lookup(const std::string& name, std::function<void(std::optional<std::string>)> done);
  // Removes the secret from the keyring and the file; `done`: true when neither holds it.
  void Remove(const std::string& name, std::function<void(bool removed)> done = {});

  // True while answers of this object are still to come.
  [[nodiscard]] bool Busy() const { return *in_flight_ > 0; }

 private:
  // Fills in what every job of this object shares and queues it, with `done` to be called
  // through `post_`.
  void Queue(KeyringJob&& job, std::function<void(bool, std::optional<std::string>)> done);

  std::string application_;
  std::filesystem::path fallback_file_;
  Backend backend_;
  Post post_;
  // Answers not yet delivered; owner thread only. Answers hold it weakly: once this object is
  // gone, they find it expired and are dropped.
  std::shared_ptr<int> in_flight_ = std::make_shared<int>(0);
};

// Lets the keyring finish what was asked of it, waiting at most `budget`; whatever still waits
// for the Secret Service then goes to the fallback files. For the end of the program.
void FinishKeyringWork(std::chrono::milliseconds budget);

}  // namespace platform
