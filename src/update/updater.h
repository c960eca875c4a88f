#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace update {

// What the updater is given on its command line, in this order.
struct UpdaterArguments {
  std::filesystem::path update_folder;   // holds "update.mar" and its signature
  pid_t pid = 0;                         // the program that handed the package over
  std::filesystem::path program_folder;  // G, replaced by the package's content
  std::string program_file;              // the program started again afterwards
};

// Reads "folder pid folder program off"; false when they are not that.
[[nodiscard]] bool ParseUpdaterArguments(int argc, char** argv, UpdaterArguments& arguments);

// The updater's run: waits up to 30 s for the pid to end, verifies a private copy of the
// package with `public_key_base64`, unpacks it beside the program folder, exchanges the two
// folders atomically, writes "update.status" and starts the program again. On any failure the
// installed program folder stays as it was, the reason goes to "update.status" and the old
// program is started. Returns the process's exit status.
int RunUpdater(const UpdaterArguments& arguments, const std::string& public_key_base64);

// Puts back the program folder when an updater run was cut between the two renames of the
// exchange that a file system without atomic exchange needs; true when it had to.
bool RecoverInterruptedExchange(const std::filesystem::path& program_folder);

}  // namespace update
