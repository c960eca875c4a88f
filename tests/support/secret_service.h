#pragma once

#include "support/child_process.h"
#include "support/silent_prompter.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace testing_support {

// A desktop keyring of the test's own: a private D-Bus session bus in `folder` and
// gnome-keyring-daemon's Secret Service on it, with its "login" keyring (the default one)
// created and unlocked. While it lives, this process's DBUS_SESSION_BUS_ADDRESS points at that
// bus. Construction fails the running test when both programs are installed but the service
// does not come up.
class PrivateSecretService {
 public:
  struct Options {
    // The "login" keyring is locked again, and the desktop's prompter is one nobody answers:
    // every call that needs the keyring open asks for its password and waits for good.
    bool locked_and_unanswered = false;
  };

  [[nodiscard]] static bool Available();  // dbus-daemon and gnome-keyring-daemon are installed

  explicit PrivateSecretService(const std::filesystem::path& folder)
      : PrivateSecretService(folder, {}) {}
  PrivateSecretService(const std::filesystem::path& folder, Options options);
  ~PrivateSecretService();
  PrivateSecretService(const PrivateSecretService&) = delete;
  PrivateSecretService& operator=(const PrivateSecretService&) = delete;

  [[nodiscard]] bool running() const { return running_; }
  // Ends the keyring daemon (the bus stays): the service stops answering.
  void StopKeyring() { keyring_.reset(); }
  // How many times the keyring asked the prompter for a password (locked_and_unanswered).
  [[nodiscard]] int questions() const { return prompter_ ? prompter_->questions() : 0; }

 private:
  std::optional<std::string> saved_bus_address_;
  std::unique_ptr<ChildProcess> bus_;
  std::unique_ptr<ChildProcess> keyring_;
  std::unique_ptr<SilentPrompter> prompter_;
  bool running_ = false;
};

}  // namespace testing_support
