#pragma once

#include "support/child_process.h"
#include "support/temp_dir.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// One request as the scripted server received it.
struct HttpTestRequest {
  std::string method;
  std::string target;                          // path and query as sent
  std::string path;                            // without the query
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
  int connection = 0;  // 1 for the first connection accepted, 2 for the next, ...

  [[nodiscard]] std::string Header(const std::string& lower_name) const {
    const auto it = headers.find(lower_name);
    return it == headers.end() ? std::string() : it->second;
  }
};

// What the scripted server answers.
struct HttpTestResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::chrono::milliseconds delay{0};        // wait this long before answering
  bool never_answer = false;                 // keep the connection open and say nothing
  bool chunked = false;                      // send the body in chunked transfer coding
  std::chrono::milliseconds chunk_pause{0};  // chunked: write each 1000-byte chunk apart
  bool close = false;                        // close the connection after the answer
};

// A scripted HTTP/1.1 server (plain or TLS) on a free 127.0.0.1 port, run on its own thread.
// Paths without a handler answer 404. Connections stay open between requests unless a
// response or the client says otherwise, so tests can count them.
class HttpTestServer {
 public:
  struct Options {
    bool tls = false;
    std::filesystem::path cert_chain;  // PEM: leaf then CA (TestCa::Issued::cert)
    std::filesystem::path key;
  };
  using Handler = std::function<HttpTestResponse(const HttpTestRequest&)>;

  HttpTestServer();
  explicit HttpTestServer(Options options);
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  // Sets the handler of a path (without query). Any thread.
  void Handle(const std::string& path, Handler handler);
  // A fixed answer for a path.
  void Serve(const std::string& path, HttpTestResponse response);

  [[nodiscard]] int port() const;
  // "http://127.0.0.1:PORT" + path_and_query (https for a TLS server).
  [[nodiscard]] std::string Url(const std::string& path_and_query) const;

  [[nodiscard]] int connection_count() const;
  [[nodiscard]] int request_count(const std::string& path) const;
  [[nodiscard]] std::vector<HttpTestRequest> requests() const;
  [[nodiscard]] std::optional<HttpTestRequest> LastRequest(const std::string& path) const;

  struct Impl;  // opaque: the server's Asio state

 private:
  std::unique_ptr<Impl> impl_;
};

// Debian's nginx serving the files of its own folder on a free loopback port, with gzip on for
// every type (so answers to clients that accept it come compressed and chunked). Every request
// is logged as "uri content-encoding transfer-encoding" to access_log().
class NginxTestServer {
 public:
  NginxTestServer();
  ~NginxTestServer();

  // False when nginx is missing or did not come up.
  [[nodiscard]] bool running() const { return running_; }
  [[nodiscard]] std::filesystem::path root() const { return dir_ / "www"; }
  [[nodiscard]] std::string Url(const std::string& path) const;
  [[nodiscard]] std::string access_log() const;

 private:
  testing_support::TempDir dir_;
  int port_ = 0;
  std::unique_ptr<testing_support::ChildProcess> process_;
  bool running_ = false;
};

}  // namespace testing_support
