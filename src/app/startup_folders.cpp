/*
 * Works out the folders start-up uses, creates the ones it needs and strips group and other access
 * from the private ones. PrepareStartupFolders drives it: it forms the paths with JoinPath, makes
 * the data folder, then runs MakePrivateTree over the data and configuration folders. File-system
 * errors are not passed on, so a path in the result is no proof that the folder exists.
 */
#include "app/startup_folders.h"

#include "base/system_routines.h"
#include "platform/program_path.h"
#include "platform/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace jwtalk {

// An empty folder gives the bare name, a relative path, rather than one under the root.
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') {
    return folder + name;
  }
  return folder + '/' + name;
}

std::size_t MakePrivateTree(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  std::size_t changed = 0;
  // Drops group and other bits of a file of this user; `top` also gets the owner's rwx.
  const auto tighten = [&changed](const fs::path& path, bool top) {
    struct stat info {};
    // The top folder may itself be a link, so stat looks at its target; below it lstat shows the
    // link, which is skipped because chmod would follow it.
    if ((top ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0 ||
        S_ISLNK(info.st_mode) || info.st_uid != ::getuid()) {
      return;
    }
    const mode_t mode = info.st_mode & 07777;
    // Below the top the owner's bits stay as they are, so 0444 becomes 0400 and a program file
    // stays executable.
    const mode_t wanted = top ? S_IRWXU : mode & ~static_cast<mode_t>(S_IRWXG | S_IRWXO);
    if (wanted != mode && ::chmod(path.c_str(), wanted) == 0) {
      ++changed;
    }
  };
  // This comes before the walk, since the iterator cannot list a folder whose owner lacks read
  // permission.
  tighten(folder, /*top=*/true);
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
    tighten(it->path(), /*top=*/false);
  }
  return changed;
}

StartupFolders PrepareStartupFolders() {
  StartupFolders folders;
  folders.program = platform::ProgramFilePath().parent_path().string();
  std::string common_app_data;
  std::string documents;
  jwbase::GetSystemFolders(common_app_data, folders.user_app_data, documents);
  folders.app_data = JoinPath(folders.user_app_data, "Zarn");
  folders.documents = JoinPath(documents, "Zarn");
  folders.config = platform::Registry::DefaultPath().parent_path().string();
  std::error_code ignored;
  // A new data folder is private from the start; an old one is made so.
  std::filesystem::create_directories(std::filesystem::path(folders.app_data).parent_path(),
                                      ignored);
  ::mkdir(folders.app_data.c_str(), S_IRWXU);
  // mkdir leaves the mode of an existing folder alone, so an old data folder is closed only here.
  folders.made_private = MakePrivateTree(folders.app_data) + MakePrivateTree(folders.config);
  std::filesystem::create_directories(JoinPath(folders.documents, "clipimg"), ignored);
  return folders;
}

}  // namespace jwtalk
