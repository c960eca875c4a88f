#pragma once

#include "net/sigslot.h"

#include <string>
#include <vector>

namespace jwbase {
class AsyncHttpRequest;
}  // namespace jwbase

namespace jwtalk {
class Buddy;
}  // namespace jwtalk

namespace contacts {

class ContactsClient;

// The main configuration's keys of the directory: its address, the 32-byte key it is encrypted
// with (64 hex digits) and the provider's domain, the room topic's first part.
inline constexpr char kOrganizationKey[] = "main.organization";
inline constexpr char kOrganizationCipherKey[] = "main.organization-key";
inline constexpr char kOrganizationDomainKey[] = "main.organization-domain";

// One member of the organization.
struct PersonInfo {
  std::string email;
  std::string office;  // job title
  std::string text;
  std::string name;
  std::string brimlowid;  // the node of the person's chat jid
  std::string mobile;
  std::string phone;
  jwtalk::Buddy* buddy = nullptr;  // linked by the organization tree
  bool visible = true;             // the tree's filter
};

// One unit of the organization; the organization itself is the root unit.
struct OrganInfo {
  std::string name;
  std::vector<OrganInfo> units;
  std::vector<PersonInfo> persons;
  // After a parse the persons here and below; the tree rewrites it with the visible ones.
  int count = 0;
};

// The organization's member directory, downloaded once for the signed-in user, decrypted and
// read into units and persons; then the organization's room is entered. A loaded directory is
// never replaced, so pointers into it (the tree's keys) stay valid while the object lives.
// UI thread.
class Organization : public sigslot::has_slots<> {
 public:
  explicit Organization(ContactsClient* client);
  ~Organization() override;
  Organization(const Organization&) = delete;
  Organization& operator=(const Organization&) = delete;

  // Starts the download unless one runs or the directory is loaded. True when nothing is to
  // be waited for: no directory configured, or one loaded.
  bool Request(const std::string& uid);
  // The next EnterGroupChat enters the room again (a new sign-on).
  void Reset() { entered_ = false; }
  // Asks the chat session for the organization's room, once per sign-on; false while nothing is
  // loaded, offline, or before the own presence is known.
  bool EnterGroupChat();
  // The account's contact model goes (log-out): no person keeps a contact of it.
  void ForgetBuddies();
  // The first person, depth first, linked to `buddy`, and the unit that holds it.
  bool FindPersonByBuddy(const jwtalk::Buddy* buddy, PersonInfo*& person, OrganInfo*& unit);

  void OnRequestDone(int status, const std::string& body);
  // Reads a downloaded body; the directory is taken only when the whole of it reads.
  bool Parse(const std::string& body);

  [[nodiscard]] OrganInfo& root() { return root_; }
  [[nodiscard]] const std::string& groupname() const { return groupname_; }
  [[nodiscard]] const std::string& addr() const { return addr_; }
  [[nodiscard]] const std::string& postcode() const { return postcode_; }
  [[nodiscard]] const std::string& phone() const { return phone_; }
  [[nodiscard]] bool requested() const { return requested_; }
  [[nodiscard]] bool entered() const { return entered_; }
  [[nodiscard]] bool downloading() const { return pending_ != nullptr; }

  // After every download the server answered with 200: whether it parsed.
  sigslot::signal1<bool> SignalLoaded;

 private:
  ContactsClient* client_;
  jwbase::AsyncHttpRequest* pending_ = nullptr;  // frees itself after reporting
  OrganInfo root_;
  std::string addr_, postcode_, phone_, groupname_;
  bool requested_ = false;
  bool entered_ = false;
};

// Whether `node` can be the node of a chat jid.
[[nodiscard]] bool IsValidJidNode(const std::string& node);

}  // namespace contacts
