/*
 * Runs the local service as a child process and turns its printed lines into endpoints a test can
 * use. Start() builds the command line from the options, polls run.out in the state folder until
 * the ready line shows, then parses that file for ports, URL and paths. The settings file named
 * there is read last, into the map behind Setting(). Until Start() has returned true, the
 * accessors hold only their defaults.
 */
#include "support/local_service.h"

#include "support/wait_until.h"

#include <fstream>
#include <sstream>

namespace testing_support {
namespace {

// A file that cannot be opened reads as empty, so polling may begin before the log exists.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Takes what follows the last colon: "host:5222" gives 5222, and text without a colon gives 0.
int PortOf(const std::string& address) {
  const auto colon = address.rfind(':');
  return colon == std::string::npos ? 0 : std::stoi(address.substr(colon + 1));
}

}  // namespace

LocalService::LocalService(const std::filesystem::path& state, Options options)
    : state_(state), options_(options) {}

LocalService::~LocalService() { process_.reset(); }

bool LocalService::Start(std::chrono::milliseconds deadline) {
  std::filesystem::create_directories(state_);
  ChildProcess::Options run;
  run.argv = {ZARN_LOCAL_SERVICE, "--state", state_.string()};
  if (options_.half == Half::kWebOnly) {
    run.argv.insert(run.argv.end(), {"--only", "web"});
  } else if (options_.half == Half::kChatOnly) {
    run.argv.insert(run.argv.end(), {"--only", "chat"});
  }
  if (!options_.peers) {
    run.argv.emplace_back("--no-peers");
  }
  if (options_.stories > 0) {
    run.argv.insert(run.argv.end(), {"--stories", std::to_string(options_.stories)});
  }
  if (!options_.greeting) {
    run.argv.emplace_back("--no-greeting");
  }
  run.argv.insert(run.argv.end(), {"--notify-every", std::to_string(options_.notify_every_seconds),
                                   "--slow-fql", std::to_string(options_.slow_fql_seconds)});
  // Zero friends is a real request, so here a negative number means unset, unlike stories above.
  if (options_.friends >= 0) {
    run.argv.insert(run.argv.end(), {"--friends", std::to_string(options_.friends)});
  }
  if (!options_.offer_update.empty()) {
    run.argv.insert(run.argv.end(), {"--offer-update", options_.offer_update.string()});
  }
  if (options_.hostile_skins) {
    run.argv.push_back("--hostile-skins");
  }
  if (!options_.update_status.empty()) {
    run.argv.insert(run.argv.end(), {"--update-status", options_.update_status});
  }
  run.log_file = state_ / "run.out";
  process_ = std::make_unique<ChildProcess>(std::move(run));

  // The output is one "NAME VALUE" line per endpoint, then "ready".
  bool ready = false;
  // Also stops waiting when the child has ended, so an early exit does not use up the whole
  // deadline.
  WaitUntil(
      [&] {
        std::istringstream lines(ReadOutput());
        for (std::string line; std::getline(lines, line);) {
          ready = ready || line == "ready";
        }
        return ready || !process_->Running();
      },
      deadline);
  if (!ready) {
    return false;
  }
  // Read afresh: the endpoint lines come before "ready", so they are all in the file by now.
  std::istringstream lines(ReadOutput());
  for (std::string line; std::getline(lines, line);) {
    const auto space = line.find(' ');
    const std::string name = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    if (name == "xmpp") {
      xmpp_port_ = PortOf(value);
    } else if (name == "xmpp-plain") {
      xmpp_plain_port_ = PortOf(value);
    } else if (name == "web") {
      web_url_ = value;
    } else if (name == "ca") {
      ca_cert_ = value;
    } else if (name == "settings") {
      settings_file_ = value;
    }
  }
  // The fragment's lines inside "service { }" are `KEY "VALUE"`.
  std::istringstream fragment(ReadText(settings_file_));
  for (std::string line; std::getline(fragment, line);) {
    const auto quote = line.find('"');
    if (quote == std::string::npos || line.back() != '"') {
      continue;
    }
    std::string key = line.substr(0, quote);
    key.erase(0, key.find_first_not_of(' '));
    key.erase(key.find_last_not_of(' ') + 1);
    // For `  host "abc"` the quote is at 7 and the size 12: the key trims to host, and 12 - 7 - 2
    // = 3 characters from index 8 give abc.
    settings_[key] = line.substr(quote + 1, line.size() - quote - 2);
  }
  return true;
}

std::string LocalService::Setting(const std::string& key) const {
  const auto it = settings_.find(key);
  return it == settings_.end() ? std::string() : it->second;
}

std::string LocalService::ReadOutput() const { return ReadText(state_ / "run.out"); }

}  // namespace testing_support
