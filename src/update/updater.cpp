/*
 * Runs as a separate process that replaces the program folder after the program has ended.
 * RunUpdater first repairs an exchange that was cut short, waits for the process, lets Replace do
 * the work in a private folder, then records the result and starts the program again. Replace goes
 * from copy to signature check, unpacking and exchange, and until the exchange it leaves the
 * installed folder untouched. Each step reports failure as a text, where an empty one means
 * success, and that text ends up in the status file.
 */
#include "update/updater.h"

#include "update/package_check.h"
#include "update/package_unpack.h"
#include "update/update_folder.h"
#include "update/updater_launch.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace update {
namespace {

namespace fs = std::filesystem;

constexpr auto kWaitForProgram = std::chrono::seconds(30);
constexpr auto kWaitStep = std::chrono::milliseconds(20);

// Test hooks: the updater kills itself at the named step ("copy", "unpack", "rename",
// "exchange"), or uses the two-rename exchange as if the file system had no atomic one.
constexpr const char* kKillAtVariable = "ZARN_UPDATE_TEST_KILL_AT";
constexpr const char* kNoExchangeVariable = "ZARN_UPDATE_TEST_NO_EXCHANGE";

// Does nothing unless the variable names this step. SIGKILL cannot be caught, so no cleanup runs
// and the disk is left as a sudden end at that point would leave it.
void StepDone(std::string_view step) {
  const char* kill_at = std::getenv(kKillAtVariable);
  if (kill_at != nullptr && step == kill_at) {
    ::raise(SIGKILL);
  }
}

bool WaitForExit(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitForProgram;
  // Signal 0 only tests whether the process exists. EPERM means that it does but belongs to
  // another user; any other error, such as ESRCH, ends the wait. Polling is needed because waitpid
  // works only for children.
  while (::kill(pid, 0) == 0 || errno == EPERM) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(kWaitStep);
  }
  return true;
}

// Makes the names in the folder, such as a finished rename, durable. A failure is ignored.
void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

void WriteStatus(const fs::path& update_folder, const std::string& text) {
  const fs::path status = update_folder / kStatusFile;
  {
    std::ofstream out(status, std::ios::binary | std::ios::trunc);
    out << text << '\n';
  }
  // The stream was closed by the scope above, so the text is written out before the mode becomes
  // 0600.
  std::error_code error;
  fs::permissions(status, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace,
                  error);
}

// Exchanges `fresh` and `installed`; when the file system cannot, renames the installed folder
// aside and the fresh one into its place, putting the installed one back when the second fails.
std::string ExchangeFolders(const fs::path& fresh, const fs::path& installed) {
  if (std::getenv(kNoExchangeVariable) == nullptr &&
      ::syscall(SYS_renameat2, AT_FDCWD, fresh.c_str(), AT_FDCWD, installed.c_str(),
                RENAME_EXCHANGE) == 0) {
    return {};
  }
  // EINVAL and ENOSYS mean that the atomic exchange is not supported, and lead to the two renames.
  // Any other error ends the attempt with both folders in place.
  if (std::getenv(kNoExchangeVariable) == nullptr && errno != EINVAL && errno != ENOSYS) {
    return std::string("the folders cannot be exchanged: ") + std::strerror(errno);
  }
  const fs::path aside = OldTreePath(installed);
  std::error_code error;
  // A folder cannot be renamed onto one that has content, so an older ".old" tree must go first.
  fs::remove_all(aside, error);
  fs::rename(installed, aside, error);
  if (error) {
    return "the program folder cannot be moved aside: " + error.message();
  }
  // At this point no program folder exists; RecoverInterruptedExchange repairs a run that ends
  // here.
  StepDone("rename");
  fs::rename(fresh, installed, error);
  if (error) {
    std::error_code ignored;
    // Uses its own error code so that the message still names the cause of the failed move.
    fs::rename(aside, installed, ignored);
    return "the new program folder cannot be moved in: " + error.message();
  }
  return {};
}

// The steps that replace the program folder; empty on success, else the reason.
std::string Replace(const UpdaterArguments& arguments, const std::string& public_key_base64,
                    const fs::path& private_folder) {
  const fs::path handed = arguments.update_folder / kHandedPackage;
  const fs::path copy = private_folder / kHandedPackage;
  std::error_code error;
  fs::copy_file(handed, copy, error);
  if (!error) {
    fs::copy_file(SignaturePath(handed), SignaturePath(copy), error);
  }
  if (error) {
    return "the package cannot be copied: " + error.message();
  }
  StepDone("copy");
  // Checks the copy, which is also what gets unpacked, so the signature covers the bytes that are
  // used. Both digests are left empty, so only the signature decides.
  if (!CheckPackage(copy, {.public_key_base64 = public_key_base64})) {
    return "the package's signature does not match";
  }
  const fs::path fresh = NewTreePath(arguments.program_folder);
  // UnpackPackage refuses a target that exists, such as one left by an interrupted run.
  fs::remove_all(fresh, error);
  const std::string unpack_error = UnpackPackage(copy, fresh);
  if (!unpack_error.empty()) {
    return unpack_error;
  }
  const fs::path program = fresh / arguments.program_file;
  // Tested before the exchange, so a package without a runnable program does not replace one that
  // works.
  if (!fs::is_regular_file(program, error) || ::access(program.c_str(), X_OK) != 0) {
    return "the package holds no program " + arguments.program_file;
  }
  SyncFolder(fresh);
  StepDone("unpack");
  std::string exchange_error = ExchangeFolders(fresh, arguments.program_folder);
  if (!exchange_error.empty()) {
    return exchange_error;
  }
  SyncFolder(arguments.program_folder.parent_path());
  StepDone("exchange");
  return {};
}

}  // namespace

bool ParseUpdaterArguments(int argc, char** argv, UpdaterArguments& arguments) {
  if (argc != 6 || std::string_view(argv[5]) != "off") {
    return false;
  }
  const std::string_view pid(argv[2]);
  const auto [end, error] = std::from_chars(pid.data(), pid.data() + pid.size(), arguments.pid);
  // The whole text must be a number, so "12x" fails. Zero and negative values are refused because
  // kill would take them as process groups. `arguments` may be partly filled when the result is
  // false.
  if (error != std::errc() || end != pid.data() + pid.size() || arguments.pid <= 0) {
    return false;
  }
  arguments.update_folder = argv[1];
  arguments.program_folder = argv[3];
  arguments.program_file = argv[4];
  return !arguments.update_folder.empty() && !arguments.program_folder.empty() &&
         !arguments.program_file.empty() && arguments.program_file.find('/') == std::string::npos;
}

bool RecoverInterruptedExchange(const fs::path& program_folder) {
  std::error_code error;
  const fs::path aside = OldTreePath(program_folder);
  if (fs::exists(program_folder, error) || !fs::is_directory(aside, error)) {
    return false;
  }
  fs::rename(aside, program_folder, error);
  return !error;
}

int RunUpdater(const UpdaterArguments& arguments, const std::string& public_key_base64) {
  // Must come before Replace: ExchangeFolders deletes the ".old" tree, which after a cut run may
  // be the only installed program.
  RecoverInterruptedExchange(arguments.program_folder);
  if (!WaitForExit(arguments.pid)) {
    return 1;  // the program still runs: everything stays as it is
  }
  std::string reason;
  // mkdtemp makes the folder 0700: the package is verified and unpacked from a copy that no
  // other user can change in between.
  std::string private_folder =
      (arguments.update_folder / (std::string(kPrivateCopyPrefix) + "XXXXXX")).string();
  std::error_code error;
  // mkdtemp replaces the six X characters in the string itself, so `private_folder` then holds the
  // real path.
  if (::mkdtemp(private_folder.data()) == nullptr) {
    reason = "no private folder for the package";
  } else {
    reason = Replace(arguments, public_key_base64, private_folder);
    fs::remove_all(private_folder, error);
  }
  if (!reason.empty()) {
    // A reason means that no exchange took place, so ".new" is the unused tree. A failing step
    // added after the exchange would break this, as ".new" may then hold the old program.
    fs::remove_all(NewTreePath(arguments.program_folder), error);
  }
  WriteStatus(arguments.update_folder,
              reason.empty() ? std::string(kSucceeded) : "failed: " + reason);
  // Started after a failure as well, and only once the status is written, so the program can read
  // the result at startup.
  const bool started = SpawnDetached(arguments.program_folder / arguments.program_file, {},
                                     {std::string(kRelaunchVariable) + "=1"}) > 0;
  return reason.empty() && started ? 0 : 1;
}

}  // namespace update
