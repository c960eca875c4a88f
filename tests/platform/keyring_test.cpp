#include "platform/keyring.h"

#include "support/child_process.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

using testing_support::TempDir;

TEST(Keyring, FileBackendStoresReplacesAndRemovesSecrets) {
  TempDir dir;
  const auto file = dir / "sub" / "secrets";
  Keyring keyring("zarn-test", file, Keyring::Backend::kFileOnly);

  EXPECT_FALSE(keyring.Lookup("jwtalk/ann").has_value());
  // Names and secrets with line breaks, blanks and bytes above 0x7f must not break the file.
  const std::string awkward = std::string("line\nbreak \x01\xff", 14);
  ASSERT_TRUE(keyring.Store("jwtalk/ann", "first"));
  ASSERT_TRUE(keyring.Store("jwtalk/ann", "second"));
  ASSERT_TRUE(keyring.Store(awkward, awkward));

  Keyring reopened("zarn-test", file, Keyring::Backend::kFileOnly);
  EXPECT_EQ(reopened.Lookup("jwtalk/ann"), "second");
  EXPECT_EQ(reopened.Lookup(awkward), awkward);

  EXPECT_TRUE(reopened.Remove("jwtalk/ann"));
  EXPECT_FALSE(reopened.Lookup("jwtalk/ann").has_value());
  EXPECT_EQ(reopened.Lookup(awkward), awkward);
}

TEST(Keyring, FallbackFileIsReadableByTheUserOnly) {
  TempDir dir;
  const auto file = dir / "secrets";
  ::umask(0);  // the file's mode must not depend on the caller's umask
  Keyring keyring("zarn-test", file, Keyring::Backend::kFileOnly);
  ASSERT_TRUE(keyring.Store("jwtalk/ann", "digest"));
  ::umask(022);

  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(testing_support::ReadFileBytes(file).find("digest"), std::string::npos);
}

TEST(Keyring, FallsBackToTheFileWhenNoSecretServiceAnswersOnTheSessionBus) {
  const auto dbus = testing_support::FindProgram("dbus-daemon");
  if (dbus.empty()) {
    GTEST_SKIP() << "dbus-daemon is not installed";
  }
  TempDir dir;
  const auto socket = dir / "bus";
  testing_support::ChildProcess bus(
      {.argv = {dbus.string(), "--session", "--nofork", "--address=unix:path=" + socket.string()},
       .log_file = dir / "dbus.log"});
  ASSERT_TRUE(testing_support::WaitUntil([&] { return std::filesystem::exists(socket); },
                                         std::chrono::seconds(10)));
  // A bus of our own, on which no keyring runs: the service cannot be activated.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket.string()).c_str(), 1);

  Keyring keyring("zarn-test", dir / "secrets");
  ASSERT_TRUE(keyring.Store("jwtalk/ann", "digest"));
  EXPECT_FALSE(keyring.SecretServiceAvailable());
  EXPECT_EQ(keyring.Lookup("jwtalk/ann"), "digest");
  EXPECT_TRUE(std::filesystem::exists(dir / "secrets"));
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
}  // namespace platform
