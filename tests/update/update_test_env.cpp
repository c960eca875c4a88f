#include "update_test_env.h"

#include "net/base64.h"
#include "support/wait_until.h"
#include "update/package_check.h"
#include "update/updater_launch.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace update_test {
namespace fs = std::filesystem;

SigningKey::SigningKey() {
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  EVP_PKEY* key = nullptr;
  if (context == nullptr || EVP_PKEY_keygen_init(context) != 1 ||
      EVP_PKEY_keygen(context, &key) != 1) {
    throw std::runtime_error("no Ed25519 key");
  }
  EVP_PKEY_CTX_free(context);
  key_ = key;
  unsigned char raw[32];
  // Goes in as the room available and comes back as the length written; a raw Ed25519 public key
  // is 32 bytes.
  std::size_t size = sizeof raw;
  EVP_PKEY_get_raw_public_key(key, raw, &size);
  public_base64_ = net::Base64Encode(std::string_view(reinterpret_cast<char*>(raw), size));
}

SigningKey::~SigningKey() { EVP_PKEY_free(static_cast<EVP_PKEY*>(key_)); }

std::string SigningKey::Sign(const std::string& message) const {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  std::string signature(64, '\0');
  std::size_t size = signature.size();
  // Ed25519 does its own hashing, so the digest argument has to be null and the whole message goes
  // through in a single EVP_DigestSign call.
  EVP_DigestSignInit(context, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(key_));
  EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                 reinterpret_cast<const unsigned char*>(message.data()), message.size());
  EVP_MD_CTX_free(context);
  return signature;
}

void WriteZip(const fs::path& path, const std::vector<ZipEntry>& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) {
    throw std::runtime_error("cannot write " + path.string());
  }
  for (const ZipEntry& entry : entries) {
    zip_fileinfo info{};
    // Zip keeps the Unix mode in the upper 16 bits of the external attributes: 0100755 is 0x81ED
    // and is stored as 0x81ED0000. The file type travels along, which is how a test can pack a
    // link or a device.
    info.external_fa = static_cast<uLong>(entry.mode) << 16;
    // The high byte names Unix as the system of origin; a reader needs it to take the upper
    // attribute bits for a mode.
    constexpr uLong kMadeOnUnix = (3 << 8) | 20;
    // Negative window bits give raw deflate without a zlib header, as zip entries require. The
    // last argument turns on zip64.
    zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                            Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                            Z_DEFAULT_STRATEGY, nullptr, 0, kMadeOnUnix, 0, 1);
    zipWriteInFileInZip(zip, entry.content.data(), static_cast<unsigned>(entry.content.size()));
    const std::string zeros(1 << 20, '\0');
    // Writing in pieces of 1 MiB avoids a buffer as large as the entry: 256 MiB plus one byte
    // becomes 256 full pieces and one of a single byte.
    for (std::uint64_t left = entry.zero_bytes; left > 0;) {
      const auto chunk = static_cast<unsigned>(std::min<std::uint64_t>(left, zeros.size()));
      zipWriteInFileInZip(zip, zeros.data(), chunk);
      left -= chunk;
    }
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
}

void SignFile(const fs::path& path, const SigningKey& key) {
  const auto digests = update::DigestFile(path);
  // What gets signed is the binary digest, not its hex text. The file must be readable and
  // finished, since any later change makes the signature stale.
  std::ofstream(update::SignaturePath(path), std::ios::binary) << key.Sign(digests->sha256_bytes);
}

// The shell fills in the variable at run time, so a start without it records "1.128 relaunch="
// with nothing after the sign. The record path stands in single quotes and must not contain one.
std::string ProgramScript(const std::string& version, const fs::path& record) {
  return "#!/bin/sh\necho \"" + version + " relaunch=$MOZ_LAUNCHED_CHILD\" >> '" + record.string() +
         "'\n";
}

void WriteSignedProgramPackage(const fs::path& path, const std::string& version,
                               const fs::path& record, const SigningKey& key) {
  WriteZip(path, {{"zarn", ProgramScript(version, record), 0100755},
                  {"data/", "", 040755},
                  {"data/version.txt", version}});
  SignFile(path, key);
}

TestInstall::TestInstall() {
  fs::create_directories(program_folder());
  fs::create_directories(update_folder());
  std::ofstream(program_folder() / "zarn") << ProgramScript("1.127", record());
  fs::permissions(program_folder() / "zarn", fs::perms(0755));
  // Each install gets its own copy of the updater, so a test may delete it. The copy throws when
  // the updater has not been built.
  fs::copy_file(fs::path(ZARN_BUILD_DIR) / "bin/zarn-update", program_folder() / "zarn-update");
}

std::vector<std::string> TestInstall::RecordLines() const {
  std::vector<std::string> lines;
  // A record file that does not exist yet simply yields no lines, which lets callers poll.
  std::ifstream in(record());
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

std::string TestInstall::InstalledVersion() const {
  std::ifstream in(program_folder() / "zarn");
  const std::string script{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::size_t quote = script.find("echo \"");
  // The 6 skips the text echo and its opening quote; the version runs up to the next space, so
  // "1.128 relaunch=" gives 1.128.
  return quote == std::string::npos
             ? ""
             : script.substr(quote + 6, script.find(' ', quote + 6) - quote - 6);
}

std::string TestInstall::StatusText() const {
  std::ifstream in(update_folder() / "update.status");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

pid_t EndedPid() {
  const pid_t child = ::fork();
  if (child == 0) {
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Reaping comes first: until then the ended child is a zombie and its id still counts as
  // existing.
  return child;
}

int RunAndWait(const fs::path& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& extra_environment) {
  const pid_t child = update::SpawnDetached(program, arguments, extra_environment);
  // The value -1 stays when nothing could be started. It does not read as a normal exit, so
  // callers that test WIFEXITED fail as they should.
  int status = -1;
  if (child > 0) {
    ::waitpid(child, &status, 0);
  }
  return status;
}

bool WaitUntilNoProcessMentions(const std::string& text) {
  return testing_support::WaitUntil(
      [&] {
        // The error-code forms keep the scan from throwing when processes come and go during it.
        std::error_code error;
        for (fs::directory_iterator it("/proc", error), end; !error && it != end;
             it.increment(error)) {
          // Read with no stream: a process that ends between the open and the read fails the
          // read (ESRCH), which a file stream's buffer throws out of the scan.
          std::string cmdline;
          if (const int fd = ::open((it->path() / "cmdline").c_str(), O_RDONLY); fd >= 0) {
            char chunk[4096];
            for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) {
              cmdline.append(chunk, static_cast<std::size_t>(got));
            }
            ::close(fd);
          }
          // Arguments in cmdline are separated by zero bytes, so the text must lie within one
          // argument. The test binary is left out, as its own command line may hold the text.
          if (cmdline.find(text) != std::string::npos &&
              cmdline.find("update_tests") == std::string::npos) {
            return false;
          }
        }
        return true;
      },
      std::chrono::seconds(60));
}

}  // namespace update_test
