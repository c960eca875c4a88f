#include "platform/autostart.h"

#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace platform {
namespace {

bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::vector<std::filesystem::path> SystemAutostartFolders() {
  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  std::string list = dirs != nullptr && *dirs != '\0' ? dirs : "/etc/xdg";
  std::vector<std::filesystem::path> folders;
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = std::min(list.find(':', start), list.size());
    if (end > start) {
      folders.emplace_back(std::filesystem::path(list.substr(start, end - start)) / "autostart");
    }
    start = end + 1;
  }
  return folders;
}

// Whether `file` is an entry that runs something: a non-empty Exec and no Hidden=true.
bool EntryRuns(const std::filesystem::path& file, bool& exists) {
  std::ifstream in(file);
  exists = static_cast<bool>(in);
  bool runs = false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Exec=", 0) == 0 && line.size() > 5) {
      runs = true;
    } else if (line == "Hidden=true") {
      return false;
    }
  }
  return runs;
}

// Inside double quotes the Desktop Entry rules escape ", `, $ and \ with a backslash.
std::string QuoteArgument(const std::string& argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') {
      quoted += '\\';
    }
    quoted += c;
  }
  return quoted + '"';
}

bool NeedsQuotes(const std::string& argument) {
  return argument.empty() || argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
}

}  // namespace

std::filesystem::path UserAutostartFile(const std::string& name) {
  const std::filesystem::path config =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
  return config / "autostart" / (name + ".desktop");
}

std::string DesktopExecLine(const std::vector<std::string>& argv) {
  std::string line;
  for (const auto& argument : argv) {
    if (!line.empty()) {
      line += ' ';
    }
    // "%" starts a field code; "%%" is a literal one.
    std::string text;
    for (char c : argument) {
      text += c;
      if (c == '%') {
        text += '%';
      }
    }
    line += NeedsQuotes(text) ? QuoteArgument(text) : text;
  }
  // The file's own string escaping comes on top: every backslash doubles, line breaks vanish.
  std::string escaped;
  for (char c : line) {
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '\n') {
      escaped += "\\n";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

bool IsAutostartSet(const std::string& name) {
  if (!IsPlainName(name)) {
    return false;
  }
  bool exists = false;
  const bool user_runs = EntryRuns(UserAutostartFile(name), exists);
  if (exists) {
    return user_runs;  // the user's entry overrides the system's
  }
  for (const auto& folder : SystemAutostartFolders()) {
    const bool runs = EntryRuns(folder / (name + ".desktop"), exists);
    if (exists) {
      return runs;
    }
  }
  return false;
}

namespace {

// Replaces the user's entry by `text`, whole or not at all.
bool WriteUserEntry(const std::string& name, const std::string& text) {
  const std::filesystem::path file = UserAutostartFile(name);
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  const std::string temporary = file.string() + ".new";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    return false;
  }
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!written || std::rename(temporary.c_str(), file.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool SetAutostart(const std::string& name, const std::vector<std::string>& argv) {
  if (!IsPlainName(name) || argv.empty()) {
    return false;
  }
  return WriteUserEntry(name, "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" +
                                  DesktopExecLine(argv) + "\nX-GNOME-Autostart-enabled=true\n");
}

bool RemoveAutostart(const std::string& name) {
  if (!IsPlainName(name)) {
    return true;
  }
  std::error_code error;
  std::filesystem::remove(UserAutostartFile(name), error);
  // A system entry serves every user of the machine: it stays, and the user's own hidden
  // entry of the same name switches it off for this user alone.
  if (IsAutostartSet(name)) {
    (void)WriteUserEntry(name,
                         "[Desktop Entry]\nType=Application\nName=" + name + "\nHidden=true\n");
  }
  return !IsAutostartSet(name);
}

}  // namespace platform
