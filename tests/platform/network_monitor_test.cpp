/*
 * Checks that the network monitor notices address changes and can be stopped. The main test forks
 * a child that moves into a network namespace of its own, changes a virtual link with ip commands
 * and reports through its exit code, which the parent turns into a pass, a skip or a failure. The
 * monitor has to be opened before the changes it should notice.
 */
#include "platform/network_monitor.h"

#include "support/wait_until.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The child's exit codes are its only verdict to the parent. The last two mean that the
// environment lacks something, and lead to a skip.
enum ChildExit : int {
  kPassed = 0,
  kFailed = 1,
  kNoNamespace = 77,
  kNoVirtualLink = 78,
};

bool Run(const char* command) { return std::system(command) == 0; }

// Runs in a child process inside a network namespace of its own, so that adding and removing
// addresses touches no real interface.
int CheckInFreshNamespace() {
  if (::unshare(CLONE_NEWNET) != 0) {
    return kNoNamespace;
  }
  // The answer has three states: no value when there is only loopback, true when a link is up,
  // false when links exist but are down.
  if (platform::AnyInterfaceUp().has_value()) {
    std::fprintf(stderr, "a fresh namespace should hold loopback only\n");
    return kFailed;
  }
  if (!Run("ip link add zarn0 type veth peer name zarn1 2>/dev/null")) {
    return kNoVirtualLink;
  }
  platform::NetworkMonitor monitor;
  if (!monitor.Open()) {
    std::fprintf(stderr, "netlink socket refused\n");
    return kFailed;
  }
  // The notices queue on the open socket while these commands run, so waiting afterwards still
  // finds them.
  if (!Run("ip link set zarn1 up") || !Run("ip link set zarn0 up") ||
      !Run("ip addr add 10.200.0.1/24 dev zarn0")) {
    return kFailed;
  }
  if (monitor.WaitForChange() != platform::NetworkMonitor::Wait::kChanged) {
    std::fprintf(stderr, "adding an address was not noticed\n");
    return kFailed;
  }
  if (platform::AnyInterfaceUp() != true) {
    std::fprintf(stderr, "the virtual link should count as up\n");
    return kFailed;
  }
  if (!Run("ip addr del 10.200.0.1/24 dev zarn0") ||
      monitor.WaitForChange() != platform::NetworkMonitor::Wait::kChanged) {
    std::fprintf(stderr, "removing the address was not noticed\n");
    return kFailed;
  }
  if (!Run("ip link set zarn0 down") || !Run("ip link set zarn1 down") ||
      platform::AnyInterfaceUp() != false) {
    std::fprintf(stderr, "a link that is down should not count\n");
    return kFailed;
  }
  // Stops from a second thread after 50 ms, so that the wait below is normally already blocking
  // when the stop arrives.
  std::thread stopper([&monitor] {
    std::this_thread::sleep_for(50ms);
    monitor.Stop();
  });
  const auto waited = monitor.WaitForChange();
  stopper.join();
  // The down link's notice may come first; the stop must come after it.
  if (waited == platform::NetworkMonitor::Wait::kChanged) {
    return monitor.WaitForChange() == platform::NetworkMonitor::Wait::kStopped ? kPassed : kFailed;
  }
  return waited == platform::NetworkMonitor::Wait::kStopped ? kPassed : kFailed;
}

TEST(NetworkMonitor, NoticesAddressesAddedAndRemovedInANamespaceOfItsOwn) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Leaves without running exit handlers or returning into GoogleTest, which would go on with
    // the tests a second time in the child.
    std::_Exit(CheckInFreshNamespace());
  }
  int status = 0;
  // Polls without blocking, so a hung child fails the test after 30 s instead of hanging it.
  ASSERT_TRUE(
      testing_support::WaitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 30s))
      << "the check in the namespace did not end";
  ASSERT_TRUE(WIFEXITED(status));
  switch (WEXITSTATUS(status)) {
    case kNoNamespace:
      GTEST_SKIP() << "this sandbox does not permit a network namespace (unshare CLONE_NEWNET)";
    case kNoVirtualLink:
      GTEST_SKIP() << "this kernel offers no virtual links (ip link add ... type veth failed)";
    default:
      EXPECT_EQ(WEXITSTATUS(status), kPassed);
  }
}

TEST(NetworkMonitor, StopsAWaiterAndRefusesToWaitUnopened) {
  platform::NetworkMonitor unopened;
  EXPECT_EQ(unopened.WaitForChange(), platform::NetworkMonitor::Wait::kFailed);
  platform::NetworkMonitor monitor;
  ASSERT_TRUE(monitor.Open());
  // A stop that comes before the wait must still end it.
  monitor.Stop();
  EXPECT_EQ(monitor.WaitForChange(), platform::NetworkMonitor::Wait::kStopped);
}

}  // namespace
