/*
 * Runs a whole conversion: it lists the account folders below UserInfo, takes those that have a
 * userinfo.db through one shared HistoryConverter, and turns the results into an exit code. An
 * account goes through Open, CopyAll and Close in that order, and its errors are reported without
 * ending the loop. The old root is renamed last, and only when an account was converted and none
 * failed, so after a failure the next run still finds the accounts in place.
 */
#include "chatmsg/oldsql/histport.h"

#include "chatmsg/oldsql/ansi_code_page.h"
#include "chatmsg/oldsql/history_converter.h"
#include "chatmsg/oldsql/histport_settings.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

namespace oldsql {

namespace {

void Report(const std::string& text) { std::fprintf(stderr, "histport: %s\n", text.c_str()); }

// The account folders below `root` in name order, or nullopt when listing them failed part
// way. Only plain folders count: a link, a name starting with "." or a folder without write
// permission for its owner (the read-only attribute of the old client's system) is skipped.
// `opened` tells whether the listing could start at all.
std::optional<std::vector<std::string>> ListAccounts(const std::string& root, bool& opened) {
  DIR* dir = opendir(root.c_str());
  opened = dir != nullptr;
  if (!opened) {
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (;;) {
    // readdir answers null both at the end and on an error; only errno tells them apart, so it is
    // cleared before each call.
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      break;
    }
    const std::string name = entry->d_name;
    struct stat info {};
    // lstat does not follow links, so a link to a folder fails the S_ISDIR test.
    if (name.empty() || name[0] == '.' || lstat((root + "/" + name).c_str(), &info) != 0 ||
        !S_ISDIR(info.st_mode) || (info.st_mode & S_IWUSR) == 0) {
      continue;
    }
    names.push_back(name);
  }
  // Saved first, since closedir may change errno.
  const int error = errno;
  closedir(dir);
  if (error != 0) {
    return std::nullopt;
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Moves the old root to its backup name, replacing a backup folder left by an earlier run.
int MoveToBackup(const std::string& root) {
  const std::string backup = root + ".bak";
  if (rename(root.c_str(), backup.c_str()) == 0) {
    return kConverted;
  }
  // rename replaces an empty backup folder by itself; only one with content gets here and has to
  // be removed first. If the removal fails, the second rename fails too and its errno is the one
  // reported.
  if (errno == ENOTEMPTY || errno == EEXIST) {
    std::error_code ignored;
    std::filesystem::remove_all(backup, ignored);
    if (rename(root.c_str(), backup.c_str()) == 0) {
      return kConverted;
    }
  }
  const int error = errno;
  Report("cannot move " + root + " to " + backup + ": " + std::generic_category().message(error));
  return error == EACCES || error == EPERM ? kMoveDenied : kMoveFailed;
}

}  // namespace

std::filesystem::path GetTargetFolder() {
  const std::filesystem::path folder = XdgDataHome() / kZarnFolderName;
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  if (code) {
    Report("cannot create " + folder.string() + ": " + code.message());
  }
  return folder;
}

int ConverterMain(const std::string& data_folder) {
  if (data_folder.empty()) {
    return kNoDataFolder;
  }
  const std::filesystem::path target = GetTargetFolder();
  const HistportSettings settings = LoadHistportSettings(HistportSettingsPath());
  const AnsiCodePage code_page(settings.code_page);
  if (!code_page.valid()) {
    Report("unknown code page " + settings.code_page);
    return kUnknownCodePage;
  }

  const std::string root = data_folder + "/UserInfo";
  bool opened = false;
  const auto accounts = ListAccounts(root, opened);
  if (!opened) {
    return kNoUserInfo;
  }
  if (!accounts) {
    Report("listing " + root + " failed");
    return kListingFailed;
  }

  bool converted = false;
  bool failed = false;
  HistoryConverter converter(code_page, settings.chat_domain);
  for (const std::string& account : *accounts) {
    const std::string old_file = root + "/" + account + "/userinfo.db";
    struct stat info {};
    // A folder without a store is passed over and counts neither as converted nor as failed.
    if (lstat(old_file.c_str(), &info) != 0) {
      continue;
    }
    const std::string new_file = (target / (account + ".db")).string();
    if (!converter.Open(old_file, new_file)) {
      Report("account " + account + " skipped: " + converter.error());
      continue;
    }
    const CopyOutcome outcome = converter.CopyAll();
    // Close comes first in the condition so that it also runs after a failed copy, where it
    // deletes the unfinished store.
    if (!converter.Close() || outcome == CopyOutcome::kFailed) {
      Report("account " + account + " not converted: " + converter.error());
      failed = true;
    } else if (outcome == CopyOutcome::kCopied) {
      converted = true;
    }
  }
  // Failure outranks success: with one account converted and another failed, the root stays where
  // it is.
  if (failed) {
    return kAccountFailed;
  }
  if (!converted) {
    return kNothingConverted;
  }
  return MoveToBackup(root);
}

}  // namespace oldsql
