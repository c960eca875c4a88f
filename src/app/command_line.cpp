#include "app/command_line.h"

namespace jwtalk {

StartupOptions ParseCommandLine(const std::vector<std::string>& args) {
  StartupOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-background" || arg == "/background") {
      options.background = true;
    } else if (arg == "-com") {
      options.com_start = true;
      if (i + 1 < args.size()) {
        options.login_id = args[++i];  // taken as the id, so never read as a switch
      }
    }
  }
  return options;
}

}  // namespace jwtalk
