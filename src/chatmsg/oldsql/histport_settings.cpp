/*
 * Reads the converter's settings and works out the folders they and the new stores live in.
 * LoadHistportSettings starts from the defaults and lets the file override them, while the XDG
 * lookups try the environment variable, then the home folder.
 */
#include "chatmsg/oldsql/histport_settings.h"

#include "base/service_settings.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace oldsql {

namespace {

std::string Trim(const std::string& text) {
  // A trailing "\r" is cut as well, so files with Windows line ends give the same values.
  const size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) {
    return {};
  }
  const size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// An empty HOME counts as unset; the password database is asked next.
std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return home;
  }
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return {};
}

std::filesystem::path XdgFolder(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
    return value;
  }
  return HomeFolder() / fallback;
}

}  // namespace

HistportSettings LoadHistportSettings(const std::filesystem::path& path) {
  HistportSettings settings;
  // The record's default, read without linking the base services: histport stands alone.
  settings.chat_domain = jwbase::ServiceSettings().chat_domain;
  // A file that cannot be opened makes the first getline fail, which leaves the defaults.
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const std::string text = Trim(line);
    // Only the first "=" splits the line: "a = b = c" gives key "a" and value "b = c".
    const size_t equals = text.find('=');
    if (text.empty() || text[0] == '#' || equals == std::string::npos) {
      continue;
    }
    const std::string key = Trim(text.substr(0, equals));
    const std::string value = Trim(text.substr(equals + 1));
    // An empty value keeps what was set before; otherwise the last line for a key wins.
    if (value.empty()) {
      continue;
    }
    if (key == "code-page") {
      settings.code_page = value;
    } else if (key == "chat-domain") {
      settings.chat_domain = value;
    }
  }
  return settings;
}

std::filesystem::path HistportSettingsPath() {
  return XdgConfigHome() / kZarnFolderName / "histport.conf";
}

std::filesystem::path XdgDataHome() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

std::filesystem::path XdgConfigHome() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }

}  // namespace oldsql
