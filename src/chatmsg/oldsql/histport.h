#pragma once

#include <filesystem>
#include <string>

namespace oldsql {

// histport's exit codes. The first seven are the old converter's; kAccountFailed is ours: an
// account whose copy failed part-way is rolled back and keeps the old folder in place, so that
// the next run converts it again from the start.
enum ExitCode : int {
  kConverted = 0,          // something was converted and "UserInfo" moved to "UserInfo.bak"
  kListingFailed = -1,     // reading the account folders ended in an error
  kNoUserInfo = -2,        // D/UserInfo cannot be listed (there is no such folder)
  kNothingConverted = -3,  // no account yielded a message; nothing was moved
  kNoDataFolder = -4,      // no data folder was given
  kMoveDenied = -5,        // moving "UserInfo" was refused (access denied)
  kMoveFailed = -6,        // moving "UserInfo" failed for another reason
  kAccountFailed = -7,     // an account failed part-way; nothing was moved
};

// The folder of the new stores: Zarn's folder in the user's XDG data home, created when
// missing. Empty when it cannot be created.
[[nodiscard]] std::filesystem::path GetTargetFolder();

// Converts every account of the old client's data folder `data_folder` (the folder that holds
// "UserInfo") and answers an ExitCode. Settings come from HistportSettingsPath(); problems
// with single accounts are written to standard error.
[[nodiscard]] int ConverterMain(const std::string& data_folder);

}  // namespace oldsql
