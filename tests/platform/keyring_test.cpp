#include "platform/keyring.h"

#include "support/child_process.h"
#include "support/fixtures.h"
#include "support/secret_service.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace platform {
namespace {

using testing_support::TempDir;
using testing_support::WaitUntil;

constexpr auto kAnswerDeadline = std::chrono::seconds(30);

// The owner's thread of the test: answers wait here until the test runs them.
class Answers {
 public:
  Keyring::Post Post() {
    return [this](std::function<void()> call) {
      std::lock_guard lock(mutex_);
      calls_.push_back(std::move(call));
    };
  }
  void RunWaiting() {
    std::deque<std::function<void()>> calls;
    {
      std::lock_guard lock(mutex_);
      calls.swap(calls_);
    }
    for (auto& call : calls) {
      call();
    }
  }
  // Runs answers until `keyring` has none left to give.
  [[nodiscard]] bool Settle(const Keyring& keyring) {
    return WaitUntil([&] { return !keyring.Busy(); }, kAnswerDeadline, [this] { RunWaiting(); });
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> calls_;  // guarded by mutex_
};

// The answer of one call, once it has come.
template <class T>
struct Answer {
  std::optional<T> value;
  auto Taker() {
    return [this](T answer) { value = std::move(answer); };
  }
};
using Secret = std::optional<std::string>;

// What a look-up answers when it has answered: the secret, or nullopt for none.
std::optional<Secret> Found(const std::string& secret) { return Secret(secret); }
const std::optional<Secret> kNoSecret = Secret();

TEST(Keyring, FileBackendStoresReplacesAndRemovesSecrets) {
  TempDir dir;
  Answers answers;
  const auto file = dir / "sub" / "secrets";
  Keyring keyring("zarn-test", file, Keyring::Backend::kFileOnly, answers.Post());

  Answer<Secret> missing;
  keyring.Lookup("jwtalk/ann", missing.Taker());
  // Names and secrets with line breaks, blanks and bytes above 0x7f must not break the file.
  const std::string awkward = std::string("line\nbreak \x01\xff", 14);
  Answer<bool> first, second, third;
  keyring.Store("jwtalk/ann", "first", first.Taker());
  keyring.Store("jwtalk/ann", "second", second.Taker());
  keyring.Store(awkward, awkward, third.Taker());
  ASSERT_TRUE(answers.Settle(keyring));
  EXPECT_EQ(missing.value, kNoSecret);
  EXPECT_TRUE(first.value.value_or(false) && second.value.value_or(false) &&
              third.value.value_or(false));

  Keyring reopened("zarn-test", file, Keyring::Backend::kFileOnly, answers.Post());
  Answer<Secret> ann, odd, gone, still;
  Answer<bool> removed;
  reopened.Lookup("jwtalk/ann", ann.Taker());
  reopened.Lookup(awkward, odd.Taker());
  reopened.Remove("jwtalk/ann", removed.Taker());
  reopened.Lookup("jwtalk/ann", gone.Taker());  // asked after the removal: answered after it
  reopened.Lookup(awkward, still.Taker());
  ASSERT_TRUE(answers.Settle(reopened));
  EXPECT_EQ(ann.value, Found("second"));
  EXPECT_EQ(odd.value, Found(awkward));
  EXPECT_EQ(removed.value, true);
  EXPECT_EQ(gone.value, kNoSecret);
  EXPECT_EQ(still.value, Found(awkward));
}

TEST(Keyring, FallbackFileIsReadableByTheUserOnly) {
  TempDir dir;
  Answers answers;
  const auto file = dir / "secrets";
  ::umask(0);  // the file's mode must not depend on the caller's umask
  Keyring keyring("zarn-test", file, Keyring::Backend::kFileOnly, answers.Post());
  Answer<bool> stored;
  keyring.Store("jwtalk/ann", "digest", stored.Taker());
  ASSERT_TRUE(answers.Settle(keyring));
  ::umask(022);
  ASSERT_EQ(stored.value, true);

  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(testing_support::ReadFileBytes(file).find("digest"), std::string::npos);
}

TEST(Keyring, AnswersOfAKeyringThatIsGoneAreDroppedButItsWorkIsDone) {
  TempDir dir;
  Answers answers;
  bool called = false;
  {
    Keyring keyring("zarn-test", dir / "secrets", Keyring::Backend::kFileOnly, answers.Post());
    keyring.Store("jwtalk/ann", "digest", [&](bool) { called = true; });
  }
  Keyring later("zarn-test", dir / "secrets", Keyring::Backend::kFileOnly, answers.Post());
  Answer<Secret> found;
  later.Lookup("jwtalk/ann", found.Taker());
  ASSERT_TRUE(answers.Settle(later));  // answers come in call order: the first one came too
  EXPECT_FALSE(called);
  EXPECT_EQ(found.value, Found("digest"));
}

TEST(Keyring, FallsBackToTheFileWhenNoSecretServiceAnswersOnTheSessionBus) {
  const auto dbus = testing_support::FindProgram("dbus-daemon");
  ASSERT_FALSE(dbus.empty()) << "dbus-daemon is not installed (./x setup installs it)";
  TempDir dir;
  const auto socket = dir / "bus";
  testing_support::ChildProcess bus(
      {.argv = {dbus.string(), "--session", "--nofork", "--address=unix:path=" + socket.string()},
       .log_file = dir / "dbus.log"});
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(socket); }, kAnswerDeadline));
  // A bus of our own, on which no keyring runs: the service cannot be activated.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket.string()).c_str(), 1);

  Answers answers;
  Keyring keyring("zarn-test", dir / "secrets", Keyring::Backend::kSecretServiceOrFile,
                  answers.Post());
  Answer<bool> stored;
  Answer<Secret> found;
  keyring.Store("jwtalk/ann", "digest", stored.Taker());
  keyring.Lookup("jwtalk/ann", found.Taker());
  ASSERT_TRUE(answers.Settle(keyring));
  EXPECT_EQ(stored.value, true);
  EXPECT_EQ(found.value, Found("digest"));
  EXPECT_TRUE(std::filesystem::exists(dir / "secrets"));
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// A locked keyring asks for its password, and nobody answers: the calls return at once, the
// question is given up after the deadline, the secret goes to the file, and the keyring is not
// asked again (no second question).
TEST(Keyring, AKeyringQuestionNobodyAnswersIsGivenUpForTheFile) {
  ASSERT_TRUE(testing_support::PrivateSecretService::Available());
  TempDir dir;
  testing_support::PrivateSecretService service(dir / "keyring", {.locked_and_unanswered = true});
  ASSERT_TRUE(service.running());

  Answers answers;
  Keyring keyring("zarn-test", dir / "secrets", Keyring::Backend::kSecretServiceOrFile,
                  answers.Post());
  Answer<bool> stored, again;
  keyring.Store("jwtalk/ann", "digest", stored.Taker());
  ASSERT_TRUE(WaitUntil([&] { return service.questions() == 1; }, kAnswerDeadline));
  EXPECT_TRUE(keyring.Busy());  // the question is open, and the caller goes on meanwhile
  keyring.Store("jwtalk/bob", "other", again.Taker());
  ASSERT_TRUE(answers.Settle(keyring));
  EXPECT_EQ(stored.value, true);
  EXPECT_EQ(again.value, true);
  EXPECT_EQ(service.questions(), 1);

  Keyring reader("zarn-test", dir / "secrets", Keyring::Backend::kSecretServiceOrFile,
                 answers.Post());
  Answer<Secret> ann;
  reader.Lookup("jwtalk/ann", ann.Taker());
  ASSERT_TRUE(answers.Settle(reader));
  EXPECT_EQ(ann.value, Found("digest"));
  EXPECT_EQ(service.questions(), 1);
}

}  // namespace
}  // namespace platform
