#pragma once

#include <string>

namespace jwtalk {

// Joins a folder and a name with one "/", never doubling one the folder already ends with.
[[nodiscard]] std::string JoinPath(const std::string& folder, const std::string& name);

// The folders start-up works in, formed once on the UI thread before anything is read.
struct StartupFolders {
  std::string program;        // folder of the running program file: "run.bin"
  std::string user_app_data;  // the user's data folder (XDG data home)
  std::string app_data;       // user_app_data + "Zarn": "run.config-dir"
  std::string documents;      // documents folder + "Zarn": "run.document-dir"

  [[nodiscard]] std::string ConfigFile() const { return JoinPath(app_data, "mainsys.conf"); }
  [[nodiscard]] std::string OldConfigFile() const { return JoinPath(app_data, "main.conf"); }
  [[nodiscard]] std::string StatFile() const { return JoinPath(app_data, "main.stat"); }
  [[nodiscard]] std::string LogFolder() const { return JoinPath(app_data, "logs"); }
  [[nodiscard]] std::string VersionRecord() const { return JoinPath(app_data, "info.ini"); }
  [[nodiscard]] std::string OldVersionRecord() const { return JoinPath(program, "info.ini"); }
  [[nodiscard]] std::string StoryFolder() const { return JoinPath(app_data, "story"); }
};

// Forms the folders from the desktop's and creates the data and documents folders and the
// documents' "clipimg" when missing; a failed creation is not reported.
[[nodiscard]] StartupFolders PrepareStartupFolders();

}  // namespace jwtalk
