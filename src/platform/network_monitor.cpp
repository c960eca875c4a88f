/*
 * Turns the kernel's link and address notices into a blocking wait and, separately, answers
 * whether an interface is usable. The constructor makes the stop eventfd, Open adds a bound
 * netlink socket, and WaitForChange polls both descriptors until one of them has something to
 * tell. Without a successful Open the wait returns kFailed at once.
 */
#include "platform/network_monitor.h"

#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform {

NetworkMonitor::NetworkMonitor() : stop_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

NetworkMonitor::~NetworkMonitor() {
  if (netlink_fd_ >= 0) {
    ::close(netlink_fd_);
  }
  if (stop_fd_ >= 0) {
    ::close(stop_fd_);
  }
}

bool NetworkMonitor::Open() {
  if (stop_fd_ < 0) {
    return false;
  }
  // Non-blocking, because WaitForChange reads until the socket is empty; a blocking recv would
  // hang there, where Stop cannot wake it.
  const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (fd < 0) {
    return false;
  }
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return false;
  }
  netlink_fd_ = fd;
  return true;
}

NetworkMonitor::Wait NetworkMonitor::WaitForChange() {
  if (netlink_fd_ < 0) {
    return Wait::kFailed;
  }
  for (;;) {
    pollfd fds[2] = {{stop_fd_, POLLIN, 0}, {netlink_fd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return Wait::kFailed;
    }
    // The stop descriptor is looked at first, so Stop wins when both are ready.
    if (fds[0].revents != 0) {
      return Wait::kStopped;
    }
    bool changed = false;
    alignas(nlmsghdr) char buffer[8192];
    for (;;) {
      const ssize_t n = ::recv(netlink_fd_, buffer, sizeof(buffer), 0);
      if (n < 0) {
        if (errno == ENOBUFS) {
          changed = true;  // notices were lost: something changed all the same
          continue;
        }
        break;  // EAGAIN: drained
      }
      int length = static_cast<int>(n);
      for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, length);
           header = NLMSG_NEXT(header, length)) {
        const uint16_t type = header->nlmsg_type;
        if (type == RTM_NEWADDR || type == RTM_DELADDR || type == RTM_NEWLINK ||
            type == RTM_DELLINK) {
          changed = true;
        }
      }
    }
    // A wake-up that brought only other message types goes back to poll.
    if (changed) {
      return Wait::kChanged;
    }
  }
}

void NetworkMonitor::Stop() {
  // The counter is never read back, so the eventfd stays readable and later polls see the stop
  // too.
  const uint64_t one = 1;
  (void)!::write(stop_fd_, &one, sizeof(one));
}

std::optional<bool> AnyInterfaceUp() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) {
    return std::nullopt;
  }
  bool any = false;
  bool up = false;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if ((entry->ifa_flags & IFF_LOOPBACK) != 0) {
      continue;
    }
    any = true;
    // IFF_UP is only the administrative setting; IFF_RUNNING adds that the link is operational, so
    // an enabled port without a cable does not count.
    if ((entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_RUNNING) != 0) {
      up = true;
    }
  }
  ::freeifaddrs(list);
  if (!any) {
    return std::nullopt;
  }
  return up;
}

}  // namespace platform
