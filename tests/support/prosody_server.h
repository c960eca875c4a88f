#pragma once

#include "support/child_process.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// A Prosody server of the test's own: config, data and log in a temporary folder, client
// connections on a free loopback port, STARTTLS with the certificate given (from a TestCa),
// accounts written straight into its data folder (plain-text storage, no prosodyctl and no
// root needed), group chat on "conference.<domain>" and vCards enabled. Stopped when the
// object goes away.
class ProsodyServer {
 public:
  struct Options {
    std::string domain = "localhost";
    std::filesystem::path cert;  // chain file; both empty: no TLS at all
    std::filesystem::path key;
    bool offer_starttls = true;  // false: no STARTTLS, PLAIN offered in the clear
    // Further group-chat hosts beside "conference.<domain>" (full names).
    std::vector<std::string> extra_muc_hosts;
    // False: a new room is open to others at once, before its owner configured it.
    bool muc_room_locking = true;
    // Stream management (XEP-0198, Debian's mod_smacks): a broken session can be resumed.
    bool stream_management = false;
    // False: every write leaves at once (TCP_NODELAY). With Nagle's algorithm, Prosody's
    // default, a stanza written just after another waits for the client's delayed
    // acknowledgement, up to 40 ms on Linux.
    bool nagle = true;
  };

  [[nodiscard]] static bool Available();  // prosody is installed

  ProsodyServer(const std::filesystem::path& folder, Options options);
  ~ProsodyServer();
  ProsodyServer(const ProsodyServer&) = delete;
  ProsodyServer& operator=(const ProsodyServer&) = delete;

  // Before Start(): an account, and a two-way roster entry of `owner` for `contact` (a bare
  // address) with a display name and a group.
  void AddUser(const std::string& user, const std::string& password);
  void AddRosterItem(const std::string& owner, const std::string& contact, const std::string& name,
                     const std::string& group);
  // The vCard the server holds for `user`: a full name and a photo (base64 text).
  void AddVCard(const std::string& user, const std::string& full_name,
                const std::string& photo_base64);

  // Writes the config, starts Prosody and waits until it accepts connections; a start after
  // Stop() serves on the same port. A start that fails also fails the running test: Prosody is
  // installed, so it must serve.
  [[nodiscard]] bool Start(std::chrono::milliseconds deadline = std::chrono::seconds(20));
  void Stop();

  [[nodiscard]] int c2s_port() const { return port_; }
  [[nodiscard]] const std::string& domain() const { return options_.domain; }
  [[nodiscard]] std::string ReadLog() const;
  // The roster of `owner` as the server stored it (its storage file); empty when it has none.
  [[nodiscard]] std::string ReadStoredRoster(const std::string& owner) const;

 private:
  struct RosterItem {
    std::string contact, name, group;
  };
  std::filesystem::path HostFolder() const;

  std::filesystem::path folder_;
  Options options_;
  int port_ = 0;
  std::vector<std::pair<std::string, std::string>> users_;
  std::vector<std::pair<std::string, RosterItem>> roster_;
  std::vector<std::pair<std::string, std::string>> vcards_;  // user, stored table
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace testing_support
