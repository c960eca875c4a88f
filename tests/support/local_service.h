#pragma once

#include "support/child_process.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace testing_support {

// The local service (tools/local-service) run for one test: its state in the folder given, on
// free loopback ports (those of its last run in that folder where they are free), stopped when
// the object goes away.
class LocalService {
 public:
  enum class Half { kBoth, kWebOnly, kChatOnly };
  struct Options {
    Half half = Half::kBoth;
    bool peers = true;  // the demo peers log in (chat half only)
    // The greeting reminder after each sign-on; off, so that it stays out of other tests.
    bool greeting = false;
    // A new notification this often for each user active on the web half; 0: none, so that
    // the demo notifications stay as they are.
    int notify_every_seconds = 0;
    double slow_fql_seconds = 0;  // every FQL answer waits this long
    int stories = 0;              // of the data set; 0: the service's own number (50)
    int friends = -1;   // the demo account's friends; -1: the service's own number (40)
    // The update server offers this folder as the signed package of a newer version; empty:
    // it offers the running version.
    std::filesystem::path offer_update;
    std::string update_status;  // "404": no version manifest; "500": the package fails
    bool hostile_skins = false;  // the stock-skin index also offers skins a client must refuse
  };

  LocalService(const std::filesystem::path& state, Options options);
  ~LocalService();
  LocalService(const LocalService&) = delete;
  LocalService& operator=(const LocalService&) = delete;

  // Starts it and waits for its "ready" line; false when it ends or the deadline passes first.
  // The service is ready once its demo peers have logged in; at the start of a full parallel run
  // on a busy machine that took more than a minute.
  [[nodiscard]] bool Start(std::chrono::milliseconds deadline = std::chrono::seconds(180));

  [[nodiscard]] int xmpp_port() const { return xmpp_port_; }              // token log-ins
  [[nodiscard]] int xmpp_plain_port() const { return xmpp_plain_port_; }  // password log-ins
  [[nodiscard]] const std::string& web_url() const { return web_url_; }   // ends in "/"
  [[nodiscard]] const std::filesystem::path& ca_cert() const { return ca_cert_; }
  [[nodiscard]] const std::filesystem::path& settings_file() const { return settings_file_; }
  // A value of the zarn settings fragment, by its key below "service." (empty when missing).
  [[nodiscard]] std::string Setting(const std::string& key) const;
  [[nodiscard]] const std::filesystem::path& state() const { return state_; }
  [[nodiscard]] std::string ReadOutput() const;

  // The demo account: its user id on the web side, its chat node (the service names chat
  // accounts by the id with a leading "-"), and its password for PLAIN log-ins.
  static constexpr int64_t kDemoUid = 100000;
  static constexpr char kDemoNode[] = "-100000";
  static constexpr char kDemoPassword[] = "demo-password";

 private:
  std::filesystem::path state_;
  Options options_;
  std::unique_ptr<ChildProcess> process_;
  int xmpp_port_ = 0;
  int xmpp_plain_port_ = 0;
  std::string web_url_;
  std::filesystem::path ca_cert_;
  std::filesystem::path settings_file_;
  std::map<std::string, std::string> settings_;
};

}  // namespace testing_support
