/*
 * Lets the head-image downloaders read and write contact photos without knowing the contact model.
 * Photo access and additions ask the Client for its current DataManager each time, so no model is
 * cached here, and a missing one yields an empty answer or no action. Changes travel the other
 * way: Bind connects to a model's buddy signal, and OnBuddyChanged passes it on as bare JID text
 * and an integer.
 */
#include "app/client_head_directory.h"

#include "app/client.h"
#include "social/fb_data_manager.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"

namespace jwtalk {

// Disconnecting first leaves at most one model connected, so binding the next account cannot
// deliver changes twice or from the old one. Null just unbinds.
void ClientHeadDirectory::Bind(DataManager* data) {
  disconnect_all();
  if (data != nullptr) {
    data->SignalBuddyChanged.connect(this, &ClientHeadDirectory::OnBuddyChanged);
  }
}

void ClientHeadDirectory::OnBuddyChanged(Buddy* buddy, DataChangeType change) {
  if (buddy != nullptr) {
    SignalContactChanged(buddy->jid.BareJid().Str(), static_cast<int>(change));
  }
}

std::optional<std::string> ClientHeadDirectory::ContactPhoto(const std::string& bare_jid) {
  DataManager* data = client_.GetDataManager();
  const Buddy* buddy = data != nullptr ? data->GetBuddy(bare_jid) : nullptr;
  // nullopt means an unknown contact, while a known contact without a photo gives an empty string
  // inside the optional.
  return buddy != nullptr ? std::optional<std::string>(buddy->photo) : std::nullopt;
}

void ClientHeadDirectory::SetContactPhoto(const std::string& bare_jid, const std::string& url) {
  DataManager* data = client_.GetDataManager();
  const Buddy* buddy = data != nullptr ? data->GetBuddy(bare_jid) : nullptr;
  if (buddy == nullptr) {
    return;
  }
  Buddy copy;
  // Copies only the BuddyValues part, and the photo is changed on that copy, so the stored buddy
  // is altered solely through UpdateBuddy.
  static_cast<BuddyValues&>(copy) = *buddy;
  copy.photo = url;
  data->UpdateBuddy(copy);
}

std::optional<jwbase::HeadImageDirectory::User> ClientHeadDirectory::LookupUser(std::int64_t uid) {
  // The id of a chat node: negated, as the social network's records keep their ids.
  const kerv::FBUserRecord* user = kerv::FBDataManager::Instance().LookupUser(uid);
  if (user == nullptr) {
    return std::nullopt;
  }
  return User{user->name, user->pic_square};
}

void ClientHeadDirectory::AddContact(const std::string& bare_jid, const User& user,
                                     const std::string& group) {
  DataManager* data = client_.GetDataManager();
  if (data == nullptr) {
    return;
  }
  Buddy record{net::Jid(bare_jid)};
  record.UpdateName(user.name);
  record.photo = user.head_url;
  (void)data->AddBuddyWithGroup(record, group);
}

void ClientHeadDirectory::RefreshVCardIfStale(const std::string& bare_jid) {
  (void)client_.RefreshVCardIfStale(net::Jid(bare_jid));
}

}  // namespace jwtalk
