/*
 * Performs blocking HTTP requests over libcurl in two steps, so that a caller can judge the status
 * before reading the body. PerformWith checks the address, sets up a Transfer and drives it until
 * the response headers are in; the transfer then stays open in transfer_, where ReadResponse picks
 * it up and drives it to its end. libcurl delivers data through static callbacks that fill the
 * Transfer's buffer and flags, and Drive looks at those flags between steps. With no open
 * transfer, ReadResponse returns false.
 */
#include "base/http_req.h"

#include "base/ascii_text.h"
#include "base/curl_handles.h"
#include "base/tick_clock.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace jwbase {
namespace {

constexpr long kConnectTimeoutSeconds = 60;
constexpr long kStallSeconds = 60;  // an answer that sends nothing for this long is dropped
constexpr int kPollMs = 100;

bool AcceptableHeaderName(const std::string& name) {
  if (name.empty()) {
    return false;
  }
  return std::all_of(name.begin(), name.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c >= 32 && c <= 127 && c != '"';
  });
}

// The proxy of a proxy list that serves `scheme`: "host:port" as it is, or the entry
// "scheme=host:port" (falling back to the "http=" one) of a blank-separated list.
std::string ProxyFor(const std::string& list, const std::string& scheme) {
  if (list.find('=') == std::string::npos) {
    return list;
  }
  std::istringstream entries(list);
  std::string entry;
  std::string fallback;
  // With "http=a:80 https=b:81", the scheme "https" gets b:81; with "http=a:80" alone it gets
  // a:80; with "ftp=c:21" alone it gets "". The loop goes on after an "http=" entry because an
  // exact match may still follow.
  while (entries >> entry) {
    const auto eq = entry.find('=');
    if (eq == std::string::npos) {
      continue;
    }
    const std::string name = LowerAscii(entry.substr(0, eq));
    if (name == scheme) {
      return entry.substr(eq + 1);
    }
    if (name == "http") {
      fallback = entry.substr(eq + 1);
    }
  }
  return fallback;
}

}  // namespace

// The running transfer: a multi handle of its own, so that Perform can stop once the status
// is in and ReadResponse can go on reading.
struct HttpReq::Transfer {
  HttpReq* owner = nullptr;
  CurlMulti multi;
  CurlEasy easy;
  CurlSlist header_list;
  std::string buffer;
  bool headers_done = false;  // the final response's headers are in
  bool finished = false;
  CURLcode result = CURLE_OK;
  bool had_location = false;
  bool reading = false;  // ReadResponse is running: report chunks
  int total = 0;

  // Returning fewer bytes than offered makes libcurl fail the transfer with a write error.
  // Reaching the limit exactly is allowed: with a limit of 100 and 90 bytes held, a chunk of 10 is
  // taken and one of 11 refused. A limit of 0 means none.
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const std::size_t bytes = size * count;
    if (t->owner->max_response_bytes != 0 &&
        t->buffer.size() + bytes > t->owner->max_response_bytes) {
      return 0;
    }
    t->headers_done = true;
    t->buffer.append(data, bytes);
    if (t->reading) {
      t->owner->OnProgress(t->total, static_cast<int>(bytes));
    }
    return bytes;
  }

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const std::size_t bytes = size * count;
    const std::string line(data, bytes);
    if (line.rfind("HTTP/", 0) == 0) {
      // A status line starts a new header block, so a Location from an earlier response must not
      // count for this one.
      t->had_location = false;
    } else if (LowerAscii(line).rfind("location:", 0) == 0) {
      t->had_location = true;
    } else if (line == "\r\n" || line == "\n") {
      // A blank line ends one header block, but several can arrive. After a 100, or a 302 with
      // Location while follow_redirects is on, another response comes, so headers_done stays
      // false; a 302 without Location has nowhere to go and counts as final.
      long status = 0;
      curl_easy_getinfo(t->easy.get(), CURLINFO_RESPONSE_CODE, &status);
      const bool interim = status >= 100 && status < 200;
      const bool followed =
          t->owner->follow_redirects && status >= 300 && status < 400 && t->had_location;
      if (!interim && !followed) {
        t->headers_done = true;
      }
    }
    return bytes;
  }

  static int OnXfer(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(self)->owner->IsCancelled() ? 1 : 0;
  }

  // Runs the transfer until `stop` holds or it has ended; false when cancelled or when
  // `limit_ms` (0: none) has passed since the request's start.
  template <class Stop>
  bool Drive(Stop stop, int limit_ms) {
    while (!finished && !stop()) {
      int running = 0;
      curl_multi_perform(multi.get(), &running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
        if (message->msg == CURLMSG_DONE) {
          finished = true;
          result = message->data.result;
        }
      }
      // Tested again before waiting, so that headers that have just arrived are not held up by the
      // poll, and a transfer that has just ended counts as ended even if a cancel came meanwhile.
      if (finished || stop()) {
        break;
      }
      if (owner->IsCancelled()) {
        return false;
      }
      if (limit_ms > 0 && owner->Elapsed() > static_cast<std::uint32_t>(limit_ms)) {
        return false;
      }
      curl_multi_poll(multi.get(), nullptr, 0, kPollMs, nullptr);
    }
    return true;
  }
};

HttpReq::HttpReq() : verb_("GET") {}

HttpReq::~HttpReq() { Close(); }

bool HttpReq::IsCancelled() { return false; }

void HttpReq::OnProgress(int /*total*/, int /*bytes_read*/) {}

// Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
// ticks.
std::uint32_t HttpReq::Elapsed() const { return TickCount() - start_tick_; }

std::string HttpReq::BuildHeaderBlock(const std::map<std::string, std::string>& h) {
  std::string block;
  for (const auto& [name, value] : h) {
    if (!AcceptableHeaderName(name)) {
      continue;
    }
    if (!block.empty()) {
      block += "\r\n";
    }
    block += name + ": " + value;
  }
  return block;
}

void HttpReq::Close() {
  if (transfer_ && transfer_->easy) {
    // The easy handle has to leave the multi handle before either is freed. transfer_ is set only
    // after the handle was added, so this pairs with curl_multi_add_handle.
    curl_multi_remove_handle(transfer_->multi.get(), transfer_->easy.get());
  }
  transfer_.reset();
}

void HttpReq::Perform() { PerformWith(nullptr, {}, {}); }

void HttpReq::PerformViaProxy(const std::string& proxy, const std::string& user,
                              const SecretString& password) {
  PerformWith(&proxy, user, password);
}

void HttpReq::PerformWith(const std::string* proxy, const std::string& user,
                          const SecretString& password) {
  Close();
  start_tick_ = TickCount();
  status_ = 0;
  error_ = 0;
  response_.clear();

  struct UrlFree {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
  };
  std::unique_ptr<CURLU, UrlFree> parts(curl_url());
  // The flag lets an unsupported scheme parse, so that it reaches the scheme test below and ends
  // with error 0; an address without a scheme fails here instead.
  const CURLUcode split =
      curl_url_set(parts.get(), CURLUPART_URL, url_.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (split != CURLUE_OK) {
    error_ = CURLE_URL_MALFORMAT;
    return;
  }
  char* scheme_text = nullptr;
  curl_url_get(parts.get(), CURLUPART_SCHEME, &scheme_text, 0);
  const std::string scheme = scheme_text != nullptr ? LowerAscii(scheme_text) : "";
  curl_free(scheme_text);
  if (scheme != "http" && scheme != "https") {
    return;  // status 0, error 0: nothing opened
  }
  if (IsCancelled()) {
    error_ = CURLE_ABORTED_BY_CALLBACK;
    return;
  }

  // Until it moves into transfer_, this local pointer owns the handles, so an early return frees
  // them. The callbacks get the address of the Transfer itself, which the move does not change.
  auto t = std::make_unique<Transfer>();
  t->owner = this;
  t->multi.reset(curl_multi_init());
  t->easy = NewCurlEasy();
  if (!t->multi || !t->easy) {
    error_ = CURLE_OUT_OF_MEMORY;
    return;
  }
  CURL* h = t->easy.get();
  curl_easy_setopt(h, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(h, CURLOPT_USERAGENT, kAgent);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, follow_redirects ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, t.get());
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Transfer::OnXfer);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, t.get());
  if (verb_ == "GET") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (verb_ == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else {
    if (verb_ != "POST") {
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, verb_.c_str());
    }
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // libcurl does not copy this data, so body must stay unchanged until the transfer has ended,
    // which can be as late as ReadResponse. The explicit size lets it hold zero bytes.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  }
  if (proxy != nullptr) {
    const std::string chosen = ProxyFor(*proxy, scheme);
    curl_easy_setopt(h, CURLOPT_PROXY, chosen.c_str());
    if (!user.empty()) {
      curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, user.c_str());
      curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, password.Reveal().c_str());
    }
  } else {
    curl_easy_setopt(h, CURLOPT_PROXY, "");  // direct, whatever the environment says
  }
  if (IsCancelled()) {
    error_ = CURLE_ABORTED_BY_CALLBACK;
    return;
  }

  const std::string block = BuildHeaderBlock(headers);
  if (!block.empty()) {
    std::string::size_type begin = 0;
    while (begin <= block.size()) {
      auto end = block.find("\r\n", begin);
      if (end == std::string::npos) {
        end = block.size();
      }
      if (!AppendHeader(t->header_list, block.substr(begin, end - begin))) {
        error_ = CURLE_OUT_OF_MEMORY;
        return;
      }
      begin = end + 2;
    }
  }
  // A name with nothing after the colon removes libcurl's own header, here the "Expect:
  // 100-continue" it may add to larger bodies and then wait on.
  AppendHeader(t->header_list, "Expect:");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, t->header_list.get());
  if (IsCancelled()) {
    error_ = CURLE_ABORTED_BY_CALLBACK;
    return;
  }

  curl_multi_add_handle(t->multi.get(), h);
  transfer_ = std::move(t);
  Transfer& transfer = *transfer_;
  const bool went_on = transfer.Drive([&transfer] { return transfer.headers_done; }, read_limit);
  if (!went_on) {
    // Stopped by the caller or by the read limit: neither may pass for "nothing to do".
    error_ = IsCancelled() ? CURLE_ABORTED_BY_CALLBACK : CURLE_OPERATION_TIMEDOUT;
    Close();
    return;
  }
  // A failure after the headers arrived is not reported here: the status is known, and
  // ReadResponse finds the stored result and reports it.
  if (transfer.finished && transfer.result != CURLE_OK && !transfer.headers_done) {
    error_ = transfer.result;
    Close();
    return;
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  status_ = static_cast<int>(status);
}

bool HttpReq::ReadResponse() {
  if (!transfer_) {
    return false;
  }
  Transfer& t = *transfer_;
  curl_off_t length = -1;
  curl_easy_getinfo(t.easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  t.total = length > 0 ? static_cast<int>(length) : 0;
  t.buffer.reserve(static_cast<std::size_t>(t.total));
  // Body bytes that came in during Perform were stored without a report, since reading was still
  // false; they are reported here as one chunk.
  if (!t.buffer.empty()) {
    OnProgress(t.total, static_cast<int>(t.buffer.size()));
  }
  t.reading = true;
  bool ok = t.Drive([] { return false; }, read_limit);
  if (!ok) {
    error_ = IsCancelled() ? CURLE_ABORTED_BY_CALLBACK : CURLE_OPERATION_TIMEDOUT;
  } else if (t.result != CURLE_OK) {
    error_ = t.result;
    ok = false;
  }
  response_ = std::move(t.buffer);
  Close();
  // An unknown length counts as 0, so a chunked response with a body returns false although
  // GetBody holds it. A body cut off at 150 of 200 bytes also returns false, with the 150 kept.
  return ok && static_cast<curl_off_t>(response_.size()) == (length > 0 ? length : 0);
}

namespace {

// If Perform fails, ReadResponse returns at once and the body stays "", so callers cannot tell a
// failure from an empty answer. Dropping ReadResponse's result lets a body without Content-Length
// through.
std::string SimpleRequest(const std::string& url, const char* verb, const std::string* body) {
  HttpReq req;
  req.SetVerb(verb);
  req.SetUrl(url.c_str());
  if (body != nullptr) {
    req.SetPostData(*body);
  }
  req.SetHeader("Keep-Alive", "300");
  req.SetHeader("Connection", "keep-alive");
  req.SetHeader("Content-Type", "application/x-www-form-urlencoded");
  req.Perform();
  static_cast<void>(req.ReadResponse());
  return req.GetBody();
}

}  // namespace

std::string PostForm(const std::string& url, const std::string& body) {
  return SimpleRequest(url, "POST", &body);
}

std::string GetUrlText(const std::string& url) { return SimpleRequest(url, "GET", nullptr); }

}  // namespace jwbase
