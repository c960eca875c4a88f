/*
 * Fetches the company directory once, keeps it as a tree of units and persons, and joins the group
 * chat it names. Request starts the download, OnRequestDone hands the reply to Parse, which
 * decrypts, reads and checks it; then SignalLoaded tells the listeners and EnterGroupChat runs.
 * Once root_ has a name the tree is not replaced, because list rows keep pointers into it. Only
 * the persons' contact links change later: the list sets them, and ForgetBuddies clears them
 * before the contacts go.
 */
#include "contacts/organization.h"

#include "base/async_http_request.h"
#include "base/secret_string.h"
#include "base/url_text.h"
#include "config/config_impl.h"
#include "contacts/contacts_client.h"
#include "contacts/directory_cipher.h"
#include "contacts/directory_xml.h"
#include "net/jid.h"
#include "net/logging.h"
#include "storage/buddy.h"
#include "storage/chat_domains.h"
#include "storage/data_manager.h"

#include <openssl/crypto.h>

#include <optional>
#include <utility>

namespace contacts {

namespace {

std::string DecryptBody(const std::string& body) {
  const jwbase::SecretString hex(jwbase::AppConfig().GetString(kOrganizationCipherKey));
  std::optional<DirectoryKey> key = DirectoryKeyFromHex(hex);
  if (!key) {
    net::LogLine(net::LogSeverity::kError)
        << "[app update] no valid directory key in " << kOrganizationCipherKey;
    return {};
  }
  std::optional<std::string> plain = DecryptDirectory(*key, body);
  // Done before the result is looked at, so the key is wiped after a failed decryption too. Unlike
  // a plain memset on a dying object, this call is not optimised away.
  OPENSSL_cleanse(key->data(), key->size());
  return plain ? std::move(*plain) : std::string();
}

}  // namespace

// The name is tried as part of a full jid, so the Jid class decides which characters are allowed;
// the node must also still be there after parsing.
bool IsValidJidNode(const std::string& node) {
  if (node.empty()) {
    return false;
  }
  const net::Jid jid(node, "chat.invalid", "");
  return jid.IsValid() && !jid.node().empty();
}

Organization::Organization(ContactsClient* client) : client_(client) {}

Organization::~Organization() {
  // A running request would otherwise report to OnRequestDone of a destroyed object.
  if (pending_ != nullptr) {
    pending_->Cancel();  // it frees itself
  }
}

// True means there is nothing to wait for: the directory is loaded, or no usable address is
// configured. False means a reply is pending; further calls then start no second request.
bool Organization::Request(const std::string& uid) {
  if (requested_) {
    return !root_.name.empty();
  }
  const std::string address = jwbase::AppConfig().GetString(kOrganizationKey);
  if (address.empty()) {
    return true;
  }
  if (address.rfind("https://", 0) != 0) {
    // The reply decides whom the user chats with: it comes over an authenticated channel only.
    net::LogLine(net::LogSeverity::kError)
        << "[app update] the organization directory is fetched over https only: " << address;
    return true;
  }
  // An address that already has a query, such as one ending in "list?x=1", gets "&uid=", one
  // without gets "?uid=". The uid is encoded so that an '&' in it cannot begin another field.
  const std::string url = address + (address.find('?') == std::string::npos ? "?uid=" : "&uid=") +
                          jwbase::UrlEncode(uid);
  requested_ = true;
  auto* request = new jwbase::AsyncHttpRequest();
  request->set_use_cache(false);
  request->set_auto_delete(true);
  request->SignalComplete.connect(this, &Organization::OnRequestDone);
  request->SetUrl(url);
  // Stored before Start, so that a completion arriving during Start finds it and its reset is not
  // overwritten.
  pending_ = request;
  request->Start();
  return false;
}

void Organization::OnRequestDone(int status, const std::string& body) {
  // The finished request deletes itself; a pointer kept here would be cancelled by the destructor
  // after its end.
  pending_ = nullptr;
  if (!root_.name.empty()) {
    return;  // loaded already: it never changes
  }
  if (status != 200) {
    // Lets the next Request try again.
    requested_ = false;
    return;
  }
  const bool ok = Parse(body);
  // Set before the signal, so a listener that calls Request gets the final state; an unreadable
  // reply also opens the way for another try.
  requested_ = ok;
  SignalLoaded.emit(ok);
  if (ok) {
    EnterGroupChat();
  }
}

bool Organization::Parse(const std::string& body) {
  if (!root_.name.empty()) {
    return true;  // loaded once: the tree points into it
  }
  std::optional<DirectoryDocument> read = ReadDirectoryXml(DecryptBody(body));
  if (!read) {
    return false;
  }
  if (read->root.name.empty()) {
    net::LogLine(net::LogSeverity::kError) << "[app update] ptree read data error,empty name";
    return false;
  }
  // A bad room name costs only the group chat: the directory is still taken, and EnterGroupChat
  // makes the same test again.
  if (!IsValidJidNode(read->groupname)) {
    net::LogLine(net::LogSeverity::kWarning)
        << "[app update] the directory's room name is no chat id; no room is entered";
  }
  // Nothing is stored until all checks that can fail are passed, so a refused reply leaves the
  // object as it was.
  root_ = std::move(read->root);
  addr_ = std::move(read->addr);
  postcode_ = std::move(read->postcode);
  phone_ = std::move(read->phone);
  groupname_ = std::move(read->groupname);
  return true;
}

// Needs a loaded directory, an online client and a self contact whose GetShow is at least 1. A
// false return leaves entered_ unset, so a later call can still succeed; after the first success
// further calls do nothing.
bool Organization::EnterGroupChat() {
  if (entered_) {
    return true;
  }
  jwtalk::DataManager* model = client_ != nullptr ? client_->GetDataManager() : nullptr;
  const jwtalk::Buddy* self = model != nullptr ? model->GetSelf() : nullptr;
  if (root_.name.empty() || client_ == nullptr || client_->GetPumpState() != kPumpOnline ||
      self == nullptr || self->GetShow() < 1 || !IsValidJidNode(groupname_)) {
    return false;
  }
  entered_ = true;
  const std::string room = groupname_ + "@conference." + jwtalk::ChatServerDomain();
  const std::string topic = jwbase::AppConfig().GetString(kOrganizationDomainKey) + "/organzation";
  client_->StartGroupChat(room, topic, kOrganizationRoomType);
  return true;
}

void Organization::ForgetBuddies() {
  // Walks the tree with its own stack instead of recursion. The pointers stay good because no list
  // of units changes on the way.
  std::vector<OrganInfo*> units{&root_};
  while (!units.empty()) {
    OrganInfo* unit = units.back();
    units.pop_back();
    for (PersonInfo& person : unit->persons) {
      person.buddy = nullptr;
    }
    for (OrganInfo& sub : unit->units) {
      units.push_back(&sub);
    }
  }
}

// Searches depth first, a unit's persons before its sub-units, and stops at the first match;
// without one, person and unit keep their values.
bool Organization::FindPersonByBuddy(const jwtalk::Buddy* buddy, PersonInfo*& person,
                                     OrganInfo*& unit) {
  struct Search {
    static bool In(OrganInfo& here, const jwtalk::Buddy* buddy, PersonInfo*& person,
                   OrganInfo*& unit) {
      for (PersonInfo& p : here.persons) {
        if (p.buddy == buddy) {
          person = &p;
          unit = &here;
          return true;
        }
      }
      for (OrganInfo& sub : here.units) {
        if (In(sub, buddy, person, unit)) {
          return true;
        }
      }
      return false;
    }
  };
  // The null test is needed: after ForgetBuddies the persons' links are null, and a null buddy
  // would match the first person.
  return buddy != nullptr && Search::In(root_, buddy, person, unit);
}

}  // namespace contacts
