#pragma once

#include "base/jwapi/rest_signing.h"
#include "base/secret_string.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace net {
class XmlElement;
}
namespace jwbase {
struct PhotoStruct;
class ThreadMailbox;
struct ServiceSettings;
}  // namespace jwbase

namespace jwapi {

struct AlbumInfo;
struct BlogStruct;
struct SharePublishResponse;
struct StatusResponse;

// What a log-in reply holds; absent numbers are 0.
struct LoginReply {
  int32_t error_code = 0;
  std::string error_text;
  jwbase::SecretString session_key;
  int32_t uid = 0;
};

// What a ticket validation reply holds.
struct TicketReply {
  int32_t error_code = 0;
  std::string error_text;
  std::string uid;
  jwbase::SecretString session_key;
};

// Reads the error pair, "session_key" and "uid" (a 32-bit integer; anything else is absent);
// true when any of them was there.
bool ReadSessionKey(const net::XmlElement& reply, LoginReply& out);
// Reads the error pair, "uid" (text) and "session_key"; true when any of them was there.
bool ReadTicketSessionKey(const net::XmlElement& reply, TicketReply& out);

// The text of a transport (curl) error code; empty for a code without one.
[[nodiscard]] std::string TransportErrorText(int code);

// The client of the service's REST interface: signs and posts calls, logs the user in when no
// session key is known, and counts every call. One instance for the run, shared by the callers;
// the setters run on the UI thread (where it is made), the calls on worker threads. Nothing it
// logs carries a key, a token, the password or the secret.
class RestClient {
 public:
  // The outcome of a log-in; also what HttpPost throws. Code 0: success; 1: transport failure
  // (value: the curl code); 2: HTTP status other than 200 (value: the status); 3: an unreadable
  // reply or one without a session key; 4: the service refused the log-in.
  struct RestResult {
    int32_t code = 0;
    int32_t value = 0;
    std::string message;
  };

  using PostFunction = std::function<std::string(const std::string& url, const std::string& body)>;
  using TickSource = std::function<uint32_t()>;

  // The endpoints, from the service settings at every log-in (ApplyServiceSettings). The client
  // holds no address of its own: while one is empty, nothing is sent to it.
  struct Endpoints {
    std::string login_url;
    std::string rest_url;
    std::string graph_url;  // OAuth token and key exchange; no "/" at the end
  };

  // UI thread. `ticks` gives the millisecond tick (the steady clock when empty).
  explicit RestClient(TickSource ticks = {});
  ~RestClient();
  RestClient(const RestClient&) = delete;
  RestClient& operator=(const RestClient&) = delete;

  // Worker threads. A signed call with the session key (logging in first when there is none);
  // null when nothing usable came back. A REST error reply is returned as it is.
  [[nodiscard]] std::unique_ptr<net::XmlElement> Call(const RestParams& params);
  // A signed call without the session key (ticket validation).
  [[nodiscard]] std::unique_ptr<net::XmlElement> Request(const RestParams& params);
  // 0 when the validation reply was read, -1 without a reply, -2 when it held nothing.
  int CallMethod(TicketReply& reply, const std::string& uid, const std::string& ticket);
  // Shares a story, photo or video (type, its id, its owner) with a comment: -1 without a
  // reply (`out` untouched), 0 when the reply was read into `out`, -2 when it held nothing.
  int SharePublish(SharePublishResponse& out, int32_t type, int64_t object_id, int64_t owner_id,
                   const std::string& url, const std::string& comment);
  // The albums `aids` (a comma list; all when empty) of user `uid`, appended to `albums`: -1
  // without a reply, else 0. User ids go out whole: they pass 2^31 - 1.
  int GetAlbums(std::vector<AlbumInfo>& albums, int64_t uid, const std::string& aids);
  // The photos `pids` of album `aid` of user `uid`, appended to `photos`; "page" goes out only
  // when it is not 1, "count" only when it is not 100. -1 without a reply, else 0.
  int GetPhotos(std::vector<jwbase::PhotoStruct>& photos, int64_t uid, int64_t aid,
                const std::string& pids, int page, int count);
  // Note `id` of user `uid` with its comments: -1 without a reply, 0 when an error or the note
  // was read into `blog`, -2 when the reply held neither.
  int GetBlog(BlogStruct& blog, int64_t id, int64_t uid);
  // Publishes `text` as the user's status, as a forward of another user's status when the id
  // or the owner is not 0 (each goes out only when it is not 0): -1 without a reply (`out`
  // untouched), 0 when an error or the status value was read into `out`, -2 when nothing was.
  // Blocks for the whole exchange: never on the UI thread.
  int SetStatus(StatusResponse& out, const std::string& text, int64_t forward_id,
                int64_t forward_owner);
  RestResult Login();
  RestResult LoginByTicket();
  RestResult LoginOAuth();
  // One form POST; the reply body for status 200, else throws a RestResult of code 1 or 2.
  std::string HttpPost(const std::string& url, const std::string& body);

  // UI thread. With re-log-in on, a change of credentials clears the session key.
  void SetUserToken(const std::string& user, const jwbase::SecretString& password);
  void SetUserPassword(const std::string& user, const jwbase::SecretString& password_digest);
  void SetSessionKey(const jwbase::SecretString& key);
  // Log-out or a change of account: forgets the user, the password and the session.
  void Reset();

  void SetEndpoints(Endpoints endpoints);
  // The endpoints, the version, the API key and the secret of the one settings record.
  void ApplyServiceSettings(const jwbase::ServiceSettings& settings);
  void SetVersion(const std::string& version);
  void SetApiKey(const jwbase::SecretString& api_key);
  void SetRestSecret(const jwbase::SecretString& secret);
  void SetPostFunction(PostFunction post);
  void EnableRelogin();
  void SetUseOAuth(bool on);

  [[nodiscard]] int32_t uid() const;
  [[nodiscard]] bool HasSessionKey() const;

 private:
  // What one call reads, copied under the lock so that the setters may run meanwhile.
  struct Snapshot {
    Endpoints endpoints;
    std::string version;
    std::string api_key;
    std::string secret;
    std::string session_key;
    std::string user;
    std::string password;
    std::string password_digest;
    PostFunction post;
    bool relogin = false;
    bool oauth = false;
  };
  [[nodiscard]] Snapshot Take() const;
  void StoreSessionKey(const std::string& key);
  void ClearSessionKeyIfRelogin();
  // The caller's parameters with api_key, call_id, v (and session_key when `with_key`) added
  // where missing, then signed; the form body.
  [[nodiscard]] std::string SignedBody(RestParams params, const Snapshot& state,
                                       const std::string& call_id, bool with_key) const;
  void CountStat(const std::string& id) const;
  void CountRest(const std::string& key) const;
  void PostToUi(std::function<void()> call) const;

  TickSource ticks_;
  mutable std::mutex lock_;
  Endpoints endpoints_;
  std::string version_ = "1.0";
  jwbase::SecretString api_key_;
  jwbase::SecretString secret_;
  std::string user_;
  std::string ticket_;  // nothing sets it; the ticket log-in sends it empty
  jwbase::SecretString password_digest_;
  jwbase::SecretString password_;
  int32_t uid_ = 0;
  jwbase::SecretString session_key_;
  PostFunction post_;
  bool relogin_ = false;
  bool oauth_ = false;
  // Carries the statistics and monitor calls to the UI thread; deleted on that thread.
  std::unique_ptr<jwbase::ThreadMailbox, void (*)(jwbase::ThreadMailbox*)> ui_;
};

}  // namespace jwapi
