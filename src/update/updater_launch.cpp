/*
 * Hands a downloaded package from the running program to the updater process. StartUpdater gives
 * the package its fixed name, leaves a marker and launches the updater through SpawnDetached,
 * which the updater in turn uses to start the program again. The public key travels in the
 * environment, the rest as arguments in the order ParseUpdaterArguments reads.
 */
#include "update/updater_launch.h"

#include "net/logging.h"
#include "update/package_check.h"
#include "update/update_folder.h"

#include <spawn.h>
#include <unistd.h>

#include <fstream>

extern char** environ;

namespace update {
namespace {

namespace fs = std::filesystem;

// Removes one trailing separator, as the updater is given folders without one.
std::string WithoutTrailingSeparator(const fs::path& folder) {
  std::string text = folder.string();
  // The updater appends ".new" and ".old" to the program folder's text, so "/opt/app/" must become
  // "/opt/app". The root "/" is kept.
  if (text.size() > 1 && text.back() == '/') {
    text.pop_back();
  }
  return text;
}

}  // namespace

pid_t SpawnDetached(const fs::path& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& extra_environment) {
  std::vector<std::string> argv_texts{program.string()};
  argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
  // Pointers are taken only after the list of texts is complete, because a growing vector moves
  // its strings and would leave them dangling. The environment below follows the same order.
  std::vector<char*> argv;
  for (std::string& text : argv_texts) {
    argv.push_back(text.data());
  }
  argv.push_back(nullptr);

  std::vector<std::string> environment_texts;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const bool replaced = std::any_of(
        extra_environment.begin(), extra_environment.end(), [&](const std::string& extra) {
          const std::size_t equals = extra.find('=');
          // The name is compared with its "=", so "PATH=" does not replace "PATHEXT=". Each extra
          // entry must contain "=": without one, both sides are empty and every inherited variable
          // is dropped.
          return text.substr(0, equals + 1) == std::string_view(extra).substr(0, equals + 1);
        });
    if (!replaced) {
      environment_texts.emplace_back(text);
    }
  }
  environment_texts.insert(environment_texts.end(), extra_environment.begin(),
                           extra_environment.end());
  std::vector<char*> envp;
  for (std::string& text : environment_texts) {
    envp.push_back(text.data());
  }
  envp.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The new session keeps signals meant for the caller's terminal or process group away from the
  // child.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t child = 0;
  const int error =
      posix_spawn(&child, program.c_str(), nullptr, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns the error number itself, and `child` counts only when that is 0.
  return error == 0 ? child : -1;
}

bool StartUpdater(const fs::path& package, const fs::path& program_folder,
                  const std::string& program_file, const std::string& public_key_base64) {
  std::error_code error;
  if (!fs::is_regular_file(package, error)) {
    return false;
  }
  const fs::path folder = package.parent_path();
  const fs::path handed = folder / kHandedPackage;
  fs::remove(handed, error);
  fs::rename(package, handed, error);
  if (error) {
    return false;
  }
  // A failure here is not reported; the updater needs the signature file and refuses the package
  // without it.
  fs::rename(SignaturePath(package), SignaturePath(handed), error);
  const std::string stem = package.stem().string();
  // The temporary stream creates an empty file: "complete_1.2.mar" leaves "status.complete_1.2".
  // It is there even if the updater then cannot be started.
  std::ofstream(folder / (std::string(kMarkerPrefix) + stem));

  const fs::path updater = program_folder / kUpdaterProgram;
  if (::access(updater.c_str(), X_OK) != 0) {
    net::LogLine(net::LogSeverity::kError) << "[update] no updater program: " << updater.string();
    return false;
  }
  const bool started =
      SpawnDetached(updater,
                    {WithoutTrailingSeparator(folder), std::to_string(::getpid()),
                     WithoutTrailingSeparator(program_folder), program_file, "off"},
                    {std::string(kUpdaterKeyVariable) + "=" + public_key_base64}) > 0;
  net::LogLine(net::LogSeverity::kInfo)
      << "[update] " << (started ? "started the updater for " : "could not start the updater for ")
      << stem;
  return started;
}

}  // namespace update
