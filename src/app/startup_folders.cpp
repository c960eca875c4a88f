#include "app/startup_folders.h"

#include "base/system_routines.h"
#include "platform/program_path.h"

#include <filesystem>
#include <system_error>

namespace jwtalk {

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') {
    return folder + name;
  }
  return folder + '/' + name;
}

StartupFolders PrepareStartupFolders() {
  StartupFolders folders;
  folders.program = platform::ProgramFilePath().parent_path().string();
  std::string common_app_data;
  std::string documents;
  jwbase::GetSystemFolders(common_app_data, folders.user_app_data, documents);
  folders.app_data = JoinPath(folders.user_app_data, "Zarn");
  folders.documents = JoinPath(documents, "Zarn");
  std::error_code ignored;
  std::filesystem::create_directories(folders.app_data, ignored);
  std::filesystem::create_directories(JoinPath(folders.documents, "clipimg"), ignored);
  return folders;
}

}  // namespace jwtalk
