#include "base/http_keeper.h"

#include "base/ascii_text.h"
#include "base/async_http_request.h"
#include "base/curl_handles.h"
#include "base/http_disk_cache.h"
#include "net/signal_stack.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace jwbase {
namespace {

constexpr char kAgent[] = "jwp";
// Easy handles kept for the next transfers once theirs are done: making one anew, and its
// buffers at its first transfer, cost more than the small request it carries.
constexpr std::size_t kSpareHandles = 4;
// The longest sleep of the HTTP thread: a new command or the end wakes it at once and curl's
// own time-outs shorten the wait, so with nothing to do it need not look every second.
constexpr int kIdleWaitMs = 60000;

int ErrorOf(CURLcode code, bool overflow) {
  if (overflow) {
    return kHttpErrorOverflow;
  }
  switch (code) {
    case CURLE_OK:
      return kHttpErrorNone;
    case CURLE_OPERATION_TIMEDOUT:
      return kHttpErrorTimeout;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return kHttpErrorConnectFailed;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
      return kHttpErrorCertificate;
    case CURLE_FILESIZE_EXCEEDED:
      return kHttpErrorOverflow;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_WEIRD_SERVER_REPLY:
      return kHttpErrorProtocol;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return kHttpErrorDisconnected;
    default:
      return kHttpErrorSocket;
  }
}

// One running transfer; lives on the HTTP thread.
struct Transfer {
  HttpKeeper::TransferId id = 0;
  HttpTransferRequest request;
  HttpKeeper::Completion done;
  CurlEasy easy;
  CurlSlist headers;
  HttpTransferResult result;
  // The headers of the final response that the keeper reads, each the first of its name.
  struct Headers {
    std::string set_cookie;
    std::string cache_control;
    std::string expires;
    std::string date;
  } headers_read;
  bool overflow = false;
  std::size_t received = 0;  // body bytes so far

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const std::size_t bytes = size * count;
    if (t->request.max_body_bytes != 0 && t->received + bytes > t->request.max_body_bytes) {
      t->overflow = true;
      return 0;  // curl ends the transfer with a write error
    }
    t->received += bytes;
    if (t->request.body_sink) {
      return t->request.body_sink(data, bytes) ? bytes : 0;
    }
    t->result.body.append(data, bytes);
    return bytes;
  }

  // Called for every header line of every response: the lines the keeper does not read cost
  // no copy.
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const std::size_t bytes = size * count;
    const std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) {
      t->headers_read = {};  // a redirect or an interim answer came before
      return bytes;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) {
      return bytes;
    }
    const std::string_view name = TrimBlanksView(line.substr(0, colon));
    std::string* value = t->HeaderRead(name);
    if (value != nullptr && value->empty()) {  // the first one wins
      *value = TrimBlanksView(line.substr(colon + 1));
    }
    return bytes;
  }

  // Where the value of the header `name` goes; null for a header the keeper does not read.
  std::string* HeaderRead(std::string_view name) {
    if (EqualsIgnoringAsciiCase(name, "set-cookie")) {
      return &headers_read.set_cookie;
    }
    if (EqualsIgnoringAsciiCase(name, "cache-control")) {
      return &headers_read.cache_control;
    }
    if (EqualsIgnoringAsciiCase(name, "expires")) {
      return &headers_read.expires;
    }
    if (EqualsIgnoringAsciiCase(name, "date")) {
      return &headers_read.date;
    }
    return nullptr;
  }
};

// An eventfd that closes with its owner.
class EventFd {
 public:
  EventFd() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~EventFd() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  EventFd(const EventFd&) = delete;
  EventFd& operator=(const EventFd&) = delete;

  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  [[nodiscard]] int get() const { return fd_; }

 private:
  const int fd_;
};

}  // namespace

struct HttpKeeper::Impl {
  // Any thread, HttpKeeper::lock_ not held: makes the HTTP thread's poll return. One write to
  // an eventfd, and one read to clear it, cost less than curl's own wake-up pair, which takes
  // a send and two receives.
  void Wake();
  // HTTP thread: waits for a socket, a time-out of curl's, or Wake.
  void Wait();

  CurlMulti multi;
  const EventFd wake;  // invalid when the system had none: curl's own wake-up serves then
  // What other threads hand over; the HTTP thread takes both lists whole each round, the
  // starts first: a cancellation always comes after the start of its transfer.
  std::vector<std::unique_ptr<Transfer>> starts;  // guarded by HttpKeeper::lock_
  std::vector<TransferId> cancels;                // guarded by HttpKeeper::lock_
  bool quit = false;                              // guarded by HttpKeeper::lock_
  // The HTTP thread is in its poll, or about to be, with nothing handed over: the next hand-over
  // wakes it. While it runs, a hand-over costs no system call: it looks before it sleeps.
  bool sleeping = false;  // guarded by HttpKeeper::lock_
  // Everything below belongs to the HTTP thread.
  std::map<TransferId, std::unique_ptr<Transfer>> transfers;
  std::optional<HttpDiskCache> disk_cache;
  std::vector<CurlEasy> spare_handles;  // at most kSpareHandles, reset when taken

  void Begin(std::unique_ptr<Transfer> transfer);
  void Finish(CURL* easy, CURLcode code);
  void Cancel(TransferId id);
  // Takes a transfer's handle back from the multi handle and keeps it for a later transfer.
  void Release(CurlEasy easy);
};

void HttpKeeper::Impl::Wake() {
  if (!wake.valid()) {
    curl_multi_wakeup(multi.get());
    return;
  }
  const std::uint64_t one = 1;
  // Fails only at the counter's limit, when a wake-up is pending anyway.
  [[maybe_unused]] const auto written = write(wake.get(), &one, sizeof one);
}

void HttpKeeper::Impl::Wait() {
  if (!wake.valid()) {
    curl_multi_poll(multi.get(), nullptr, 0, kIdleWaitMs, nullptr);
    return;
  }
  curl_waitfd wait_fd{};
  wait_fd.fd = wake.get();
  wait_fd.events = CURL_WAIT_POLLIN;
  curl_multi_poll(multi.get(), &wait_fd, 1, kIdleWaitMs, nullptr);
  if ((wait_fd.revents & CURL_WAIT_POLLIN) != 0) {
    std::uint64_t count = 0;
    // Clears the counter, which poll found above zero.
    [[maybe_unused]] const auto cleared = read(wake.get(), &count, sizeof count);
  }
}

void HttpKeeper::Impl::Begin(std::unique_ptr<Transfer> t) {
  const bool cacheable =
      t->request.use_cache && !t->request.post && !t->request.body_sink && disk_cache;
  if (cacheable) {
    if (auto body = disk_cache->Lookup(t->request.url, std::time(nullptr))) {
      HttpTransferResult result;
      result.status = 200;
      result.body = std::move(*body);
      result.from_cache = true;
      t->done(std::move(result));
      return;
    }
  }
  if (spare_handles.empty()) {
    t->easy = NewCurlEasy();
  } else {
    // Set up as now: the authorities to trust may have changed since it was kept.
    t->easy = std::move(spare_handles.back());
    spare_handles.pop_back();
    ResetCurlEasy(t->easy.get());
  }
  if (!t->easy) {
    HttpTransferResult result;
    result.error = kHttpErrorSocket;
    t->done(std::move(result));
    return;
  }
  CURL* h = t->easy.get();
  curl_easy_setopt(h, CURLOPT_URL, t->request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROXY, "");  // direct, whatever the environment says
  // A kept handle would resume the TLS sessions of its earlier transfers, checked against the
  // authorities of their time: each transfer checks the peer as a handle made for it does.
  curl_easy_setopt(h, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, kAgent);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");  // gzip and deflate, decoded here
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, t->request.no_redirect ? 0L : 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(t->request.timeout_ms, 1)));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, t.get());
  curl_easy_setopt(h, CURLOPT_PRIVATE, t.get());
  if (t->request.max_body_bytes != 0) {
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(t->request.max_body_bytes));
  }
  if (t->request.post) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, t->request.body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(t->request.body.size()));
    if (!t->request.content_type.empty()) {
      AppendHeader(t->headers, "Content-Type: " + t->request.content_type);
    }
    AppendHeader(t->headers, "Expect:");  // send the body at once, as small reports are
  }
  if (!t->request.cookie.empty()) {
    curl_easy_setopt(h, CURLOPT_COOKIE, t->request.cookie.c_str());
  }
  if (!t->request.referer.empty()) {
    curl_easy_setopt(h, CURLOPT_REFERER, t->request.referer.c_str());
  }
  if (!t->request.authorization.empty()) {
    AppendHeader(t->headers, "Authorization: " + t->request.authorization.Reveal());
  }
  if (t->headers) {
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, t->headers.get());
  }
  if (curl_multi_add_handle(multi.get(), h) != CURLM_OK) {
    HttpTransferResult result;
    result.error = kHttpErrorSocket;
    t->done(std::move(result));
    return;
  }
  const TransferId id = t->id;
  transfers.emplace(id, std::move(t));
}

void HttpKeeper::Impl::Finish(CURL* easy, CURLcode code) {
  Transfer* raw = nullptr;
  curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
  auto it = raw == nullptr ? transfers.end() : transfers.find(raw->id);
  if (it == transfers.end()) {
    curl_multi_remove_handle(multi.get(), easy);
    return;
  }
  std::unique_ptr<Transfer> t = std::move(it->second);
  transfers.erase(it);
  HttpTransferResult& result = t->result;
  result.error = ErrorOf(code, t->overflow);
  if (result.error == kHttpErrorNone) {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    result.status = static_cast<int>(status);
    result.set_cookie = t->headers_read.set_cookie;
  } else {
    // A half-received answer must not pass for a good one.
    result.status = 0;
    result.body.clear();
  }
  if (result.status == 200 && t->request.use_cache && !t->request.post && !t->request.body_sink &&
      disk_cache) {
    const std::time_t now = std::time(nullptr);
    if (auto until = HttpDiskCache::FreshUntil(
            t->headers_read.cache_control, t->headers_read.expires, t->headers_read.date, now)) {
      disk_cache->Store(t->request.url, result.body, *until);
    }
  }
  // The answer first: the owner takes it while curl parks the connection and the handle is kept.
  t->done(std::move(result));
  Release(std::move(t->easy));
}

void HttpKeeper::Impl::Cancel(TransferId id) {
  auto it = transfers.find(id);
  if (it == transfers.end()) {
    return;
  }
  Release(std::move(it->second->easy));
  transfers.erase(it);
}

void HttpKeeper::Impl::Release(CurlEasy easy) {
  curl_multi_remove_handle(multi.get(), easy.get());
  if (spare_handles.size() < kSpareHandles) {
    spare_handles.push_back(std::move(easy));
  }
}

HttpKeeper::HttpKeeper(std::string cache_folder, std::int64_t cache_size)
    : cache_folder_(std::move(cache_folder)), cache_size_(cache_size) {}

HttpKeeper::~HttpKeeper() {
  {
    std::lock_guard guard(lock_);
    if (!impl_) {
      return;
    }
    impl_->quit = true;
  }
  impl_->Wake();  // whether it sleeps or not: the end must not wait for a hand-over
  thread_.join();
  // The transfers still running are dropped without completion, before the multi handle.
  for (auto& [id, transfer] : impl_->transfers) {
    curl_multi_remove_handle(impl_->multi.get(), transfer->easy.get());
  }
  impl_->transfers.clear();
}

void HttpKeeper::Init() {
  std::lock_guard guard(lock_);
  if (impl_) {
    return;
  }
  InitCurl();
  impl_ = std::make_unique<Impl>();
  impl_->multi.reset(curl_multi_init());
  if (!cache_folder_.empty()) {
    impl_->disk_cache.emplace(cache_folder_, cache_size_);  // set up first on the HTTP thread
  }
  thread_ = std::thread([this] { ThreadMain(); });
}

HttpKeeper::TransferId HttpKeeper::StartTransfer(HttpTransferRequest request, Completion done) {
  Init();
  auto transfer = std::make_unique<Transfer>();
  transfer->request = std::move(request);
  transfer->done = std::move(done);
  TransferId id = 0;
  bool wake = false;
  {
    std::lock_guard guard(lock_);
    id = next_id_++;
    transfer->id = id;
    impl_->starts.push_back(std::move(transfer));
    wake = TakeSleepingLocked();
  }
  if (wake) {
    impl_->Wake();  // outside the lock: the woken thread takes it at once
  }
  return id;
}

void HttpKeeper::CancelTransfer(TransferId id) {
  Init();
  bool wake = false;
  {
    std::lock_guard guard(lock_);
    impl_->cancels.push_back(id);
    wake = TakeSleepingLocked();
  }
  if (wake) {
    impl_->Wake();
  }
}

bool HttpKeeper::TakeSleepingLocked() {
  const bool sleeping = impl_->sleeping;
  impl_->sleeping = false;  // one wake-up serves every hand-over until the thread looks again
  return sleeping;
}

void HttpKeeper::ThreadMain() {
  net::UseOwnSignalStack();
  Impl* impl = nullptr;
  {
    std::lock_guard guard(lock_);
    impl = impl_.get();
  }
  if (impl->disk_cache) {
    impl->disk_cache->Init();
  }
  // Swapped with the hand-over lists each round, so that neither allocates once grown.
  std::vector<std::unique_ptr<Transfer>> starts;
  std::vector<TransferId> cancels;
  for (;;) {
    {
      std::lock_guard guard(lock_);
      if (impl->quit) {
        return;
      }
      starts.swap(impl->starts);
      cancels.swap(impl->cancels);
    }
    for (auto& transfer : starts) {
      impl->Begin(std::move(transfer));
    }
    starts.clear();
    for (const TransferId id : cancels) {
      impl->Cancel(id);
    }
    cancels.clear();
    int running = 0;
    curl_multi_perform(impl->multi.get(), &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(impl->multi.get(), &left)) {
      if (message->msg == CURLMSG_DONE) {
        impl->Finish(message->easy_handle, message->data.result);
      }
    }
    {
      std::lock_guard guard(lock_);
      if (impl->quit || !impl->starts.empty() || !impl->cancels.empty()) {
        continue;  // handed over while this round ran: no need to sleep
      }
      impl->sleeping = true;
    }
    impl->Wait();
    std::lock_guard guard(lock_);
    impl->sleeping = false;
  }
}

namespace {

constinit std::atomic<bool> process_keeper_gone{false};

// The process-wide keeper, and the mark that it is gone, set after its destructor has run.
struct ProcessKeeper {
  struct GoneMark {
    ~GoneMark() { process_keeper_gone = true; }
  };
  ProcessKeeper(const std::string& cache_folder, std::int64_t cache_size)
      : keeper(cache_folder, cache_size) {}
  GoneMark mark;  // declared first, so destroyed after the keeper
  HttpKeeper keeper;
};

}  // namespace

HttpKeeper& GetHttpKeeper(const std::string& cache_folder, std::int64_t cache_size) {
  // Statics and exit handlers go in the reverse order of their making. What the HTTP thread
  // uses outside the keeper (curl's set-up and what it makes) is therefore made first, so that
  // it is torn down only after the keeper's destructor has joined the thread: curl's TLS
  // library registers an exit handler that frees its tables under a running handshake.
  static const bool thread_outside_ready = (InitCurl(), true);
  (void)thread_outside_ready;
  static ProcessKeeper process(cache_folder, cache_size);
  return process.keeper;
}

bool ProcessHttpKeeperGone() { return process_keeper_gone.load(); }

HttpKeeper& SetupHttpKeeper(const std::string& cache_folder, std::int64_t cache_size, bool lazy) {
  HttpKeeper& keeper = GetHttpKeeper(cache_folder, cache_size);
  if (!lazy) {
    keeper.Init();
  }
  return keeper;
}

}  // namespace jwbase
