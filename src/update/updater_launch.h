#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace update {

// The environment variable by which the updater learns the public key that signs packages.
inline constexpr const char* kUpdaterKeyVariable = "ZARN_UPDATE_PUBLIC_KEY";

// Starts `program` with `arguments` (argv[1...]) detached from this process: a new session, no
// shell, this process's environment plus `extra_environment` ("NAME=value" each, replacing a
// variable of that name). The child's process id, or -1 when it could not be started.
pid_t SpawnDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& extra_environment);

// Hands `package` to the shipped updater of `program_folder`: moves it (and its signature) to
// "update.mar" of its folder, leaves the marker "status." + its name without ".mar", and starts
// the updater with the update folder, this process's id, the program folder, `program_file`
// and "off". True when the updater runs; the caller then ends at once.
bool StartUpdater(const std::filesystem::path& package, const std::filesystem::path& program_folder,
                  const std::string& program_file, const std::string& public_key_base64);

}  // namespace update
