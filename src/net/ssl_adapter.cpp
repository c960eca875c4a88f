/*
 * Runs a TLS client over another asynchronous socket by letting OpenSSL work on two memory buffers
 * instead of the socket. Ciphertext read from the inner socket goes into network_in; what OpenSSL
 * produces lands in network_out, moves to pending_output and leaves as the inner socket accepts
 * it. StartSSL() prepares the session, an open connection or the inner connect event starts the
 * handshake, and read events drive it until this adapter's own connect event says that plaintext
 * may flow. Before StartSSL() calls and events simply pass through.
 */
#include "net/ssl_adapter.h"

#include "net/logging.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <mutex>

namespace net {
namespace {

struct SslCtxFree {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
struct SslFree {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};

// Ciphertext waiting for the inner socket beyond which Send() answers "would block".
constexpr std::size_t kMaxPendingOutput = 256 * 1024;

std::mutex extra_ca_mutex;
std::string extra_ca_file;  // guarded by extra_ca_mutex

// Returns a copy, so the lock is not held while OpenSSL loads the file.
std::string ExtraCaFile() {
  std::lock_guard lock(extra_ca_mutex);
  return extra_ca_file;
}

// Empties this thread's OpenSSL error queue, oldest entry first. Draining also keeps old entries
// from distorting a later SSL_get_error(), which looks at the same queue.
std::string OpenSslErrors() {
  std::string text;
  while (const unsigned long code = ERR_get_error()) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof(buffer));
    if (!text.empty()) {
      text += "; ";
    }
    text += buffer;
  }
  return text;
}

}  // namespace

// The state moves from kNone, by way of kWaitConnect if TCP is not up yet, to kHandshake and
// kConnected. Nothing leaves kFailed, so an adapter carries at most one TLS session.
struct SSLAdapter::Impl {
  enum class State { kNone, kWaitConnect, kHandshake, kConnected, kFailed };
  State state = State::kNone;
  std::string hostname;
  std::unique_ptr<SSL_CTX, SslCtxFree> ctx;
  std::unique_ptr<SSL, SslFree> ssl;
  BIO* network_in = nullptr;   // owned by ssl: ciphertext from the peer
  BIO* network_out = nullptr;  // owned by ssl: ciphertext for the peer
  std::string pending_output;  // ciphertext the inner socket did not take yet
  // Set when Send() refuses data because too much is pending: the owner is then owed a write event
  // once the queue is empty.
  bool want_write_event = false;
};

void SSLAdapter::SetExtraCaFile(std::string path) {
  std::lock_guard lock(extra_ca_mutex);
  extra_ca_file = std::move(path);
}

SSLAdapter::SSLAdapter(std::unique_ptr<AsyncSocket> socket)
    : AsyncSocketAdapter(std::move(socket)), impl_(std::make_unique<Impl>()) {}

SSLAdapter::~SSLAdapter() = default;

// An empty host name is refused because the certificate is checked against it. A return of 0 means
// only that TLS is under way; the outcome arrives as a connect or close event.
int SSLAdapter::StartSSL(std::string_view hostname) {
  if (impl_->state != Impl::State::kNone || hostname.empty()) {
    return -1;
  }
  impl_->hostname = std::string(hostname);
  impl_->ctx.reset(SSL_CTX_new(TLS_client_method()));
  if (!impl_->ctx) {
    return -1;
  }
  SSL_CTX* ctx = impl_->ctx.get();
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  // With SSL_VERIFY_PEER and no callback, a certificate that fails the check ends the handshake.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_default_verify_paths(ctx);
  if (const auto extra = ExtraCaFile(); !extra.empty()) {
    // A file that fails to load is only logged; the default verify paths set above still apply.
    if (SSL_CTX_load_verify_locations(ctx, extra.c_str(), nullptr) != 1) {
      LogLine(LogSeverity::kWarning) << "cannot load CA file " << extra << ": " << OpenSslErrors();
    }
  }
  impl_->ssl.reset(SSL_new(ctx));
  if (!impl_->ssl) {
    return -1;
  }
  SSL* ssl = impl_->ssl.get();
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  uint32_t ip = 0;
  // An IP literal is matched against the certificate's IP entries and sent without SNI, which
  // carries host names only.
  if (SocketAddress::StringToIP(impl_->hostname, &ip)) {
    X509_VERIFY_PARAM_set1_ip_asc(param, impl_->hostname.c_str());
  } else {
    // A wildcard must fill its whole label: "*.b.c" can match "a.b.c", but "a*.b.c" cannot.
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    SSL_set1_host(ssl, impl_->hostname.c_str());
    SSL_set_tlsext_host_name(ssl, impl_->hostname.c_str());
  }
  impl_->network_in = BIO_new(BIO_s_mem());
  impl_->network_out = BIO_new(BIO_s_mem());
  // Hands both BIOs to ssl, which frees them. An empty memory BIO asks for a retry, so running out
  // of input shows up as SSL_ERROR_WANT_READ and not as end of stream.
  SSL_set_bio(ssl, impl_->network_in, impl_->network_out);
  SSL_set_connect_state(ssl);

  switch (inner()->GetState()) {
    case CS_CONNECTED:
      // The first message is sent from inside this call, so a failing send can raise the close
      // event before StartSSL() returns.
      BeginHandshake();
      return 0;
    case CS_CONNECTING:
      impl_->state = Impl::State::kWaitConnect;
      return 0;
    case CS_CLOSED:
      // Connect() may follow: the handshake starts on its connect event.
      impl_->state = Impl::State::kWaitConnect;
      return 0;
  }
  return -1;
}

int SSLAdapter::Connect(const SocketAddress& address) { return inner()->Connect(address); }

AsyncSocket::ConnState SSLAdapter::GetState() const {
  switch (impl_->state) {
    case Impl::State::kNone:
      return inner()->GetState();
    case Impl::State::kWaitConnect:
    case Impl::State::kHandshake:
      // TCP may already be open here, but the owner must not take the socket for usable until TLS
      // is up.
      return inner()->GetState() == CS_CLOSED ? CS_CLOSED : CS_CONNECTING;
    case Impl::State::kConnected:
      return inner()->GetState();
    case Impl::State::kFailed:
      return CS_CLOSED;
  }
  return CS_CLOSED;
}

void SSLAdapter::BeginHandshake() {
  impl_->state = Impl::State::kHandshake;
  ContinueHandshake();
}

void SSLAdapter::ContinueHandshake() {
  SSL* ssl = impl_->ssl.get();
  const int result = SSL_do_handshake(ssl);
  // Read before anything else touches OpenSSL, since the answer depends on the last operation and
  // the error queue.
  const int error = result == 1 ? SSL_ERROR_NONE : SSL_get_error(ssl, result);
  // Flushed whatever the result: success may leave a final message to send, and failure an alert.
  // After false the adapter may be gone, so only a return may follow.
  if (!FlushOutput()) {
    return;
  }
  if (result == 1) {
    // Set before the signal, so that a handler can call Send() at once.
    impl_->state = Impl::State::kConnected;
    SignalConnectEvent(this);
    return;
  }
  if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
    return;  // the inner socket's next read event continues
  }
  // A certificate problem gets its own codes, with a wrong name told apart from an untrusted
  // chain; other failures fall through to kErrorTlsHandshake.
  const long verify = SSL_get_verify_result(ssl);
  if (verify != X509_V_OK) {
    LogLine(LogSeverity::kWarning) << "TLS certificate check for " << impl_->hostname
                                   << " failed: " << X509_verify_cert_error_string(verify);
    Fail(verify == X509_V_ERR_HOSTNAME_MISMATCH || verify == X509_V_ERR_IP_ADDRESS_MISMATCH
             ? kErrorTlsHostName
             : kErrorTlsUntrusted);
    return;
  }
  LogLine(LogSeverity::kWarning) << "TLS handshake with " << impl_->hostname
                                 << " failed: " << OpenSslErrors();
  Fail(kErrorTlsHandshake);
}

void SSLAdapter::CollectOutput() {
  char chunk[16 * 1024];
  int n = 0;
  while ((n = BIO_read(impl_->network_out, chunk, sizeof(chunk))) > 0) {
    impl_->pending_output.append(chunk, static_cast<std::size_t>(n));
  }
}

// Returns 0 both when the queue is empty and when the inner socket would block, otherwise an error
// code. With 100 bytes queued and 60 taken, the loop retries the other 40; if that blocks, they
// stay queued and the result is still 0.
int SSLAdapter::SendPending() {
  while (!impl_->pending_output.empty()) {
    const int sent = inner()->Send(impl_->pending_output.data(), impl_->pending_output.size());
    if (sent > 0) {
      impl_->pending_output.erase(0, static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && IsBlockingError(inner()->GetError())) {
      return 0;  // the inner write event sends the rest
    }
    // A failure without a code becomes EPIPE, because 0 would read as success.
    return inner()->GetError() != 0 ? inner()->GetError() : EPIPE;
  }
  return 0;
}

// False means that Fail() has run and its close event may have destroyed the adapter, so callers
// return without touching members.
bool SSLAdapter::FlushOutput() {
  CollectOutput();
  if (const int error = SendPending(); error != 0) {
    Fail(error);
    return false;
  }
  return true;
}

void SSLAdapter::Fail(int code) {
  // State, queue and inner socket are settled before the signal, so a handler that asks sees a
  // closed socket.
  impl_->state = Impl::State::kFailed;
  impl_->pending_output.clear();
  inner()->Close();
  SetError(code);
  SignalCloseEvent(this, code);  // may destroy this adapter: nothing may follow
}

int SSLAdapter::Send(const void* data, std::size_t len) {
  if (impl_->state == Impl::State::kNone) {
    return AsyncSocketAdapter::Send(data, len);
  }
  if (impl_->state != Impl::State::kConnected) {
    SetError(impl_->state == Impl::State::kFailed ? ENOTCONN : EWOULDBLOCK);
    return -1;
  }
  // Checked before encrypting, so a single call may overshoot: with exactly 262144 bytes pending
  // the data is still taken, with 262145 it is refused.
  if (impl_->pending_output.size() > kMaxPendingOutput) {
    impl_->want_write_event = true;
    SetError(EWOULDBLOCK);
    return -1;
  }
  // SSL_write() has no defined behaviour for zero bytes, so they never reach it.
  if (len == 0) {
    return 0;
  }
  const int written = SSL_write(impl_->ssl.get(), data, static_cast<int>(len));
  if (written <= 0) {
    SetError(kErrorTlsHandshake);
    return -1;
  }
  // The memory BIO takes everything; what the inner socket cannot take yet waits in
  // pending_output. A failure of the inner socket arrives as its close event.
  CollectOutput();
  SendPending();
  // Counts plaintext accepted, not bytes that left the inner socket; the caller must not send
  // these again.
  return written;
}

int SSLAdapter::Recv(void* buffer, std::size_t len) {
  if (impl_->state == Impl::State::kNone) {
    return AsyncSocketAdapter::Recv(buffer, len);
  }
  if (impl_->state != Impl::State::kConnected) {
    SetError(impl_->state == Impl::State::kFailed ? ENOTCONN : EWOULDBLOCK);
    return -1;
  }
  SSL* ssl = impl_->ssl.get();
  // One TLS record may need several inner reads. Each round feeds more ciphertext and tries again,
  // until plaintext comes out or the inner socket has nothing to give.
  for (;;) {
    const int n = SSL_read(ssl, buffer, static_cast<int>(len));
    if (n > 0) {
      return n;
    }
    const int error = SSL_get_error(ssl, n);
    if (error == SSL_ERROR_ZERO_RETURN) {
      // The peer closed TLS. The inner stream is read on to its end, whose close event
      // follows; left unread, its end would never be seen.
      char rest[4096];
      while (inner()->Recv(rest, sizeof(rest)) > 0) {
      }
      SetError(0);
      return 0;
    }
    if (error != SSL_ERROR_WANT_READ) {
      LogLine(LogSeverity::kWarning) << "TLS read failed: " << OpenSslErrors();
      SetError(kErrorTlsHandshake);
      return -1;
    }
    char chunk[16 * 1024];
    const int got = inner()->Recv(chunk, sizeof(chunk));
    if (got > 0) {
      BIO_write(impl_->network_in, chunk, got);
      continue;
    }
    SetError(got == 0 ? 0 : inner()->GetError());
    return got == 0 ? 0 : -1;
  }
}

int SSLAdapter::Close() {
  if (impl_->state == Impl::State::kConnected) {
    SSL_shutdown(impl_->ssl.get());  // queues close_notify; best effort before the close
    FlushOutput();
  }
  // Without TLS the state stays kNone and the adapter remains a plain pass-through; otherwise the
  // session is over for good.
  impl_->state = impl_->state == Impl::State::kNone ? Impl::State::kNone : Impl::State::kFailed;
  return inner()->Close();
}

void SSLAdapter::OnConnectEvent(AsyncSocket* socket) {
  // The TCP connect event is held back here; ContinueHandshake() raises the adapter's own once TLS
  // is up.
  if (impl_->state == Impl::State::kWaitConnect) {
    BeginHandshake();
    return;
  }
  AsyncSocketAdapter::OnConnectEvent(socket);
}

void SSLAdapter::OnReadEvent(AsyncSocket* socket) {
  switch (impl_->state) {
    case Impl::State::kNone:
    case Impl::State::kConnected:
      AsyncSocketAdapter::OnReadEvent(socket);
      return;
    case Impl::State::kHandshake: {
      char chunk[16 * 1024];
      // Takes all that the inner socket has before the next handshake step, since a message may
      // arrive in pieces.
      for (;;) {
        const int got = inner()->Recv(chunk, sizeof(chunk));
        if (got > 0) {
          BIO_write(impl_->network_in, chunk, got);
          continue;
        }
        if (got == 0) {
          Fail(kErrorTlsHandshake);  // the peer ended the stream in the middle of TLS
          return;
        }
        break;  // would block, or a failure whose close event follows
      }
      ContinueHandshake();
      return;
    }
    case Impl::State::kWaitConnect:
    case Impl::State::kFailed:
      return;
  }
}

void SSLAdapter::OnWriteEvent(AsyncSocket* socket) {
  if (impl_->state == Impl::State::kNone) {
    AsyncSocketAdapter::OnWriteEvent(socket);
    return;
  }
  // Handshake messages can be waiting too, so the queue is sent in every TLS state before the
  // owner is considered.
  if (!FlushOutput()) {
    return;
  }
  if (impl_->state == Impl::State::kConnected && impl_->pending_output.empty() &&
      impl_->want_write_event) {
    // Cleared before the event, because the handler may send until it is refused again and so set
    // the flag anew.
    impl_->want_write_event = false;
    AsyncSocketAdapter::OnWriteEvent(socket);
  }
}

void SSLAdapter::OnCloseEvent(AsyncSocket* socket, int error) {
  if (impl_->state == Impl::State::kHandshake || impl_->state == Impl::State::kWaitConnect) {
    // A stream that ends during the handshake is a TLS failure, whatever the TCP code says.
    const bool was_handshaking = impl_->state == Impl::State::kHandshake;
    impl_->state = Impl::State::kFailed;
    // Only a clean end during the handshake is recoded: error 0 becomes kErrorTlsHandshake, while
    // ECONNRESET, or 0 before the handshake began, is passed on as it is.
    AsyncSocketAdapter::OnCloseEvent(socket,
                                     was_handshaking && error == 0 ? kErrorTlsHandshake : error);
    return;
  }
  impl_->state = impl_->state == Impl::State::kNone ? Impl::State::kNone : Impl::State::kFailed;
  AsyncSocketAdapter::OnCloseEvent(socket, error);
}

}  // namespace net
