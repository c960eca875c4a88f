#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The user's secrets (password digests, tokens) by name: in the desktop keyring through the
// Secret Service (libsecret) and, where no keyring answers, in a file that only the user may
// read (mode 0600). Secrets never reach a log. Not thread-safe: one owner thread; the Secret
// Service calls block that thread for as long as the service takes to answer.
class Keyring {
 public:
  enum class Backend {
    kSecretServiceOrFile,  // the keyring first; the file when the keyring does not answer
    kFileOnly,             // never asks the keyring (a machine known to have none)
  };

  // `application` tells this program's items apart from other programs' in the keyring;
  // `fallback_file` is the 0600 file used where the keyring does not answer.
  Keyring(std::string application, std::filesystem::path fallback_file,
          Backend backend = Backend::kSecretServiceOrFile);

  // Answers false when neither the keyring nor the file took the secret.
  [[nodiscard]] bool Store(const std::string& name, const std::string& secret);
  // nullopt when no secret of that name is known.
  [[nodiscard]] std::optional<std::string> Lookup(const std::string& name);
  // Removes the secret from the keyring and the file; true when neither holds it afterwards.
  bool Remove(const std::string& name);

  // False after the keyring failed to answer once; this object then uses only the file.
  [[nodiscard]] bool SecretServiceAvailable() const { return secret_service_available_; }

 private:
  std::string application_;
  std::filesystem::path fallback_file_;
  bool secret_service_available_;
};

}  // namespace platform
