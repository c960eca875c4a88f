/*
 * Plays the scripted server side of one TCP connection. The chained calls append to `steps` on the
 * test's thread; Start() launches the thread that runs Serve(), which accepts a client and hands
 * the steps to RunStep() in order until one fails. The steps and step_deadline are read there
 * without a lock, so they have to be set before Start(). What the test asks for while the script
 * runs (done, client_gone, failures, received) crosses threads under `mutex`, with `changed`
 * waking the waiters.
 */
#include "support/fake_xmpp_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

struct SslCtxFree {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
struct SslFree {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};

struct Step {
  enum Kind { kExpect, kExpectContaining, kInject, kInjectInPieces, kStartTls, kClose } kind;
  std::string text;
  std::size_t piece = 0;
};

std::string Shorten(const std::string& text) {
  return text.size() <= 300 ? text : text.substr(0, 300) + "...";
}

}  // namespace

struct FakeXmppServer::Impl {
  std::filesystem::path cert;
  std::filesystem::path key;
  std::vector<Step> steps;
  int listen_fd = -1;
  int port = 0;
  std::chrono::milliseconds step_deadline{10000};
  std::thread thread;
  std::atomic<bool> stopping{false};

  mutable std::mutex mutex;
  std::condition_variable changed;
  bool done = false;                  // guarded by mutex
  bool client_gone = false;           // guarded by mutex
  std::vector<std::string> failures;  // guarded by mutex
  std::string received;               // guarded by mutex

  // From here down the members belong to the serving thread until the destructor has joined it.
  int fd = -1;
  std::unique_ptr<SSL_CTX, SslCtxFree> ctx;
  // Non-null means that the connection speaks TLS: ReadSome() and WriteAll() choose their calls by
  // it.
  std::unique_ptr<SSL, SslFree> ssl;
  std::string pending;  // received bytes not yet matched by a step

  void Fail(const std::string& what) {
    std::lock_guard lock(mutex);
    failures.push_back(what);
  }

  // Waits for the socket to be readable (or writable) until `until`; false on time-out or stop.
  bool WaitFor(short events, Clock::time_point until) {
    // Polls in slices of at most 50 ms, so that `stopping` is noticed soon even with a long
    // deadline: with 120 ms left the waits are 50, 50 and about 20. A hang-up or socket error also
    // counts as ready; the read or write that follows finds out.
    while (!stopping) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0) {
        return false;
      }
      pollfd p{fd, events, 0};
      const int r = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
      if (r > 0) {
        return true;
      }
    }
    return false;
  }

  // Reads what is there (waiting until `until`); false when the client hung up or time ran out.
  bool ReadSome(Clock::time_point until) {
    char buffer[64 * 1024];
    for (;;) {
      // Bytes that OpenSSL has already decrypted no longer make the socket readable, so poll() is
      // skipped while SSL_pending() reports some; waiting then could time out with data at hand.
      if (ssl && SSL_pending(ssl.get()) == 0 && !WaitFor(POLLIN, until)) {
        return false;
      }
      if (!ssl && !WaitFor(POLLIN, until)) {
        return false;
      }
      int n = 0;
      if (ssl) {
        n = SSL_read(ssl.get(), buffer, sizeof(buffer));
        if (n <= 0) {
          const int error = SSL_get_error(ssl.get(), n);
          // Only part of a TLS record may have come, or one without application data; go round and
          // wait again under the same deadline.
          if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            continue;
          }
          MarkGone();
          return false;
        }
      } else {
        n = static_cast<int>(recv(fd, buffer, sizeof(buffer), 0));
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
          continue;
        }
        if (n <= 0) {
          MarkGone();
          return false;
        }
      }
      // `pending` is used up by the steps, while `received` keeps the whole conversation for the
      // test and so needs the lock.
      pending.append(buffer, static_cast<std::size_t>(n));
      std::lock_guard lock(mutex);
      received.append(buffer, static_cast<std::size_t>(n));
      return true;
    }
  }

  void MarkGone() {
    {
      std::lock_guard lock(mutex);
      client_gone = true;
    }
    changed.notify_all();
  }

  // Sends everything or returns false; one step deadline covers all of `bytes`. The socket is
  // non-blocking, so a call may take only a part, and `sent` marks where the next one begins.
  // After a would-block `sent` is unchanged, which repeats SSL_write() with the same arguments, as
  // OpenSSL demands.
  bool WriteAll(const std::string& bytes) {
    std::size_t sent = 0;
    const auto until = Clock::now() + step_deadline;
    while (sent < bytes.size()) {
      int n = 0;
      if (ssl) {
        n = SSL_write(ssl.get(), bytes.data() + sent, static_cast<int>(bytes.size() - sent));
        if (n <= 0) {
          const int error = SSL_get_error(ssl.get(), n);
          if ((error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ) &&
              WaitFor(POLLOUT, until)) {
            continue;
          }
          return false;
        }
      } else {
        n = static_cast<int>(send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL));
        if (n < 0) {
          if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(POLLOUT, until)) {
            continue;
          }
          return false;
        }
      }
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Performs the server's handshake and leaves `ssl` set, which turns later steps to TLS. A
  // certificate or key that cannot be loaded is a script failure; a handshake that breaks off
  // returns false without one.
  bool DoStartTls() {
    ctx.reset(SSL_CTX_new(TLS_server_method()));
    if (!ctx || SSL_CTX_use_certificate_chain_file(ctx.get(), cert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx.get(), key.c_str(), SSL_FILETYPE_PEM) != 1) {
      Fail("StartTls: cannot load the certificate " + cert.string());
      return false;
    }
    ssl.reset(SSL_new(ctx.get()));
    // The SSL object does not own the socket: freeing it leaves fd open for the destructor to
    // close.
    SSL_set_fd(ssl.get(), fd);
    const auto until = Clock::now() + step_deadline;
    for (;;) {
      const int r = SSL_accept(ssl.get());
      if (r == 1) {
        return true;
      }
      const int error = SSL_get_error(ssl.get(), r);
      const short events = error == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN;
      if ((error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) ||
          !WaitFor(events, until)) {
        // A client that refuses our certificate ends up here; that is not a script failure.
        ssl.reset();
        return false;
      }
    }
  }

  bool RunStep(const Step& step) {
    const auto until = Clock::now() + step_deadline;
    switch (step.kind) {
      case Step::kExpect:
        while (pending.size() < step.text.size()) {
          if (!ReadSome(until)) {
            Fail("expected " + Shorten(step.text) + " but got " + Shorten(pending));
            return false;
          }
        }
        if (pending.compare(0, step.text.size(), step.text) != 0) {
          Fail("expected " + Shorten(step.text) + " but got " + Shorten(pending));
          return false;
        }
        // Bytes beyond the match stay for the next step: expecting "abc" with "abcde" pending
        // leaves "de".
        pending.erase(0, step.text.size());
        return true;
      case Step::kExpectContaining:
        for (;;) {
          if (const auto at = pending.find(step.text); at != std::string::npos) {
            // Drops what came before the match as well: "bind" in "xxbindyy" is found at 2, so 6
            // bytes go and "yy" stays.
            pending.erase(0, at + step.text.size());
            return true;
          }
          if (!ReadSome(until)) {
            Fail("expected something with " + Shorten(step.text) + " but got " + Shorten(pending));
            return false;
          }
        }
      case Step::kInject:
        if (!WriteAll(step.text)) {
          Fail("could not send " + Shorten(step.text));
          return false;
        }
        return true;
      case Step::kInjectInPieces:
        // Ten bytes with a piece of 4 go out as 4, 4 and 2, as substr() stops at the end of the
        // text. Each piece has a step deadline of its own.
        for (std::size_t at = 0; at < step.text.size(); at += step.piece) {
          if (!WriteAll(step.text.substr(at, step.piece))) {
            Fail("could not send a piece of " + Shorten(step.text));
            return false;
          }
          // Pacing, so that the pieces arrive as separate reads; not a wait for an outcome.
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
      case Step::kStartTls:
        if (!DoStartTls()) {
          // Counts the client as gone, so that WaitUntilClientGone() returns and Serve() does not
          // go on to drain a half-made TLS connection.
          MarkGone();
          return false;
        }
        return true;
      case Step::kClose:
        // Freeing the SSL object sends no TLS close notice; the client just sees the TCP
        // connection end.
        ssl.reset();
        shutdown(fd, SHUT_RDWR);
        return true;
    }
    return false;
  }

  void Serve() {
    // A client that hangs up mid-handshake makes OpenSSL's writes fail with EPIPE on this
    // thread instead of ending the whole test process with SIGPIPE.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    // The client has 30 seconds to connect, whatever the step deadline; the short polls keep the
    // destructor from waiting that long.
    const auto accept_until = Clock::now() + std::chrono::seconds(30);
    while (!stopping && Clock::now() < accept_until) {
      pollfd p{listen_fd, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        fd = accept(listen_fd, nullptr, nullptr);
        break;
      }
    }
    if (fd < 0) {
      Fail("no client connected");
    } else {
      const int one = 1;
      // Without TCP_NODELAY the kernel may hold back small writes and join the pieces of
      // kInjectInPieces.
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);  // every wait goes through poll()
      for (const auto& step : steps) {
        if (stopping || !RunStep(step)) {
          break;
        }
      }
      {
        std::lock_guard lock(mutex);
        done = true;
      }
      // Reported before the draining, so that WaitUntilDone() can return while the client is still
      // connected.
      changed.notify_all();
      // Keep the connection open and drain it until the client hangs up (also after a failed
      // step: a client that gave up on the script closes, and tests wait for that).
      for (;;) {
        {
          std::lock_guard lock(mutex);
          if (client_gone || stopping) {
            break;
          }
        }
        // The result does not matter: a hang-up shows as client_gone at the top of the loop, and
        // after 100 ms of silence `stopping` is looked at again.
        ReadSome(Clock::now() + std::chrono::milliseconds(100));
      }
    }
    {
      // Reached without a client too, so that WaitUntilDone() ends then instead of running into
      // its deadline.
      std::lock_guard lock(mutex);
      done = true;
    }
    changed.notify_all();
  }
};

// Listens at once on a port the system picks (port 0), which getsockname() then tells. A client
// may therefore connect before Start(); the backlog holds it until Serve() accepts.
FakeXmppServer::FakeXmppServer(std::filesystem::path cert, std::filesystem::path key)
    : impl_(std::make_unique<Impl>()) {
  impl_->cert = std::move(cert);
  impl_->key = std::move(key);
  impl_->listen_fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (impl_->listen_fd < 0 ||
      bind(impl_->listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      listen(impl_->listen_fd, 4) != 0) {
    throw std::runtime_error("FakeXmppServer: cannot listen on 127.0.0.1");
  }
  socklen_t len = sizeof(addr);
  getsockname(impl_->listen_fd, reinterpret_cast<sockaddr*>(&addr), &len);
  impl_->port = ntohs(addr.sin_port);
}

// The thread must be joined before `ssl` and the sockets go, since it uses them; its polls look at
// `stopping` at least every 50 ms. A server that was never started has no thread to join.
FakeXmppServer::~FakeXmppServer() {
  impl_->stopping = true;
  if (impl_->thread.joinable()) {
    impl_->thread.join();
  }
  impl_->ssl.reset();
  if (impl_->fd >= 0) {
    close(impl_->fd);
  }
  close(impl_->listen_fd);
}

FakeXmppServer& FakeXmppServer::Expect(std::string exact) {
  impl_->steps.push_back({Step::kExpect, std::move(exact)});
  return *this;
}
FakeXmppServer& FakeXmppServer::ExpectContaining(std::string part) {
  impl_->steps.push_back({Step::kExpectContaining, std::move(part)});
  return *this;
}
FakeXmppServer& FakeXmppServer::Inject(std::string bytes) {
  impl_->steps.push_back({Step::kInject, std::move(bytes)});
  return *this;
}
// A piece of 0 is raised to 1, or the sending loop would never advance.
FakeXmppServer& FakeXmppServer::InjectInPieces(std::string bytes, std::size_t piece) {
  impl_->steps.push_back(
      {Step::kInjectInPieces, std::move(bytes), std::max<std::size_t>(piece, 1)});
  return *this;
}
FakeXmppServer& FakeXmppServer::StartTls() {
  impl_->steps.push_back({Step::kStartTls, {}});
  return *this;
}
FakeXmppServer& FakeXmppServer::Close() {
  impl_->steps.push_back({Step::kClose, {}});
  return *this;
}

void FakeXmppServer::Start() {
  impl_->thread = std::thread([this] { impl_->Serve(); });
}

int FakeXmppServer::port() const { return impl_->port; }

void FakeXmppServer::set_step_deadline(std::chrono::milliseconds deadline) {
  impl_->step_deadline = deadline;
}

// The condition is tested before sleeping, so a script that finished earlier returns true at once.
// True says only that the script is over; failures() tells whether it went well.
bool FakeXmppServer::WaitUntilDone(std::chrono::milliseconds deadline) {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, deadline, [&] { return impl_->done; });
}

bool FakeXmppServer::WaitUntilClientGone(std::chrono::milliseconds deadline) {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, deadline, [&] { return impl_->client_gone; });
}

std::vector<std::string> FakeXmppServer::failures() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->failures;
}

std::string FakeXmppServer::received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

// The stream element is left open, as it spans the whole connection; `from` goes in unescaped.
std::string FakeXmppServer::StreamHeader(const std::string& from) {
  return "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
         "xmlns:stream='http://etherx.jabber.org/streams' id='s1' from='" +
         from + "' version='1.0' xml:lang='en'>";
}

std::string FakeXmppServer::Features(const std::string& inner) {
  return "<stream:features>" + inner + "</stream:features>";
}

std::string FakeXmppServer::StartTlsFeature() {
  return "<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'><required/></starttls>";
}

std::string FakeXmppServer::Mechanisms(const std::vector<std::string>& names) {
  std::string out = "<mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>";
  for (const auto& name : names) {
    out += "<mechanism>" + name + "</mechanism>";
  }
  return out + "</mechanisms>";
}

}  // namespace testing_support
