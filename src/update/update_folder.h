#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace update {

// Files of the update folder (beside the packages waiting there).
inline constexpr std::string_view kHandedPackage = "update.mar";  // given to the updater
inline constexpr std::string_view kStatusFile = "update.status";  // the updater's result
inline constexpr std::string_view kUpdaterManifest = "update.manifest";
inline constexpr std::string_view kUpdaterLog = "update.log";
inline constexpr std::string_view kMarkerPrefix = "status.";  // + package name without ".mar"
inline constexpr std::string_view kSucceeded = "succeeded";
// The updater program, shipped in the program folder.
inline constexpr std::string_view kUpdaterProgram = "zarn-update";
// Set to "1" in the environment of the program the updater starts after its run.
inline constexpr const char* kRelaunchVariable = "MOZ_LAUNCHED_CHILD";

// The name of the package of `folder` to apply to `version`: the partial package from this
// version with the newest to-version, else the complete package with the newest to-version;
// empty when there is none.
[[nodiscard]] std::string FindUpdatePackage(const std::filesystem::path& folder,
                                            const std::string& version);

// The names of the entries of `folder` that begin with "status.".
[[nodiscard]] std::vector<std::string> ListStatusFiles(const std::filesystem::path& folder);

// Removes what a finished updater run left: the handed-over package, and after a failed run
// (an "update.status" without "succeeded") the updater's files and the markers.
void CleanupAfterUpdate(const std::filesystem::path& folder);

// The trees an updater run leaves beside the program folder: the new tree before the exchange,
// the old one after it.
[[nodiscard]] std::filesystem::path NewTreePath(const std::filesystem::path& program_folder);
[[nodiscard]] std::filesystem::path OldTreePath(const std::filesystem::path& program_folder);
// Removes them; the program running from `program_folder` is complete, whichever it is.
void RemoveLeftoverTrees(const std::filesystem::path& program_folder);

// The private folders ("updater." + six characters) an updater run copies the package into.
inline constexpr std::string_view kPrivateCopyPrefix = "updater.";
// Removes those an interrupted run left in the update folder.
void RemoveLeftoverCopies(const std::filesystem::path& update_folder);

// True when the program folder can update itself: the user can write it and its parent, and it
// is not below /usr, where a package manager owns it.
[[nodiscard]] bool CanUpdateItself(const std::filesystem::path& program_folder);

// Creates `folder` (and its parents) when missing and gives it mode 0700; false on failure.
bool MakePrivateFolder(const std::filesystem::path& folder);

}  // namespace update
