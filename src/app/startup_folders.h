#pragma once

#include <cstddef>
#include <filesystem>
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
  std::string config;         // the user's configuration folder + "zarn" (the registry's)
  // How many files and folders of app_data and config PrepareStartupFolders took group's and
  // others' permissions from (an old profile's), for the log.
  std::size_t made_private = 0;

  [[nodiscard]] std::string ConfigFile() const { return JoinPath(app_data, "mainsys.conf"); }
  [[nodiscard]] std::string OldConfigFile() const { return JoinPath(app_data, "main.conf"); }
  [[nodiscard]] std::string StatFile() const { return JoinPath(app_data, "main.stat"); }
  [[nodiscard]] std::string LogFolder() const { return JoinPath(app_data, "logs"); }
  [[nodiscard]] std::string VersionRecord() const { return JoinPath(app_data, "info.ini"); }
  [[nodiscard]] std::string OldVersionRecord() const { return JoinPath(program, "info.ini"); }
  [[nodiscard]] std::string StoryFolder() const { return JoinPath(app_data, "story"); }
};

// Forms the folders from the desktop's and creates the data and documents folders and the
// documents' "clipimg" when missing; a failed creation is not reported. The data and
// configuration folders, with all they hold, are made this user's alone (MakePrivateTree); the
// documents folder is the user's and keeps what it has.
[[nodiscard]] StartupFolders PrepareStartupFolders();

// Makes `folder` (when it is there) and everything below it readable by this user alone: the
// folder becomes 0700, and every file and folder below it that this user owns loses its
// group and other permission bits (0644 gives 0600, 0755 gives 0700). Symbolic links below are
// neither followed nor changed, nor is anything of another user. Answers how many modes changed.
std::size_t MakePrivateTree(const std::filesystem::path& folder);

}  // namespace jwtalk
