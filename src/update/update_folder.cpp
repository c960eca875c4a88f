/*
 * Chooses the package to apply, clears what an updater run left behind and tells whether the
 * program folder can be replaced at all. Selection and cleanup work on a list of entry names taken
 * beforehand, so removing entries does not disturb a directory scan in progress. The removals
 * ignore errors, so a file that is already gone does not stop the rest.
 */
#include "update/update_folder.h"

#include "update/versions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace update {
namespace {

namespace fs = std::filesystem;

// A folder that is missing or unreadable gives an empty list; an error midway ends the list with
// the names read so far.
std::vector<std::string> EntryNames(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  return names;
}

// The newest of the names that pass `wanted`, by to-version.
template <typename Wanted>
std::string NewestPackage(const std::vector<std::string>& names, Wanted wanted) {
  std::string kept;
  for (const std::string& name : names) {
    // A result of 1 means that `name` has the higher to-version. On a tie the name listed first
    // stays, and directory order is unspecified.
    if (wanted(name) && (kept.empty() || ComparePackageVersions(kept, name) == 1)) {
      kept = name;
    }
  }
  return kept;
}

// Writable by this user by its mode bits as well as by the system's answer: a folder made
// read-only stays so even for the superuser, who may write anywhere.
bool Writable(const fs::path& folder) {
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    return false;
  }
  const bool by_mode = status.st_uid == ::geteuid()   ? (status.st_mode & S_IWUSR) != 0
                       : status.st_gid == ::getegid() ? (status.st_mode & S_IWGRP) != 0
                                                      : (status.st_mode & S_IWOTH) != 0;
  // access adds what the mode bits cannot tell, such as a read-only mount, and X_OK asks for the
  // right to reach entries inside.
  return by_mode && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

std::string FindUpdatePackage(const fs::path& folder, const std::string& version) {
  const std::vector<std::string> names = EntryNames(folder);
  const std::string partial = NewestPackage(names, [&](const std::string& name) {
    const auto parsed = ParsePackageName(name);
    // The from-version is compared as text, so a package from "1.2" does not fit version "1.2.0".
    return parsed && parsed->type == "partial" && parsed->from == version;
  });
  if (!partial.empty()) {
    return partial;
  }
  return NewestPackage(names, [](const std::string& name) {
    const auto parsed = ParsePackageName(name);
    return parsed && parsed->type == "complete";
  });
}

std::vector<std::string> ListStatusFiles(const fs::path& folder) {
  std::vector<std::string> markers;
  for (std::string& name : EntryNames(folder)) {
    if (name.starts_with(kMarkerPrefix)) {
      markers.push_back(std::move(name));
    }
  }
  return markers;
}

void CleanupAfterUpdate(const fs::path& folder) {
  std::error_code error;
  fs::remove(folder / kHandedPackage, error);
  fs::remove(folder / (std::string(kHandedPackage) + ".sig"), error);
  std::ifstream status(folder / kStatusFile, std::ios::binary);
  if (!status) {
    return;
  }
  const std::string text{std::istreambuf_iterator<char>(status), std::istreambuf_iterator<char>()};
  status.close();
  // After a success the status file and the markers stay in place; only the handed-over package is
  // gone.
  if (text.find(kSucceeded) != std::string::npos) {
    return;
  }
  for (const std::string_view file : {kStatusFile, kUpdaterManifest, kUpdaterLog}) {
    fs::remove(folder / file, error);
  }
  for (const std::string& marker : ListStatusFiles(folder)) {
    fs::remove(folder / marker, error);
  }
}

// Appends to the text, so the folder must come without a trailing separator: "/opt/app" gives
// "/opt/app.new", but "/opt/app/" would give a path inside the folder.
fs::path NewTreePath(const fs::path& program_folder) { return program_folder.string() + ".new"; }

fs::path OldTreePath(const fs::path& program_folder) { return program_folder.string() + ".old"; }

void RemoveLeftoverTrees(const fs::path& program_folder) {
  std::error_code error;
  // The old program lies under ".new" after an atomic exchange and under ".old" after the two
  // renames. Call RecoverInterruptedExchange first: after a cut between those renames, ".old" is
  // the only installed program.
  fs::remove_all(NewTreePath(program_folder), error);
  fs::remove_all(OldTreePath(program_folder), error);
}

void RemoveLeftoverCopies(const fs::path& update_folder) {
  std::error_code error;
  for (const std::string& name : EntryNames(update_folder)) {
    // A running updater's folder has the same form of name, so this must not be called during a
    // run.
    if (name.starts_with(kPrivateCopyPrefix) && fs::is_directory(update_folder / name, error)) {
      fs::remove_all(update_folder / name, error);
    }
  }
}

bool CanUpdateItself(const fs::path& program_folder) {
  std::error_code error;
  const fs::path folder = fs::weakly_canonical(program_folder, error);
  if (error || folder.empty()) {
    return false;
  }
  const auto first = ++folder.begin();  // the component after the root
  // Links were resolved above, so a link into /usr is caught too. Whole components are compared:
  // "/usr2/app" is not refused.
  if (first != folder.end() && *first == "usr") {
    return false;
  }
  // The parent matters because the new tree is made there and the folders are renamed in it.
  return Writable(folder) && Writable(folder.parent_path());
}

bool MakePrivateFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    return false;
  }
  // This also tightens a folder that already existed; parents made on the way keep their default
  // mode.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
  return !error;
}

}  // namespace update
