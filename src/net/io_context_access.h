#pragma once

// Inside src/net only: the event loop behind a net::Thread, for the sockets built on it.

#include "net/thread.h"

#include <boost/asio/io_context.hpp>

namespace net {

[[nodiscard]] boost::asio::io_context& IoContextOf(Thread& thread);

}  // namespace net
