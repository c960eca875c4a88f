#pragma once

#include <string>
#include <vector>

namespace jwtalk {

// What the command line asks of start-up. Built once by AppMain on the UI thread.
struct StartupOptions {
  bool background = false;  // "-background" / "/background": no main window, "run.background"
  bool com_start = false;   // "-com": an automation start
  std::string login_id;     // the argument after "-com", not itself interpreted
};

// Reads the arguments (program name excluded) in order, each compared exactly; unknown ones,
// "--crash" and the accepted switches without effect change nothing.
[[nodiscard]] StartupOptions ParseCommandLine(const std::vector<std::string>& args);

}  // namespace jwtalk
