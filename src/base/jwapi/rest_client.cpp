/*
 * Sends signed calls to the service's REST interface and logs in when a session key is needed. The
 * typed methods build a parameter map and go through Call, which adds the session key, posts,
 * parses the XML and may log in again and re-post once; Request does a plain post without a key
 * and serves the ticket log-in. Settings, credentials and the session key are shared between
 * threads under lock_: each request works on a copy from Take, so the lock is not held during
 * network traffic. Statistics and timings are handed over to the UI thread.
 */
#include "base/jwapi/rest_client.h"

#include "base/hex_digest.h"
#include "base/http_req.h"
#include "base/jwapi/json_text.h"
#include "base/jwapi/media_records.h"
#include "base/jwapi/rest_xml.h"
#include "base/jwapi/secret_redaction.h"
#include "base/jwapi/share_publish.h"
#include "base/jwapi/status_set.h"
#include "base/jwapi/url_codec.h"
#include "base/perf_monitor.h"
#include "base/service_settings.h"
#include "base/thread_mailbox.h"  // after sigslot users: Qt's keywords
#include "base/tick_clock.h"
#include "config/config_impl.h"
#include "config/stat_config.h"
#include "net/logging.h"
#include "net/xml_element.h"

#include <QThread>

#include <curl/curl.h>

#include <utility>

namespace jwapi {
namespace {

// Compared with "greater than": a reply after 2000 ms is not slow yet, one after 2001 ms is.
constexpr uint32_t kSlowReplyMs = 2000;
constexpr int kCallTimingLimitMs = 10000;
constexpr char kBadPassword[] = "用户名或密码不正确";

// Deleter of the client's mailbox. A QObject must not be deleted from a foreign thread while its
// own may be delivering events to it, so when the last owner goes away on a worker the deletion is
// left to the mailbox's event loop.
void DeleteOnOwnThread(jwbase::ThreadMailbox* mailbox) {
  if (mailbox == nullptr) {
    return;
  }
  if (QThread::currentThread() == mailbox->thread()) {
    delete mailbox;
  } else {
    mailbox->deleteLater();
  }
}

// The first "error_code" that holds an integer: a REST error.
bool FindRestErrorCode(const net::XmlElement& reply, int32_t& code) {
  // Only the first element of that name is tried; when its body does not parse, the reply is
  // treated as free of errors.
  const net::XmlElement* element = FindXmlElementDeep(reply, "error_code");
  return element != nullptr && ParseXmlBodyInt32(*element, code);
}

// True when `url` is set; otherwise says in the log that the call goes nowhere.
bool HasAddress(const std::string& url, const char* what) {
  if (url.empty()) {
    net::LogLine(net::LogSeverity::kWarning)
        << "restclient: no " << what << " address configured, nothing sent";
    return false;
  }
  return true;
}

// The reply can carry a session key, so it goes through RedactSecrets before it reaches the log.
void LogRequestError(const std::string& reply) {
  net::LogLine(net::LogSeverity::kInfo) << "restclient request err: \n" << RedactSecrets(reply);
}

}  // namespace

// Looks for the error, the key and the user id independently and returns true when at least one
// was read. True therefore does not mean logged in: Login checks for the error and the key
// separately.
bool ReadSessionKey(const net::XmlElement& reply, LoginReply& out) {
  RestError error;
  bool found = ParseRestError(reply, error);
  out.error_code = error.code;
  out.error_text = error.message;
  if (const net::XmlElement* key = FindXmlElementDeep(reply, "session_key")) {
    out.session_key = jwbase::SecretString(key->BodyText());
    found = true;
  }
  if (const net::XmlElement* uid = FindXmlElementDeep(reply, "uid")) {
    // The parse stands left of the "or" so that it runs even when something was found before; the
    // other way round the user id would be skipped after a session key.
    found = ParseXmlBodyInt32(*uid, out.uid) || found;
  }
  return found;
}

// Like ReadSessionKey, but the user id stays text, so its mere presence counts as found.
bool ReadTicketSessionKey(const net::XmlElement& reply, TicketReply& out) {
  RestError error;
  bool found = ParseRestError(reply, error);
  out.error_code = error.code;
  out.error_text = error.message;
  if (const net::XmlElement* uid = FindXmlElementDeep(reply, "uid")) {
    out.uid = uid->BodyText();
    found = true;
  }
  if (const net::XmlElement* key = FindXmlElementDeep(reply, "session_key")) {
    out.session_key = jwbase::SecretString(key->BodyText());
    found = true;
  }
  return found;
}

// Gives an empty text for 0 and for numbers outside libcurl's codes, so the cast only sees real
// CURLcode values.
std::string TransportErrorText(int code) {
  if (code <= 0 || code >= CURL_LAST) {
    return {};
  }
  return curl_easy_strerror(static_cast<CURLcode>(code));
}

// Must run on the UI thread: the mailbox belongs to the thread that creates it, and the two stores
// are first touched here. An empty tick source is replaced by TickCount.
RestClient::RestClient(TickSource ticks)
    : ticks_(ticks ? std::move(ticks) : TickSource(&jwbase::TickCount)),
      post_(&jwbase::PostForm),
      ui_(new jwbase::ThreadMailbox, &DeleteOnOwnThread) {
  // The stores belong to the UI thread: make sure they exist before a worker counts into them.
  (void)jwbase::StatConfig();
  (void)jwbase::RestCounterConfig();
}

RestClient::~RestClient() = default;

// Copies the state a request needs in one locked step, so that address, keys and credentials match
// each other and a setter called meanwhile affects only later requests. The initialisers are
// positional and must keep the order of Snapshot's members. The ticket and user id are not
// included; LoginByTicket reads them itself.
RestClient::Snapshot RestClient::Take() const {
  const std::lock_guard guard(lock_);
  return Snapshot{endpoints_,
                  version_,
                  api_key_.Reveal(),
                  secret_.Reveal(),
                  session_key_.Reveal(),
                  user_,
                  password_.Reveal(),
                  password_digest_.Reveal(),
                  post_,
                  relogin_,
                  oauth_};
}

void RestClient::StoreSessionKey(const std::string& key) {
  const std::lock_guard guard(lock_);
  session_key_ = jwbase::SecretString(key);
}

// Takes the parameters by value because it adds to them; Call needs the caller's set unchanged for
// a second signing.
std::string RestClient::SignedBody(RestParams params, const Snapshot& state,
                                   const std::string& call_id, bool with_key) const {
  // try_emplace keeps a value the caller has already put in, so a method can override the common
  // parameters.
  params.try_emplace("api_key", state.api_key);
  params.try_emplace("call_id", call_id);
  params.try_emplace("v", state.version);
  if (with_key) {
    params.try_emplace("session_key", state.session_key);
  }
  // Signing comes after the last addition: a parameter added later would not be covered by the
  // signature.
  SignRestParams(params, state.secret);
  return RestFormBody(params);
}

void RestClient::CountStat(const std::string& id) const { jwbase::StatConfig().PostAdd(id, 1); }

void RestClient::CountRest(const std::string& key) const {
  jwbase::RestCounterConfig().PostAdd(key, 1);
}

// The call runs later, possibly after the request has ended, so lambdas passed here must capture
// by value.
void RestClient::PostToUi(std::function<void()> call) const { ui_->Post(std::move(call)); }

// Returns null when nothing could be sent or no XML came back. A service error still returns its
// tree, so callers must look for an error in the reply.
std::unique_ptr<net::XmlElement> RestClient::Call(const RestParams& params) {
  Snapshot state = Take();
  if (!HasAddress(state.endpoints.rest_url, "REST")) {
    return nullptr;
  }
  if (state.session_key.empty()) {
    net::LogLine(net::LogSeverity::kInfo) << "restclient: no sessionkey!";
    const RestResult login = state.oauth ? LoginOAuth() : Login();
    // The first copy was taken before the log-in and has no key; a second one picks up what the
    // log-in stored.
    state = Take();
    // The ticket log-in answers code 0 for a refused ticket too: without a key nothing goes out.
    if (login.code != 0 || state.session_key.empty()) {
      return nullptr;
    }
  }
  // Kept for the whole call, since the re-post after a log-in uses the same id.
  const std::string call_id = std::to_string(ticks_());
  const std::string body = SignedBody(params, state, call_id, /*with_key=*/true);

  CountStat("100153");
  const uint32_t start = ticks_();
  // The start tick as text is the name under which the monitor's timing is started here and
  // stopped or removed below.
  const std::string timing = std::to_string(start);
  PostToUi([timing] {
    if (jwbase::PerformanceMonitor* monitor = jwbase::GetPerformanceMonitor()) {
      monitor->StartTiming(timing, "100211", kCallTimingLimitMs);
    }
  });

  const std::string reply = state.post(state.endpoints.rest_url, body);
  const std::string now = std::to_string(ticks_());
  // The post function reports failure as an empty reply. The timing is removed, not stopped, and a
  // value of 0 is recorded under its own id.
  if (reply.empty()) {
    PostToUi([timing, now] {
      if (jwbase::PerformanceMonitor* monitor = jwbase::GetPerformanceMonitor()) {
        monitor->AddValue(now, 0, "100212");
        monitor->Remove(timing);
      }
    });
    return nullptr;
  }
  CountStat("100154");
  if (ticks_() - start > kSlowReplyMs) {
    CountStat("100155");
  }
  std::unique_ptr<net::XmlElement> tree = net::XmlElement::ForStr(reply);
  if (tree == nullptr) {
    return nullptr;
  }

  int32_t error_code = 0;
  if (!FindRestErrorCode(*tree, error_code)) {
    PostToUi([timing] {
      if (jwbase::PerformanceMonitor* monitor = jwbase::GetPerformanceMonitor()) {
        monitor->StopTiming(timing);
      }
    });
    return tree;
  }
  // One counter for each code and one for the total: code 102 adds to "100156_102" and to
  // "100157".
  CountStat("100156_" + std::to_string(error_code));
  CountStat("100157");
  PostToUi([timing, now, error_code] {
    if (jwbase::PerformanceMonitor* monitor = jwbase::GetPerformanceMonitor()) {
      monitor->AddValue(now, error_code, "100213");
      monitor->Remove(timing);
    }
  });
  LogRequestError(reply);
  // Whatever the error code, there is one log-in and one re-post at most. With re-login off or the
  // log-in failed, the caller gets the first reply with its error. Login does not come back into
  // Call, so this cannot recurse.
  if (!state.relogin || Login().code != 0) {
    return tree;
  }
  const Snapshot renewed = Take();
  if (renewed.session_key.empty()) {
    return tree;  // a refused ticket: no key to re-post with
  }
  // The re-post is signed again with the key the log-in just gave, under the same call id.
  const std::string again = SignedBody(params, renewed, call_id, /*with_key=*/true);
  // Address and post function are still those of the first copy; only the signed body uses the
  // renewed state. The second reply is handed out as it is: an error in it is neither counted nor
  // retried.
  const std::string second = state.post(state.endpoints.rest_url, again);
  if (second.empty()) {
    return nullptr;
  }
  return net::XmlElement::ForStr(second);
}

// Needs no session key and never logs in, which is why the ticket log-in can use it from inside
// Call. Error replies are counted and logged but still returned.
std::unique_ptr<net::XmlElement> RestClient::Request(const RestParams& params) {
  const Snapshot state = Take();
  if (!HasAddress(state.endpoints.rest_url, "REST")) {
    return nullptr;
  }
  const std::string body = SignedBody(params, state, std::to_string(ticks_()), /*with_key=*/false);
  CountRest("stat.rest-req");
  const uint32_t start = ticks_();
  const std::string reply = state.post(state.endpoints.rest_url, body);
  if (reply.empty()) {
    return nullptr;
  }
  CountRest("stat.rest-res");
  if (ticks_() - start > kSlowReplyMs) {
    CountRest("stat.rest-res2s");
  }
  std::unique_ptr<net::XmlElement> tree = net::XmlElement::ForStr(reply);
  if (tree == nullptr) {
    return nullptr;
  }
  int32_t error_code = 0;
  if (FindRestErrorCode(*tree, error_code)) {
    CountRest("stat.rest-err-" + std::to_string(error_code));
    CountRest("restreq-err");
    LogRequestError(reply);
  }
  return tree;
}

// Returns -1 without a reply, -2 when nothing in it could be read, otherwise 0. A refusal by the
// service is also 0, with the error in `reply`. SharePublish, GetBlog and SetStatus use the same
// three values.
int RestClient::CallMethod(TicketReply& reply, const std::string& uid, const std::string& ticket) {
  const std::unique_ptr<net::XmlElement> tree =
      Request({{"method", "auth.validateTicket"}, {"uid", uid}, {"ticket", ticket}});
  if (tree == nullptr) {
    return -1;
  }
  return ReadTicketSessionKey(*tree, reply) ? 0 : -2;
}

int RestClient::SharePublish(SharePublishResponse& out, int32_t type, int64_t object_id,
                             int64_t owner_id, const std::string& url, const std::string& comment) {
  // The owner id goes out in 64 bits: user ids of the service pass 2^31 - 1.
  const std::unique_ptr<net::XmlElement> tree = Call({{"method", "share.publish"},
                                                      {"type", std::to_string(type)},
                                                      {"id", std::to_string(object_id)},
                                                      {"uid", std::to_string(owner_id)},
                                                      {"url", url},
                                                      {"comment", comment}});
  if (tree == nullptr) {
    return -1;
  }
  return ReadSharePublishReply(*tree, out) ? 0 : -2;
}

// Returns 0 for any XML reply, even when no album was read; a service error arrives as an appended
// record with its error set.
int RestClient::GetAlbums(std::vector<AlbumInfo>& albums, int64_t uid, const std::string& aids) {
  const std::unique_ptr<net::XmlElement> tree =
      Call({{"method", "photos.getAlbums"}, {"uid", std::to_string(uid)}, {"aids", aids}});
  if (tree == nullptr) {
    return -1;
  }
  ReadAlbumsReply(*tree, albums);
  return 0;
}

int RestClient::GetPhotos(std::vector<jwbase::PhotoStruct>& photos, int64_t uid, int64_t aid,
                          const std::string& pids, int page, int count) {
  RestParams params = {{"method", "photos.get"},
                       {"uid", std::to_string(uid)},
                       {"aid", std::to_string(aid)},
                       {"pids", pids}};
  // Page 1 and count 100 are left out of the request: page 3 with count 100 sends "page" only.
  if (page != 1) {
    params["page"] = std::to_string(page);
  }
  if (count != 100) {
    params["count"] = std::to_string(count);
  }
  const std::unique_ptr<net::XmlElement> tree = Call(params);
  if (tree == nullptr) {
    return -1;
  }
  ReadPhotosReply(*tree, photos);
  return 0;
}

int RestClient::GetBlog(BlogStruct& blog, int64_t id, int64_t uid) {
  const std::unique_ptr<net::XmlElement> tree =
      Call({{"method", "blog.get"}, {"id", std::to_string(id)}, {"uid", std::to_string(uid)}});
  if (tree == nullptr) {
    return -1;
  }
  return ReadBlogReply(*tree, blog) ? 0 : -2;
}

int RestClient::SetStatus(StatusResponse& out, const std::string& text, int64_t forward_id,
                          int64_t forward_owner) {
  RestParams params = {{"method", "status.set"}, {"status", text}};
  // An id of 0 means no forwarded status, and the parameter is then left out entirely.
  if (forward_id != 0) {
    params["forward_id"] = std::to_string(forward_id);
  }
  if (forward_owner != 0) {
    params["forward_owner"] = std::to_string(forward_owner);
  }
  const std::unique_ptr<net::XmlElement> tree = Call(params);
  if (tree == nullptr) {
    return -1;
  }
  // An error is read from the root itself, a success from the "response" element; an error root
  // that does not parse still gets the second try.
  bool read = tree->Name().LocalPart() == "error_response" && ParseStatusSetReply(*tree, out);
  if (!read) {
    const net::XmlElement* response = FindXmlElementDeep(*tree, "response");
    read = response != nullptr && ParseStatusSetReply(*response, out);
  }
  return read ? 0 : -2;
}

// Code 0 only says that the reply was readable. A refused ticket also gives code 0, with the
// service's error in `value`, so callers must check for a session key.
RestClient::RestResult RestClient::LoginByTicket() {
  std::string uid;
  std::string ticket;
  {
    // User id and ticket are read together, and the lock is released before the network call.
    const std::lock_guard guard(lock_);
    uid = std::to_string(uid_);
    ticket = ticket_;
  }
  TicketReply reply;
  const int read = CallMethod(reply, uid, ticket);
  // An empty key is not stored, so a refused ticket leaves the present session key in place.
  if (!reply.session_key.empty()) {
    StoreSessionKey(reply.session_key.Reveal());
  }
  return RestResult{read != 0 ? 1 : 0, reply.error_code, reply.error_text};
}

// Logs in with user and password digest, or by ticket when no user is set. Result codes: 0 done, 1
// no address or a transport error, 2 an HTTP status other than 200, 3 a reply that is unreadable
// or has no key, 4 an error from the service. `value` holds the transport, HTTP or service code.
RestClient::RestResult RestClient::Login() {
  net::LogLine(net::LogSeverity::kVerbose) << "Restclient login!";
  const Snapshot state = Take();
  if (state.user.empty()) {
    return LoginByTicket();
  }
  if (!HasAddress(state.endpoints.login_url, "log-in")) {
    return RestResult{1, 0, "no log-in address"};
  }
  const RestParams params = {{"api_key", state.api_key},
                             {"v", state.version},
                             {"user", state.user},
                             {"password", state.password_digest}};
  std::string reply;
  try {
    reply = HttpPost(state.endpoints.login_url, RestFormBody(params));
  } catch (const RestResult& failure) {
    return failure;
  }
  // Reached only after HttpPost returned, so this counts answered log-ins, not attempts.
  CountStat("100158");
  const std::unique_ptr<net::XmlElement> tree = net::XmlElement::ForStr(reply);
  if (tree == nullptr) {
    return RestResult{3, 0, reply};
  }
  RestError error;
  if (ParseRestError(*tree, error)) {
    return RestResult{4, error.code, error.message};
  }
  LoginReply login;
  // A reply without a session key is no log-in: the next call would go out unsigned by a key.
  if (!ReadSessionKey(*tree, login) || login.session_key.empty()) {
    return RestResult{3, 0, reply};
  }
  // Key and user id change under one lock, so no other thread sees the new key with the old user.
  const std::lock_guard guard(lock_);
  uid_ = login.uid;
  session_key_ = login.session_key;
  return RestResult{};
}

// Two steps: user name and password buy an access token, which is then exchanged for the REST
// session key. Result codes are those of Login. Nothing is stored until both replies have been
// checked, so a failure leaves the old key and user id.
RestClient::RestResult RestClient::LoginOAuth() {
  const Snapshot state = Take();
  if (!HasAddress(state.endpoints.graph_url, "OAuth")) {
    return RestResult{1, 0, "no OAuth address"};
  }
  RestParams params = {{"grant_type", "password"},
                       {"username", state.user},
                       {"password", state.password},
                       {"client_id", state.api_key},
                       {"client_secret", state.secret}};
  std::string reply;
  try {
    reply = HttpPost(state.endpoints.graph_url + "/oauth/token", RestFormBody(params));
  } catch (RestResult failure) {
    net::LogLine(net::LogSeverity::kInfo) << RedactSecrets(failure.message);
    // A 4xx answer to the token request is taken as wrong credentials: 401 becomes code 4 with
    // `value` still 401, while 503 stays code 2 with the reply body as its message.
    if (failure.code == 2 && failure.value >= 400 && failure.value <= 499) {
      failure.code = 4;
      failure.message = kBadPassword;
    }
    return failure;
  }
  Json::Value token_reply;
  // The object check must come before the member lookups: jsoncpp throws when a member is asked of
  // an array or a number.
  if (!ParseJsonText(reply, token_reply) || !token_reply.isObject()) {
    return RestResult{3, 0, "unreadable token reply"};
  }
  const Json::Value& error = token_reply["error"];
  if (error.isString() && !error.asString().empty()) {
    return RestResult{4, 0, error.asString()};
  }
  const Json::Value& token = token_reply["access_token"];
  if (!token.isString() || token.asString().empty()) {
    return RestResult{3, 0, "token reply without a token"};
  }
  // The token becomes part of a query string, so characters such as "&" or "+" must be encoded or
  // they would change its meaning.
  const std::string exchange = state.endpoints.graph_url + "/molvat_api/session_key?oauth_token=" +
                               UrlEncodeQueryValue(token.asString());
  try {
    reply = HttpPost(exchange, std::string());
  } catch (const RestResult& failure) {
    return failure;
  }
  Json::Value key_reply;
  if (!ParseJsonText(reply, key_reply) || !key_reply.isObject()) {
    return RestResult{3, 0, "unreadable session key reply"};
  }
  const Json::Value& molvat = key_reply["molvat_token"];
  // A missing or non-object parent gives a null value, which the string check below turns into
  // code 3 instead of an exception.
  const Json::Value key = molvat.isObject() ? molvat["session_key"] : Json::Value();
  if (!key.isString() || key.asString().empty()) {
    return RestResult{3, 0, "session key reply without a key"};
  }
  const Json::Value& user = key_reply["user"];
  const Json::Value id = user.isObject() ? user["id"] : Json::Value();
  const std::lock_guard guard(lock_);
  session_key_ = jwbase::SecretString(key.asString());
  // A missing id, or one that does not fit an int, gives 0; the log-in still succeeds because the
  // calls need only the key.
  uid_ = id.isInt() ? id.asInt() : 0;
  return RestResult{};
}

// Returns the body of a 200 answer and throws a RestResult otherwise, so callers must catch it.
// The log-ins post through here and not through the replaceable post function.
std::string RestClient::HttpPost(const std::string& url, const std::string& body) {
  jwbase::HttpReq request;
  request.SetUrl(url.c_str());
  request.SetPostData(body);
  request.SetVerb("POST");
  request.SetHeader("Keep-Alive", "300");
  request.SetHeader("Connection", "keep-alive");
  request.SetHeader("Content-Type", "application/x-www-form-urlencoded");
  request.Perform();
  if (request.GetError() != 0) {
    throw RestResult{1, request.GetError(), TransportErrorText(request.GetError())};
  }
  (void)request.ReadResponse();
  // Checked a second time because the transfer can also break while the body is being read.
  if (request.GetError() != 0) {
    throw RestResult{1, request.GetError(), TransportErrorText(request.GetError())};
  }
  if (request.GetStatus() != 200) {
    throw RestResult{2, request.GetStatus(), request.GetBody()};
  }
  return request.GetBody();
}

// Without a key the next Call has to log in, and so uses the new credentials. With re-login off
// the present key stays in use although the user has changed.
void RestClient::ClearSessionKeyIfRelogin() {
  // Caller holds the lock.
  if (relogin_) {
    session_key_ = jwbase::SecretString();
    net::LogLine(net::LogSeverity::kInfo) << "Clear Sessionkey!";
  }
}

// Keeps both forms of the password: LoginOAuth sends the password itself, Login its MD5 digest.
void RestClient::SetUserToken(const std::string& user, const jwbase::SecretString& password) {
  const std::lock_guard guard(lock_);
  user_ = user;
  password_ = password;
  password_digest_ =
      jwbase::SecretString(jwbase::HexDigest(jwbase::DigestKind::kMd5, password.Reveal()));
  ClearSessionKeyIfRelogin();
}

// Sets only the digest, which is enough for Login; LoginOAuth needs the password given to
// SetUserToken.
void RestClient::SetUserPassword(const std::string& user,
                                 const jwbase::SecretString& password_digest) {
  const std::lock_guard guard(lock_);
  user_ = user;
  password_digest_ = password_digest;
  ClearSessionKeyIfRelogin();
}

void RestClient::SetSessionKey(const jwbase::SecretString& key) {
  const std::lock_guard guard(lock_);
  session_key_ = key;
  // Only the length is logged, never the key.
  net::LogLine(net::LogSeverity::kInfo) << "Set Sessionkey! size: " << key.Reveal().size();
}

// Forgets the user, not the set-up: addresses, application keys, the ticket and the two switches
// stay. With no user name left, the next Login goes by ticket.
void RestClient::Reset() {
  const std::lock_guard guard(lock_);
  user_.clear();
  password_ = jwbase::SecretString();
  password_digest_ = jwbase::SecretString();
  session_key_ = jwbase::SecretString();
  uid_ = 0;
}

void RestClient::SetEndpoints(Endpoints endpoints) {
  const std::lock_guard guard(lock_);
  endpoints_ = std::move(endpoints);
}

void RestClient::ApplyServiceSettings(const jwbase::ServiceSettings& settings) {
  std::string graph = settings.graph_api;
  // LoginOAuth appends paths that begin with "/", so "graph//" is cut to "graph" to avoid doubled
  // slashes.
  while (!graph.empty() && graph.back() == '/') {
    graph.pop_back();
  }
  // Replaced under a single lock, so that no request is signed with the new secret but sent to the
  // old address.
  const std::lock_guard guard(lock_);
  endpoints_ = Endpoints{settings.rest_login, settings.rest_api, std::move(graph)};
  version_ = settings.rest_version;
  api_key_ = jwbase::SecretString(settings.rest_api_key);
  secret_ = settings.rest_secret;
}

void RestClient::SetVersion(const std::string& version) {
  const std::lock_guard guard(lock_);
  version_ = version;
}

void RestClient::SetApiKey(const jwbase::SecretString& api_key) {
  const std::lock_guard guard(lock_);
  api_key_ = api_key;
}

void RestClient::SetRestSecret(const jwbase::SecretString& secret) {
  const std::lock_guard guard(lock_);
  secret_ = secret;
}

// Must not be empty, since Call and Request invoke it unchecked. Requests already under way finish
// with the function they copied.
void RestClient::SetPostFunction(PostFunction post) {
  const std::lock_guard guard(lock_);
  post_ = std::move(post);
}

// Lets Call log in again after an error reply, and makes new credentials drop the session key.
void RestClient::EnableRelogin() {
  const std::lock_guard guard(lock_);
  relogin_ = true;
}

// Chooses the log-in Call uses when it starts without a session key.
void RestClient::SetUseOAuth(bool on) {
  const std::lock_guard guard(lock_);
  oauth_ = on;
}

int32_t RestClient::uid() const {
  const std::lock_guard guard(lock_);
  return uid_;
}

// Tells only that a key is held; the service may still refuse it on the next call.
bool RestClient::HasSessionKey() const {
  const std::lock_guard guard(lock_);
  return !session_key_.empty();
}

}  // namespace jwapi
