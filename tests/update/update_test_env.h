#pragma once

#include "support/temp_dir.h"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace update_test {

// An Ed25519 key pair made for one test.
class SigningKey {
 public:
  SigningKey();
  ~SigningKey();
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;

  [[nodiscard]] const std::string& public_base64() const { return public_base64_; }
  // The 64-byte signature of `message`.
  [[nodiscard]] std::string Sign(const std::string& message) const;

 private:
  void* key_ = nullptr;  // EVP_PKEY
  std::string public_base64_;
};

// One entry of a test package; a name ending in "/" is a folder.
struct ZipEntry {
  std::string name;
  std::string content;
  unsigned mode = 0100644;       // st_mode as an archive made on Unix records it
  std::uint64_t zero_bytes = 0;  // zeros written after the content
};
void WriteZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);
// Writes `path` + ".sig": the key's signature of the file's SHA-256.
void SignFile(const std::filesystem::path& path, const SigningKey& key);

// The stand-in program: a script that appends "<version> relaunch=<variable>" to `record`.
[[nodiscard]] std::string ProgramScript(const std::string& version,
                                        const std::filesystem::path& record);
// A complete package that installs that version of the stand-in program.
void WriteSignedProgramPackage(const std::filesystem::path& path, const std::string& version,
                               const std::filesystem::path& record, const SigningKey& key);

// An installed program in a temporary folder: root/app holds "zarn" (version 1.127) and the
// built updater; root/config/Zarn is the update folder.
class TestInstall {
 public:
  TestInstall();

  [[nodiscard]] std::filesystem::path program_folder() const { return temp_ / "app"; }
  [[nodiscard]] std::filesystem::path base_folder() const { return temp_ / "config"; }
  [[nodiscard]] std::filesystem::path update_folder() const { return temp_ / "config/Zarn"; }
  [[nodiscard]] std::filesystem::path record() const { return temp_ / "record.txt"; }
  [[nodiscard]] const SigningKey& key() const { return key_; }

  // The lines the stand-in programs wrote so far.
  [[nodiscard]] std::vector<std::string> RecordLines() const;
  // The version of the installed stand-in program ("" when there is none).
  [[nodiscard]] std::string InstalledVersion() const;
  [[nodiscard]] std::string StatusText() const;

 private:
  testing_support::TempDir temp_;
  SigningKey key_;
};

// A process id that no process has any more (a child that ended and was reaped).
[[nodiscard]] pid_t EndedPid();
// Runs `program` with `arguments` and the extra environment, waits for it; its wait status.
int RunAndWait(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& extra_environment = {});
// Waits until no process has `text` in its command line.
[[nodiscard]] bool WaitUntilNoProcessMentions(const std::string& text);

}  // namespace update_test
