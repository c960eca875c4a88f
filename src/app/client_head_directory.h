#pragma once

#include "base/head_image_directory.h"
#include "net/sigslot.h"

#include <cstdint>
#include <optional>
#include <string>

namespace jwtalk {

class Buddy;
class Client;
class DataManager;
enum DataChangeType : int;

// The contact model and the social network's user records as the head-image downloaders see
// them: always the current account's, and nothing while no account is logged in. Bound to
// each account's contact model when it is made, so that its changes reach the downloaders.
// UI thread.
class ClientHeadDirectory final : public jwbase::HeadImageDirectory, public sigslot::has_slots<> {
 public:
  explicit ClientHeadDirectory(Client& client) : client_(client) {}

  void Bind(DataManager* data);

  [[nodiscard]] std::optional<std::string> ContactPhoto(const std::string& bare_jid) override;
  void SetContactPhoto(const std::string& bare_jid, const std::string& url) override;
  [[nodiscard]] std::optional<User> LookupUser(std::int64_t uid) override;
  void AddContact(const std::string& bare_jid, const User& user,
                  const std::string& group) override;
  void RefreshVCardIfStale(const std::string& bare_jid) override;

 private:
  void OnBuddyChanged(Buddy* buddy, DataChangeType change);

  Client& client_;
};

}  // namespace jwtalk
