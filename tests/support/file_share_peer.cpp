/*
 * Runs the Python file-share peer as a child process and learns what it does by reading its log.
 * The constructor turns the Plan into command-line arguments and starts the process. Output()
 * reads the log file, and Lines(), FindLine() and WaitForLine() each build on the one before, so a
 * query sees the log as it is at that moment.
 */
#include "support/file_share_peer.h"

#include "support/wait_until.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace testing_support {

FileSharePeer::FileSharePeer(const std::filesystem::path& folder, Plan plan)
    : inbox_(folder / "inbox"), log_(folder / "peer.log") {
  // Creates `folder` as well when it is missing, which the log needs before the process starts.
  std::filesystem::create_directories(inbox_);
  ChildProcess::Options run;
  // Debian's own Python, which has the packages of the setup (slixmpp, the GLib bindings).
  run.argv = {"/usr/bin/python3",
              ZARN_FILE_SHARE_PEER,
              "--port",
              std::to_string(plan.port),
              "--ca",
              plan.ca.string(),
              "--jid",
              plan.jid,
              "--password",
              plan.password,
              "--prefix",
              plan.namespace_prefix,
              "--inbox",
              inbox_.string()};
  if (!plan.offer.empty()) {
    run.argv.insert(run.argv.end(), {"--offer", plan.offer.string(), "--to", plan.offer_to});
  }
  if (plan.stall_after > 0) {
    run.argv.insert(run.argv.end(), {"--stall-after", std::to_string(plan.stall_after)});
  }
  run.log_file = log_;
  process_ = std::make_unique<ChildProcess>(std::move(run));
}

std::string FileSharePeer::Output() const {
  std::ifstream in(log_);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> FileSharePeer::Lines() const {
  std::vector<std::string> lines;
  std::istringstream text(Output());
  for (std::string line; std::getline(text, line);) {
    lines.push_back(line);
  }
  return lines;
}

std::optional<std::vector<std::string>> FileSharePeer::FindLine(const std::string& word) const {
  for (const std::string& line : Lines()) {
    std::istringstream text(line);
    std::vector<std::string> words;
    for (std::string w; text >> w;) {
      words.push_back(w);
    }
    // Compares the whole first word, so "offer" does not match a line that starts with "offered".
    if (!words.empty() && words.front() == word) {
      return words;
    }
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> FileSharePeer::WaitForLine(
    const std::string& word, std::chrono::milliseconds deadline) const {
  (void)WaitUntil([&] { return FindLine(word).has_value() || !process_->Running(); }, deadline,
                  [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
  // Reads once more after the wait: the process may have written the line just before it ended.
  // After a time-out this gives nullopt unless the line has come by now.
  return FindLine(word);
}

}  // namespace testing_support
