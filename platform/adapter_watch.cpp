/*
 * Listens to the kernel's routing messages and refreshes the cached adapter table when one of them
 * may have changed it. The socket notifier leads to a read that drains the socket; a relevant
 * message starts the settle timer, and its expiry refreshes the table and reports a real
 * difference. If the socket cannot be created or bound, no notifier exists and the cache is never
 * filled from here.
 */
#include "platform/adapter_watch.h"

#include "platform/adapters.h"

#include <QSocketNotifier>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace zul {

bool RoutingMessagesTouchAdapters(const void* data, std::size_t size) {
  auto* header = static_cast<const nlmsghdr*>(data);
  auto left = static_cast<unsigned>(size);
  for (; NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
    switch (header->nlmsg_type) {
      case RTM_NEWADDR:
      case RTM_DELADDR: {
        // Too short to hold the address family, so it counts as a change instead of being read
        // past its end.
        if (header->nlmsg_len < NLMSG_LENGTH(sizeof(ifaddrmsg))) return true;
        const auto* address = static_cast<const ifaddrmsg*>(NLMSG_DATA(header));
        if (address->ifa_family == AF_INET) return true;
        break;
      }
      case RTM_NEWLINK:
      case RTM_DELLINK:
      case NLMSG_ERROR:
      case NLMSG_OVERRUN:
        return true;
      default:
        break;
    }
  }
  // With 20 bytes left and a header that announces 32, NLMSG_OK stops the loop and left is still
  // 20, so the result is true.
  return left != 0;  // what is left is a message cut short
}

TAdapterWatch::TAdapterWatch() {
  settle_.OnTimer = [this] { Settled(); };
  fd_ = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (fd_ < 0) return;
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = RTMGRP_IPV4_IFADDR | RTMGRP_LINK;
  if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    close(fd_);
    fd_ = -1;
    return;
  }
  // Subscribed first, read second: a change in between is reported and read again.
  RefreshAdapterCache();
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Readable(); });
}

TAdapterWatch::~TAdapterWatch() {
  // The notifier goes first, so it never watches a closed descriptor.
  notifier_.reset();
  if (fd_ >= 0) {
    close(fd_);
    DropAdapterCache();
  }
}

// Drains the socket; lost messages (ENOBUFS) are a change too, since the copy may be stale.
void TAdapterWatch::Readable() {
  // The parser reads the buffer through nlmsghdr pointers, which need that type's alignment.
  alignas(nlmsghdr) char buffer[16384];
  bool touched = false;
  for (;;) {
    const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      touched = RoutingMessagesTouchAdapters(buffer, static_cast<std::size_t>(n)) || touched;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (n < 0 && errno == ENOBUFS) touched = true;
      break;
    }
  }
  if (touched) settle_.SetEnabled(true);
}

void TAdapterWatch::Settled() {
  settle_.SetEnabled(false);
  // The refresh stands first, so the table is renewed even when no OnChange is set.
  if (RefreshAdapterCache() && OnChange) OnChange();
}

}  // namespace zul
