/*
 * Carries window messages between processes over Unix stream sockets, one connection per message.
 * A sender connects to the socket file named after the handle, checks who listens there, and
 * writes a fixed header followed by the data; it reads back a result word only for a copy-data
 * message or when the caller wants the result. On the other side Dispatch accepts the waiting
 * connections, checks the user, reads the frame, calls the handler and answers. The sockets are
 * non-blocking, and waiting is done in poll against a deadline. Small files in the same folder map
 * published names to handles.
 */
#include "platform/message_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <utility>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kMagic[4] = {'Z', 'M', 'C', '1'};
constexpr size_t kHeaderSize = 20;  // magic, message, wParam, lParam, size
// A sender that connects and then stalls is dropped after this long, so that it cannot hold
// the receiving thread.
constexpr std::chrono::milliseconds kReadLimit{500};

// Sole owner of a descriptor, where -1 means none. Copying is ruled out because two owners would
// close the same number twice, the second time perhaps hitting a descriptor opened since.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  [[nodiscard]] int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Handle 4711 gives "4711.sock". Sender and receiver both derive the path here, so they meet only
// if they see the same folder.
std::filesystem::path SocketPath(WindowHandle window) {
  return MessageChannelFolder() / (std::to_string(window) + ".sock");
}

bool FillAddress(WindowHandle window, sockaddr_un& address) {
  const std::string path = SocketPath(window).string();
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  // The path must leave room for its terminating zero, which the memset above has supplied; a path
  // that fills sun_path exactly is therefore refused.
  if (path.size() >= sizeof(address.sun_path)) {
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size());
  return true;
}

// Never negative, because poll takes a negative timeout as endless. Part milliseconds are cut off:
// 0.4 ms left becomes 0, which makes poll look once and return.
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// A signal restarts the wait with the time still left, not the full span. True can also mean that
// poll reported an error or hang-up, which the caller's next socket call then brings to light.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int ready = ::poll(&p, 1, RemainingMs(deadline));
    if (ready > 0) {
      return true;
    }
    if (ready == 0 || errno != EINTR) {
      return false;
    }
  }
}

// Moves all `size` bytes through the non-blocking socket (sending when `out` is set),
// waiting while it is not ready; false on an error, the peer's end or the deadline.
bool Transfer(int fd, char* data, size_t size, bool out, Clock::time_point deadline) {
  // The transfer is tried first and poll is used only when the socket is not ready. A recv of 0 is
  // the peer's end and falls to the last branch. With size 0 the loop is skipped and the result is
  // true, as for a message without data.
  while (size > 0) {
    const ssize_t n = out ? ::send(fd, data, size, MSG_NOSIGNAL) : ::recv(fd, data, size, 0);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!WaitFor(fd, out ? POLLOUT : POLLIN, deadline)) {
        return false;
      }
    } else {
      return false;
    }
  }
  return true;
}

bool WriteAll(int fd, const char* data, size_t size, Clock::time_point deadline) {
  return Transfer(fd, const_cast<char*>(data), size, /*out=*/true, deadline);
}

bool ReadAll(int fd, char* data, size_t size, Clock::time_point deadline) {
  return Transfer(fd, data, size, /*out=*/false, deadline);
}

// Words travel in the machine's own byte order, which suffices because both ends run on one
// machine. memcpy also allows addresses that are not aligned for a uint32_t.
void PutWord(char* at, uint32_t value) { std::memcpy(at, &value, 4); }
uint32_t GetWord(const char* at) {
  uint32_t value;
  std::memcpy(&value, at, 4);
  return value;
}

// The kernel supplies these values. For the connecting side they describe the process that called
// listen, for the accepting side the one that called connect.
std::optional<ucred> PeerCredentials(int fd) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
    return std::nullopt;
  }
  return credentials;
}

// A connected socket to `window` whose owner is this user (and `expected_pid` when non-zero).
int Connect(WindowHandle window, pid_t expected_pid, Clock::time_point deadline,
            pid_t* owner = nullptr) {
  sockaddr_un address;
  if (window == 0 || !FillAddress(window, address)) {
    return -1;
  }
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) {
    return -1;
  }
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    if (errno != EAGAIN && errno != EINPROGRESS) {
      return -1;
    }
    int error = 0;
    socklen_t length = sizeof(error);
    if (!WaitFor(fd.get(), POLLOUT, deadline) ||
        ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
      return -1;
    }
  }
  const auto peer = PeerCredentials(fd.get());
  // This check comes before anything is written, so no message bytes go to a listener of another
  // user or an unexpected process. An `expected_pid` of 0 admits any process of this user.
  if (!peer || peer->uid != ::getuid() || (expected_pid != 0 && peer->pid != expected_pid)) {
    return -1;
  }
  if (owner != nullptr) {
    *owner = peer->pid;
  }
  // From here the caller owns the descriptor; the earlier returns leave closing it to Fd.
  return fd.release();
}

// One deadline spans connecting, writing and waiting for the answer, so a slow step leaves less
// time for the next. `data` may be null only when `size` is 0.
bool Deliver(WindowHandle window, uint32_t message, uint32_t wparam, uint32_t lparam,
             const void* data, size_t size, Clock::time_point deadline, uint32_t* result,
             pid_t expected_pid) {
  if (size > kMaxCopyDataSize) {
    return false;
  }
  const Fd fd(Connect(window, expected_pid, deadline));
  if (fd.get() < 0) {
    return false;
  }
  // Five words at offsets 0, 4, 8, 12 and 16, then the data: a record of 3 bytes makes a frame of
  // 23. ReadMessage reads the same offsets, so both must change together.
  std::string frame(kHeaderSize, '\0');
  std::memcpy(frame.data(), kMagic, 4);
  PutWord(&frame[4], message);
  PutWord(&frame[8], wparam);
  PutWord(&frame[12], lparam);
  PutWord(&frame[16], static_cast<uint32_t>(size));
  if (size > 0) {
    frame.append(static_cast<const char*>(data), size);
  }
  if (!WriteAll(fd.get(), frame.data(), frame.size(), deadline)) {
    return false;
  }
  // A copy-data message waits for the answer even without a `result` pointer, since its success
  // means that the receiver has answered.
  if (result == nullptr && message != kCopyDataMessage) {
    return true;  // posted: queued in the socket, not waited for
  }
  char answer[4];
  if (!ReadAll(fd.get(), answer, sizeof(answer), deadline)) {
    return false;
  }
  if (result != nullptr) {
    *result = GetWord(answer);
  }
  return true;
}

// Reads one message from an accepted sender; false for a broken or stalled one.
bool ReadMessage(int fd, ChannelMessage& message) {
  // The limit covers header and data together, so a sender that trickles single bytes cannot
  // stretch it.
  const auto deadline = Clock::now() + kReadLimit;
  char header[kHeaderSize];
  if (!ReadAll(fd, header, sizeof(header), deadline) || std::memcmp(header, kMagic, 4) != 0) {
    return false;
  }
  message.message = GetWord(header + 4);
  message.wparam = GetWord(header + 8);
  message.lparam = GetWord(header + 12);
  const uint32_t size = GetWord(header + 16);
  // Checked before the resize, so that a length taken from the wire cannot demand a larger buffer:
  // 1048576 passes, 1048577 is refused.
  if (size > kMaxCopyDataSize) {
    return false;
  }
  message.data.resize(size);
  return ReadAll(fd, message.data.data(), size, deadline);
}

}  // namespace

// Tries to make the folder on each call and ignores the result of mkdir, as the folder usually
// exists already. Owner and mode are not examined here but in MessageChannel::Create.
std::filesystem::path MessageChannelFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::filesystem::path folder =
      runtime != nullptr && *runtime != '\0'
          ? std::filesystem::path(runtime) / "zarn-windows"
          : std::filesystem::temp_directory_path() / ("zarn-windows-" + std::to_string(::getuid()));
  ::mkdir(folder.c_str(), 0700);
  return folder;
}

std::unique_ptr<MessageChannel> MessageChannel::Create() {
  const std::filesystem::path folder = MessageChannelFolder();
  // lstat looks at the entry itself, so a symbolic link fails the directory test. The mask 0077
  // rejects any right for group or others, 0750 for example.
  struct stat info {};
  // Only a folder of our own that no one else may enter keeps the channels private.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
      (info.st_mode & 0077) != 0) {
    return nullptr;
  }
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    // Clears the top bit and sets the lowest, giving odd numbers from 1 to 0x7FFFFFFF. Zero cannot
    // arise, which matters because Connect and WindowGone treat it as no window: a random
    // 0x80000000 becomes 1.
    const WindowHandle handle = (random() & 0x7FFFFFFFu) | 1u;
    sockaddr_un address;
    if (!FillAddress(handle, address)) {
      return nullptr;
    }
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) {
      return nullptr;
    }
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
      // The socket file exists already, possibly left by a process that has ended, so another
      // number is drawn.
      if (errno == EADDRINUSE) {
        continue;
      }
      return nullptr;
    }
    // Up to 16 is asked for as the queue of senders not yet accepted. bind has already created the
    // file, so a failure here must remove it.
    if (::listen(fd.get(), 16) != 0) {
      ::unlink(address.sun_path);
      return nullptr;
    }
    return std::make_unique<MessageChannel>(PrivateKey{}, fd.release(), handle);
  }
  return nullptr;
}

// The path is built anew from the handle, so XDG_RUNTIME_DIR must stay the same during the
// channel's life or the socket file is left behind.
MessageChannel::~MessageChannel() {
  ::unlink(SocketPath(handle_).c_str());
  ::close(fd_);
}

// Accepts until accept4 fails, which it does at once when the queue is empty because the listening
// socket is non-blocking. The handler runs inside the loop, so a slow one keeps the remaining
// senders waiting against their own deadlines.
void MessageChannel::Dispatch(const Handler& handler) {
  for (;;) {
    const Fd client(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (client.get() < 0) {
      return;
    }
    const auto peer = PeerCredentials(client.get());
    ChannelMessage message;
    // The probes of WindowProcessId and WindowGone end here too: they close without sending,
    // ReadMessage sees the end of the stream, and the handler is not called.
    if (!peer || peer->uid != ::getuid() || !ReadMessage(client.get(), message)) {
      continue;
    }
    message.sender_pid = peer->pid;
    char answer[4];
    PutWord(answer, handler ? handler(message) : 0);
    // A posted message's sender has gone already; the answer then goes nowhere.
    (void)::send(client.get(), answer, sizeof(answer), MSG_NOSIGNAL);
  }
}

// True says that the socket became readable, not that the handler ran; a mere probe is enough. A
// `timeout` of zero or less checks once without waiting.
bool MessageChannel::WaitAndDispatch(std::chrono::milliseconds timeout, const Handler& handler) {
  if (!WaitFor(fd_, POLLIN, Clock::now() + timeout)) {
    return false;
  }
  Dispatch(handler);
  return true;
}

bool IsWindow(WindowHandle window) { return WindowProcessId(window).has_value(); }

// Connects by itself because Connect returns -1 for every failure, while here a busy receiver must
// be told from an absent one.
bool WindowGone(WindowHandle window) {
  sockaddr_un address;
  if (window == 0 || !FillAddress(window, address)) {
    return true;
  }
  const Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) {
    return false;  // nothing learnt about the window
  }
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    // A full queue of senders waiting (EAGAIN) is a live receiver that is busy.
    return errno != EAGAIN && errno != EINPROGRESS && errno != EINTR;
  }
  const auto peer = PeerCredentials(fd.get());
  // A socket that another user listens on is not a channel of ours, so the handle counts as gone.
  return !peer || peer->uid != ::getuid();
}

// Connecting is the whole test: the kernel completes it while the connection sits in the queue, so
// the owner need not be dispatching at that moment.
std::optional<pid_t> WindowProcessId(WindowHandle window) {
  pid_t owner = 0;
  const Fd fd(Connect(window, 0, Clock::now() + kReadLimit, &owner));
  if (fd.get() < 0) {
    return std::nullopt;
  }
  return owner;
}

bool SendCopyData(WindowHandle window, uint32_t wparam, const void* data, size_t size,
                  std::chrono::milliseconds timeout, uint32_t* result, pid_t expected_pid) {
  return Deliver(window, kCopyDataMessage, wparam, 0, data, size, Clock::now() + timeout, result,
                 expected_pid);
}

bool PostChannelMessage(WindowHandle window, uint32_t message, uint32_t wparam, uint32_t lparam,
                        pid_t expected_pid) {
  // Without a result pointer Deliver returns once the frame is written, so true does not mean that
  // the handler has seen the message.
  return Deliver(window, message, wparam, lparam, nullptr, 0, Clock::now() + kReadLimit, nullptr,
                 expected_pid);
}

bool PublishChannel(const MessageChannel& channel, const std::string& name) {
  const std::filesystem::path file = MessageChannelFolder() / name;
  // The handle in the name keeps two channels that publish the same name at once from sharing a
  // temporary file: "main" by 4711 goes through "main.4711".
  const std::filesystem::path temporary = file.string() + "." + std::to_string(channel.handle());
  {
    // The stream lives in its own block so that it is flushed and closed before the rename makes
    // the file visible under its name.
    std::ofstream out(temporary, std::ios::trunc);
    out << channel.handle() << '\n';
    if (!out) {
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, file, error);
  return !error;
}

std::optional<WindowHandle> FindPublishedChannel(const std::string& name) {
  std::ifstream in(MessageChannelFolder() / name);
  WindowHandle handle = 0;
  // A missing or empty file, or one that does not begin with a number, fails the extraction and
  // counts as not published.
  if (!(in >> handle)) {
    return std::nullopt;
  }
  return handle;
}

void WithdrawChannel(const MessageChannel& channel, const std::string& name) {
  // An empty optional equals no handle, so an absent name needs no case of its own. If 4711
  // published the name and 4713 has since replaced it, withdrawing 4711 leaves the file alone.
  if (FindPublishedChannel(name) == channel.handle()) {
    std::error_code ignored;
    std::filesystem::remove(MessageChannelFolder() / name, ignored);
  }
}

}  // namespace platform
