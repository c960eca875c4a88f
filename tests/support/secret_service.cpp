/*
 * Starts a private session bus and a keyring daemon on it, then points this process at that bus.
 * The constructor goes step by step: bus configuration, bus, keyring, and on request a prompter
 * and a locked keyring. Each step waits for or checks the one before, and a failed one fails the
 * test and leaves running_ false. Readiness is asked through dbus-send in a shell with the address
 * set for that command only, so the process's own variable changes last.
 */
#include "support/secret_service.h"

#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace testing_support {
namespace {

// The bus and the keyring each get this in full, so a slow start may take up to 30 seconds.
constexpr auto kStartDeadline = std::chrono::seconds(15);

// A session bus without service activation: nothing but the daemon started here can take the
// Secret Service's name, and no question to it starts another one.
std::string BusConfig(const std::string& address) {
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
         "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig><type>session</type><listen>" +
         address +
         "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
         "<allow eavesdrop=\"true\"/>"
         "<allow own=\"*\"/></policy></busconfig>\n";
}

// Whether the Secret Service on `address` answers with its default collection, the login one.
bool ServiceAnswers(const std::string& address) {
  // A pipeline's exit status is that of its last command, so a service that gives no reply and one
  // that names another collection both count as no.
  const std::string command =
      "DBUS_SESSION_BUS_ADDRESS='" + address +
      "' dbus-send --session --print-reply --dest=org.freedesktop.secrets "
      "/org/freedesktop/secrets org.freedesktop.Secret.Service.ReadAlias string:default "
      "2>/dev/null | grep -q collection/login";
  return std::system(command.c_str()) == 0;
}

// Locks the "login" keyring (locking asks nothing); true when the service did.
bool LockLoginKeyring(const std::string& address) {
  const std::string command =
      "DBUS_SESSION_BUS_ADDRESS='" + address +
      "' dbus-send --session --print-reply --dest=org.freedesktop.secrets "
      "/org/freedesktop/secrets org.freedesktop.Secret.Service.Lock "
      "array:objpath:/org/freedesktop/secrets/collection/login 2>/dev/null | "
      "grep -q collection/login";
  return std::system(command.c_str()) == 0;
}

}  // namespace

// dbus-send is required as well, because the readiness and lock checks run it.
bool PrivateSecretService::Available() {
  return !FindProgram("dbus-daemon").empty() && !FindProgram("gnome-keyring-daemon").empty() &&
         !FindProgram("dbus-send").empty();
}

PrivateSecretService::PrivateSecretService(const std::filesystem::path& folder, Options options) {
  const auto socket = folder / "bus";
  const std::string address = "unix:path=" + socket.string();
  std::filesystem::create_directories(folder / "data");
  std::filesystem::create_directories(folder / "run");
  const auto config = folder / "bus.conf";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the daemon reads it.
  std::ofstream(config) << BusConfig(address);
  bus_ = std::make_unique<ChildProcess>(
      ChildProcess::Options{.argv = {"dbus-daemon", "--nofork", "--config-file=" + config.string()},
                            .log_file = folder / "dbus.log"});
  // The socket file appears once the daemon listens, so its presence is the sign to go on.
  if (!WaitUntil([&] { return std::filesystem::exists(socket); }, kStartDeadline)) {
    ADD_FAILURE() << "dbus-daemon is installed but its bus did not come up";
    return;
  }
  // The daemon reads the keyring password on its standard input; with it, --unlock creates the
  // "login" keyring and unlocks it.
  keyring_ = std::make_unique<ChildProcess>(ChildProcess::Options{
      .argv = {"sh", "-c",
               "printf %s test-keyring-password | exec gnome-keyring-daemon --foreground "
               "--unlock --components=secrets"},
      .extra_env = {{"DBUS_SESSION_BUS_ADDRESS", address},
                    {"HOME", folder.string()},
                    {"XDG_DATA_HOME", (folder / "data").string()},
                    {"XDG_RUNTIME_DIR", (folder / "run").string()}},
      .log_file = folder / "gnome-keyring.log"});
  if (!WaitUntil([&] { return ServiceAnswers(address); }, kStartDeadline)) {
    ADD_FAILURE() << "gnome-keyring-daemon is installed but its Secret Service did not answer";
    return;
  }
  // The prompter comes first, so it already holds its bus name when the locked keyring first has a
  // question. The lock needs the "login" collection, which the wait above has seen.
  if (options.locked_and_unanswered) {
    prompter_ = std::make_unique<SilentPrompter>(address);
    if (!prompter_->running() || !LockLoginKeyring(address)) {
      ADD_FAILURE() << "the keyring's prompter or the lock of its \"login\" keyring failed";
      return;
    }
  }
  // Copied before setenv, which may invalidate the pointer getenv gave. With no earlier value the
  // optional stays empty, and the destructor removes the variable instead of restoring it.
  if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    saved_bus_address_ = old;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  running_ = true;
}

PrivateSecretService::~PrivateSecretService() {
  // The bus goes last, since the other two are its clients.
  keyring_.reset();
  prompter_.reset();
  bus_.reset();
  if (saved_bus_address_) {
    setenv("DBUS_SESSION_BUS_ADDRESS", saved_bus_address_->c_str(), 1);
  } else {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
}

}  // namespace testing_support
