#pragma once

#include <filesystem>
#include <string>

namespace oldsql {

// histport's exit codes. The first seven are the old converter's; the last two are ours: an
// account whose copy failed part-way is rolled back and keeps the old folder in place, so that
// the next run converts it again from the start; and a "code-page" setting that names no known
// encoding stops the run before anything is read.
enum ExitCode : int {
  kConverted = 0,          // something was converted and "UserInfo" moved to "UserInfo.bak"
  kListingFailed = -1,     // reading the account folders ended in an error
  kNoUserInfo = -2,        // D/UserInfo cannot be listed (there is no such folder)
  kNothingConverted = -3,  // no account yielded a message; nothing was moved
  kNoDataFolder = -4,      // no data folder was given
  kMoveDenied = -5,        // moving "UserInfo" was refused (access denied)
  kMoveFailed = -6,        // moving "UserInfo" failed for another reason
  kAccountFailed = -7,     // an account failed part-way; nothing was moved
  kUnknownCodePage = -8,   // the settings file names an unknown code page; nothing was read
};

// What histport prints when it is called with more than one argument.
inline constexpr char kUsage[] =
    "usage: histport FOLDER\n"
    "Converts the history below FOLDER/UserInfo. Exit codes: 0 converted, -1 listing the\n"
    "accounts failed, -2 no FOLDER/UserInfo, -3 no account yielded a message, -4 no FOLDER\n"
    "given, -5 moving UserInfo was refused, -6 moving UserInfo failed, -7 an account failed\n"
    "part-way, -8 the \"code-page\" setting names an unknown code page.\n";

// The folder of the new stores: Zarn's folder in the user's XDG data home, created when
// missing. Empty when it cannot be created.
[[nodiscard]] std::filesystem::path GetTargetFolder();

// Converts every account of the old client's data folder `data_folder` (the folder that holds
// "UserInfo") and answers an ExitCode. Settings come from HistportSettingsPath(); problems
// with single accounts are written to standard error.
[[nodiscard]] int ConverterMain(const std::string& data_folder);

}  // namespace oldsql
