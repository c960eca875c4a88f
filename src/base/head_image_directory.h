#pragma once

#include "net/sigslot.h"

#include <cstdint>
#include <optional>
#include <string>

namespace jwbase {

// What the head-image downloader needs of the contact model, the social-network user records
// and the application core; the application core implements it over its DataManager,
// FBDataManager and Client. GUI thread only.
class HeadImageDirectory {
 public:
  struct User {
    std::string name;
    std::string head_url;
  };

  virtual ~HeadImageDirectory() = default;

  // The contact's picture address (maybe empty); nullopt when `bare_jid` is no contact.
  [[nodiscard]] virtual std::optional<std::string> ContactPhoto(const std::string& bare_jid) = 0;
  virtual void SetContactPhoto(const std::string& bare_jid, const std::string& url) = 0;
  // The social network's record of a user id, when it has one.
  [[nodiscard]] virtual std::optional<User> LookupUser(std::int64_t uid) = 0;
  // Adds a contact with the user's name and picture address to `group`.
  virtual void AddContact(const std::string& bare_jid, const User& user,
                          const std::string& group) = 0;
  // Asks for the contact's vCard again when the one held is stale.
  virtual void RefreshVCardIfStale(const std::string& bare_jid) = 0;

  // A contact changed: its bare jid and the change code (0 added, 1 removed, 2 changed).
  sigslot::signal2<const std::string&, int> SignalContactChanged;
};

}  // namespace jwbase
