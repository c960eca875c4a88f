#include "support/http_test_server.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

namespace testing_support {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Also strips the "\r" that getline() leaves: " 12\r" has its first character at 1 and its last at
// 2, which gives "12".
std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 304:
      return "Not Modified";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

constexpr std::size_t kChunk = 1000;

// The size goes in hexadecimal, as chunked coding asks: 1000 bytes start with 3e8. `part` must not
// be empty, since a size of 0 would end the body.
std::string ChunkOf(const std::string& part) {
  std::ostringstream out;
  out << std::hex << part.size() << "\r\n" << part << "\r\n";
  return out.str();
}

// The status line and headers; with `whole`, the body too (chunked when asked).
std::string Serialize(const HttpTestResponse& response, bool whole) {
  std::ostringstream out;
  out << "HTTP/1.1 " << response.status << " " << Reason(response.status) << "\r\n";
  for (const auto& [name, value] : response.headers) {
    out << name << ": " << value << "\r\n";
  }
  if (response.close) {
    out << "Connection: close\r\n";
  }
  // A body of 2500 bytes makes chunks of 1000, 1000 and 500 before the closing 0. Without `whole`
  // the head goes alone and NextChunk() sends the rest; `whole` has no effect on an answer that is
  // not chunked.
  if (response.chunked) {
    out << "Transfer-Encoding: chunked\r\n\r\n";
    if (whole) {
      for (std::size_t at = 0; at < response.body.size(); at += kChunk) {
        out << ChunkOf(response.body.substr(at, kChunk));
      }
      out << "0\r\n\r\n";
    }
  } else {
    out << "Content-Length: " << response.body.size() << "\r\n\r\n" << response.body;
  }
  return out.str();
}

}  // namespace

struct HttpTestServer::Impl {
  asio::io_context io;
  asio::ssl::context ssl{asio::ssl::context::tls_server};
  tcp::acceptor acceptor{io};
  bool tls = false;
  int port = 0;
  std::thread thread;

  mutable std::mutex lock;
  std::map<std::string, Handler> handlers;  // guarded by lock
  std::vector<HttpTestRequest> received;    // guarded by lock
  int connections = 0;                      // guarded by lock

  // Records the request, then looks up the handler by the path without its query; a path with no
  // handler gets 404 and is recorded all the same. The handler is copied and runs outside the
  // lock, so it may call the server's own methods without a deadlock. It runs on the network
  // thread, where a slow one holds up the other connections.
  HttpTestResponse Answer(HttpTestRequest& request) {
    Handler handler;
    {
      std::lock_guard guard(lock);
      received.push_back(request);
      const auto it = handlers.find(request.path);
      if (it != handlers.end()) {
        handler = it->second;
      }
    }
    if (!handler) {
      HttpTestResponse missing;
      missing.status = 404;
      missing.body = "no such path";
      return missing;
    }
    return handler(request);
  }

  void Accept();
};

namespace {

// One accepted connection; Stream is a TCP socket or a TLS stream over one.
template <class Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>> {
 public:
  Connection(HttpTestServer::Impl& server, Stream stream, int id)
      : server_(server), stream_(std::move(stream)), timer_(server.io), id_(id) {}

  // Not part of the constructor, because shared_from_this() works only once a shared_ptr owns the
  // object. A failed handshake starts nothing further, which drops the last reference and closes
  // the socket.
  void Begin() {
    if constexpr (std::is_same_v<Stream, tcp::socket>) {
      ReadHead();
    } else {
      auto self = this->shared_from_this();
      stream_.async_handshake(asio::ssl::stream_base::server, [self](boost::system::error_code ec) {
        if (!ec) {
          self->ReadHead();
        }
      });
    }
  }

 private:
  // `bytes` counts up to and including the blank line, but the read may have brought more: the
  // start of the body or the next request stays in buffer_. When the client closes, ec is set and
  // the connection ends.
  void ReadHead() {
    auto self = this->shared_from_this();
    asio::async_read_until(stream_, buffer_, "\r\n\r\n",
                           [self](boost::system::error_code ec, std::size_t bytes) {
                             if (!ec) {
                               self->OnHead(bytes);
                             }
                           });
  }

  void OnHead(std::size_t bytes) {
    std::string head(asio::buffers_begin(buffer_.data()),
                     asio::buffers_begin(buffer_.data()) + static_cast<std::ptrdiff_t>(bytes));
    buffer_.consume(bytes);
    request_ = HttpTestRequest{};
    request_.connection = id_;
    std::istringstream lines(head);
    std::string line;
    std::getline(lines, line);
    std::istringstream first(line);
    first >> request_.method >> request_.target;
    // "/a?x=1" gives the path "/a"; without a question mark find() returns npos and substr() takes
    // the whole target.
    request_.path = request_.target.substr(0, request_.target.find('?'));
    while (std::getline(lines, line) && line != "\r" && !line.empty()) {
      const auto colon = line.find(':');
      if (colon != std::string::npos) {
        // Names are stored in lower case because clients may write them in either; a repeated
        // header keeps its last value.
        request_.headers[Lower(Trim(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
      }
    }
    const std::string length = request_.Header("content-length");
    // No Content-Length means no body. With a length of 10 and 4 bytes already buffered, those 4
    // are taken here and the other 6 are read into body_ below; what lies beyond the length stays
    // buffered for the next request.
    const std::size_t wanted = length.empty() ? 0 : std::stoul(length);
    const std::size_t buffered = std::min(wanted, buffer_.size());
    request_.body.assign(
        asio::buffers_begin(buffer_.data()),
        asio::buffers_begin(buffer_.data()) + static_cast<std::ptrdiff_t>(buffered));
    buffer_.consume(buffered);
    if (buffered == wanted) {
      Respond();
      return;
    }
    auto self = this->shared_from_this();
    body_.resize(wanted - buffered);
    // Succeeds only when body_ is full, so a request whose client hangs up early is neither
    // answered nor recorded.
    asio::async_read(stream_, asio::buffer(body_),
                     [self](boost::system::error_code ec, std::size_t) {
                       if (!ec) {
                         self->request_.body += self->body_;
                         self->Respond();
                       }
                     });
  }

  void Respond() {
    response_ = server_.Answer(request_);
    // Answer() has already recorded the request, so a test can see it although no answer comes.
    if (response_.never_answer) {
      // Hold the connection: read on so that the client's close ends it.
      auto self = this->shared_from_this();
      asio::async_read(stream_, buffer_, [self](boost::system::error_code, std::size_t) {});
      return;
    }
    if (Lower(request_.Header("connection")) == "close") {
      response_.close = true;
    }
    // Waits on a timer instead of sleeping, which would stop the other connections on this thread.
    if (response_.delay.count() > 0) {
      auto self = this->shared_from_this();
      timer_.expires_after(response_.delay);
      timer_.async_wait([self](boost::system::error_code ec) {
        if (!ec) {
          self->Write();
        }
      });
      return;
    }
    Write();
  }

  void Write() {
    const bool trickle = response_.chunked && response_.chunk_pause.count() > 0;
    // Kept in a member because the asynchronous write still reads it after this method returned.
    out_ = Serialize(response_, /*whole=*/!trickle);
    sent_ = 0;
    auto self = this->shared_from_this();
    asio::async_write(stream_, asio::buffer(out_),
                      [self, trickle](boost::system::error_code ec, std::size_t) {
                        if (ec) {
                          return;
                        }
                        if (trickle) {
                          self->NextChunk();
                        } else {
                          self->AfterAnswer();
                        }
                      });
  }

  // Trickled answers: one chunk per pause, then the last chunk.
  void NextChunk() {
    auto self = this->shared_from_this();
    timer_.expires_after(response_.chunk_pause);
    timer_.async_wait([self](boost::system::error_code ec) {
      if (ec) {
        return;
      }
      const std::string& body = self->response_.body;
      // With 2500 bytes sent_ runs through 0, 1000 and 2000 to 3000, which is past the end and
      // sends the closing chunk. An empty body goes straight to that one.
      const bool last = self->sent_ >= body.size();
      self->out_ = last ? std::string("0\r\n\r\n") : ChunkOf(body.substr(self->sent_, kChunk));
      self->sent_ += kChunk;
      asio::async_write(self->stream_, asio::buffer(self->out_),
                        [self, last](boost::system::error_code ec, std::size_t) {
                          if (ec) {
                            return;
                          }
                          if (last) {
                            self->AfterAnswer();
                          } else {
                            self->NextChunk();
                          }
                        });
    });
  }

  // Either hangs up or reads the next request on the same connection. The shutdown acts on the TCP
  // socket, so a TLS client gets no TLS close notice.
  void AfterAnswer() {
    if (response_.close) {
      boost::system::error_code ignored;
      Socket().shutdown(tcp::socket::shutdown_both, ignored);
      return;
    }
    ReadHead();
  }

  tcp::socket::lowest_layer_type& Socket() { return stream_.lowest_layer(); }

  HttpTestServer::Impl& server_;
  Stream stream_;
  asio::steady_timer timer_;
  const int id_;
  asio::streambuf buffer_;
  std::string body_;
  std::string out_;
  std::size_t sent_ = 0;
  HttpTestRequest request_;
  HttpTestResponse response_;
};

}  // namespace

// Takes one client, then arms itself for the next. An error ends the accepting for good.
void HttpTestServer::Impl::Accept() {
  acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
    if (ec) {
      return;
    }
    int id = 0;
    {
      std::lock_guard guard(lock);
      // Counts from 1; the number goes into each request's `connection`, which shows whether a
      // client reused its connection.
      id = ++connections;
    }
    if (tls) {
      using TlsStream = asio::ssl::stream<tcp::socket>;
      std::make_shared<Connection<TlsStream>>(*this, TlsStream(std::move(socket), ssl), id)
          ->Begin();
    } else {
      std::make_shared<Connection<tcp::socket>>(*this, std::move(socket), id)->Begin();
    }
    Accept();
  });
}

HttpTestServer::HttpTestServer() : HttpTestServer(Options{}) {}

HttpTestServer::HttpTestServer(Options options) : impl_(std::make_unique<Impl>()) {
  impl_->tls = options.tls;
  if (options.tls) {
    impl_->ssl.use_certificate_chain_file(options.cert_chain.string());
    impl_->ssl.use_private_key_file(options.key.string(), asio::ssl::context::pem);
  }
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  impl_->port = impl_->acceptor.local_endpoint().port();
  // Must come before the thread starts: io.run() returns at once when no work is pending.
  impl_->Accept();
  impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

// stop() makes run() return without waiting for open connections; a handler that is already
// running still finishes, since join() waits for it.
HttpTestServer::~HttpTestServer() {
  impl_->io.stop();
  impl_->thread.join();
}

void HttpTestServer::Handle(const std::string& path, Handler handler) {
  std::lock_guard guard(impl_->lock);
  impl_->handlers[path] = std::move(handler);
}

// Each request gets a copy of its own, so Respond() may set `close` in it without changing later
// answers.
void HttpTestServer::Serve(const std::string& path, HttpTestResponse response) {
  Handle(path, [response](const HttpTestRequest&) { return response; });
}

int HttpTestServer::port() const { return impl_->port; }

std::string HttpTestServer::Url(const std::string& path_and_query) const {
  return std::string(impl_->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port()) +
         path_and_query;
}

int HttpTestServer::connection_count() const {
  std::lock_guard guard(impl_->lock);
  return impl_->connections;
}

// `path` is compared without a query, and requests that got 404 count too.
int HttpTestServer::request_count(const std::string& path) const {
  std::lock_guard guard(impl_->lock);
  return static_cast<int>(std::count_if(impl_->received.begin(), impl_->received.end(),
                                        [&](const HttpTestRequest& r) { return r.path == path; }));
}

std::vector<HttpTestRequest> HttpTestServer::requests() const {
  std::lock_guard guard(impl_->lock);
  return impl_->received;
}

std::optional<HttpTestRequest> HttpTestServer::LastRequest(const std::string& path) const {
  std::lock_guard guard(impl_->lock);
  for (auto it = impl_->received.rbegin(); it != impl_->received.rend(); ++it) {
    if (it->path == path) {
      return *it;
    }
  }
  return std::nullopt;
}

// When nginx is not found nothing is started and process_ stays null.
NginxTestServer::NginxTestServer() {
  const auto nginx = FindProgram("nginx");
  if (nginx.empty()) {
    return;
  }
  std::filesystem::create_directories(root());
  port_ = FreeLoopbackPort();
  const std::string d = dir_.path().string();
  std::ofstream conf(dir_ / "nginx.conf");
  // One foreground process, so that ChildProcess holds the pid of the server itself. Logs and
  // temporary folders go below dir_ instead of the system's paths, which may need other rights.
  // The probe log format records the path and the encodings as sent, with gzip switched on for any
  // type and length.
  conf << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
       << "error_log " << d << "/error.log;\npid " << d << "/nginx.pid;\n"
       << "events { worker_connections 64; }\n"
       << "http {\n"
       << "  log_format probe '$uri $sent_http_content_encoding $sent_http_transfer_encoding';\n"
       << "  access_log " << d << "/access.log probe;\n"
       << "  client_body_temp_path " << d << "/body;\n  proxy_temp_path " << d << "/proxy;\n"
       << "  fastcgi_temp_path " << d << "/fastcgi;\n  uwsgi_temp_path " << d << "/uwsgi;\n"
       << "  scgi_temp_path " << d << "/scgi;\n"
       << "  types { image/png png; text/plain txt; application/octet-stream bin; }\n"
       << "  keepalive_requests 100000;\n"
       << "  gzip on;\n  gzip_types *;\n  gzip_min_length 0;\n"
       << "  server {\n    listen 127.0.0.1:" << port_ << ";\n    root " << root().string()
       << ";\n  }\n}\n";
  // Flushes the file, which nginx reads as soon as it starts.
  conf.close();
  // -e names the error log for the time before the configuration is read, when nginx would
  // otherwise use its built-in path.
  process_ = std::make_unique<ChildProcess>(ChildProcess::Options{
      .argv = {nginx.string(), "-p", d, "-e", d + "/error.log", "-c", d + "/nginx.conf"},
      .log_file = dir_ / "stdout.log"});
  running_ = WaitForLoopbackPort(port_, std::chrono::seconds(10));
}

// Ends nginx while dir_, where it keeps its files, still exists, whatever the order of the
// members.
NginxTestServer::~NginxTestServer() { process_.reset(); }

std::string NginxTestServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// One line per request: path, content encoding and transfer encoding, with "-" for one that was
// not sent. nginx writes it when the request is finished, so it can come after the client has the
// answer.
std::string NginxTestServer::access_log() const {
  std::ifstream in(dir_ / "access.log");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testing_support
