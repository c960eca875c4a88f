#pragma once

#include "support/child_process.h"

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
  [[nodiscard]] static bool Available();  // dbus-daemon and gnome-keyring-daemon are installed

  explicit PrivateSecretService(const std::filesystem::path& folder);
  ~PrivateSecretService();
  PrivateSecretService(const PrivateSecretService&) = delete;
  PrivateSecretService& operator=(const PrivateSecretService&) = delete;

  [[nodiscard]] bool running() const { return running_; }
  // Ends the keyring daemon (the bus stays): the service stops answering.
  void StopKeyring() { keyring_.reset(); }

 private:
  std::optional<std::string> saved_bus_address_;
  std::unique_ptr<ChildProcess> bus_;
  std::unique_ptr<ChildProcess> keyring_;
  bool running_ = false;
};

}  // namespace testing_support
