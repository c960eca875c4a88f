#include "platform/named_mutex.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Mutex = platform::NamedMutex;

constexpr char kName[] = "zarn-test";

// Lock files go to a runtime folder of the test's own, so that no claim meets one of a running
// client and nothing stays behind.
class NamedMutex : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) {
      old_runtime_ = old;
    }
    setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
  }
  void TearDown() override {
    if (old_runtime_) {
      setenv("XDG_RUNTIME_DIR", old_runtime_->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }

  testing_support::TempDir runtime_;
  std::optional<std::string> old_runtime_;
};

TEST_F(NamedMutex, HasOneHolderAtATimeWithinAProcess) {
  auto first = std::make_unique<Mutex>(kName);
  ASSERT_TRUE(first->Create());
  Mutex second(kName);
  EXPECT_FALSE(second.Create());
  EXPECT_FALSE(second.CreateWait(0));
  EXPECT_FALSE(second.CreateWait(50));
  first.reset();
  EXPECT_TRUE(second.Create());
}

TEST_F(NamedMutex, ClaimsAtConstructionWhenAskedTo) {
  Mutex holder(kName, /*create=*/true, /*timeout_ms=*/0);
  Mutex other(kName);
  EXPECT_FALSE(other.Create());
}

TEST_F(NamedMutex, WaitsWithoutLimitUntilTheHolderLetsGo) {
  auto holder = std::make_unique<Mutex>(kName);
  ASSERT_TRUE(holder->Create());
  std::atomic<bool> released = false;
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    released = true;
    holder.reset();
  });
  Mutex waiter(kName);
  EXPECT_TRUE(waiter.CreateWait(-1));
  EXPECT_TRUE(released);
  releaser.join();
}

// The claim of another process blocks this one, and ends with that process even when it dies
// without cleaning up.
TEST_F(NamedMutex, EndsAClaimWithItsProcess) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    Mutex held(kName);
    const char claimed = held.Create() ? '1' : '0';
    (void)!write(ready[1], &claimed, 1);
    pause();  // until killed
    _exit(0);
  }
  char claimed = 0;
  ASSERT_EQ(read(ready[0], &claimed, 1), 1);
  ASSERT_EQ(claimed, '1');
  Mutex here(kName);
  EXPECT_FALSE(here.CreateWait(60));
  kill(child, SIGKILL);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  EXPECT_TRUE(here.Create());
  close(ready[0]);
  close(ready[1]);
}

// Account names come from the user: each must be a claim of its own, made in the lock folder.
TEST_F(NamedMutex, KeepsNamesFromOutsideDistinctAndInsideTheLockFolder) {
  const std::string base = kName;
  const std::string names[] = {base + "/../escape",
                               base + "%2F..%2Fescape",
                               base + "/",
                               base + std::string(300, 'a'),
                               base + std::string(300, 'a') + "b",
                               base + "$zarnapp$ann@example.org"};
  std::vector<std::unique_ptr<Mutex>> holders;
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    holders.push_back(std::make_unique<Mutex>(name));
    EXPECT_TRUE(holders.back()->Create());
    Mutex same(name);
    EXPECT_FALSE(same.Create());  // a real claim, not a failed open counted as free
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(runtime_.path())) {
    if (!entry.is_directory()) {
      EXPECT_EQ(entry.path().parent_path(), runtime_.path() / "zarn-mutex");
    }
  }
}

}  // namespace

namespace {

// A lock folder that cannot hold files (a file stands in its place): no claim can be made, and
// none is reported as made, so two processes never share one account's files.
TEST_F(NamedMutex, AnUnusableLockFolderIsAFailure) {
  std::ofstream(runtime_ / "zarn-mutex") << "a file where the folder should be";
  Mutex mutex(kName);
  EXPECT_FALSE(mutex.Create());
  EXPECT_FALSE(mutex.CreateWait(0));
}

}  // namespace
