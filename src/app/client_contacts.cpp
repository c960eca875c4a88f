// The contact lists' side of the Client: their interface, the trees and feed lists that
// log-out detaches and the organization's directory.
#include "app/client.h"
#include "app/client_contacts_client.h"
#include "config/config_impl.h"
#include "contacts/buddy_tree.h"
#include "contacts/organ_tree.h"
#include "contacts/organization.h"
#include "feed/feed_list.h"

#include <algorithm>

namespace jwtalk {

namespace {

template <typename Tree>
void Remember(std::vector<QPointer<Tree>>& trees, Tree& tree) {
  std::erase_if(trees, [](const QPointer<Tree>& known) { return !known; });
  const bool known = std::any_of(trees.begin(), trees.end(),
                                 [&](const auto& entry) { return entry.data() == &tree; });
  if (!known) {
    trees.emplace_back(&tree);
  }
}

bool OrganizationConfigured() {
  return !jwbase::AppConfig().GetString(contacts::kOrganizationKey).empty();
}

}  // namespace

contacts::ContactsClient& Client::GetContactsClient() { return *contacts_client_; }

void Client::RegisterBuddyTree(contacts::BuddyTree& tree) { Remember(buddy_trees_, tree); }

void Client::RegisterOrganTree(contacts::OrganTree& tree) { Remember(organ_trees_, tree); }

void Client::RegisterFeedList(FeedList& list) { Remember(feed_lists_, list); }

void Client::EndFeedSession() {
  for (const QPointer<FeedList>& list : feed_lists_) {
    if (list) {
      list->Detach();
    }
  }
  feed_session_.reset();
}

void Client::DetachContactLists() {
  for (const QPointer<contacts::BuddyTree>& tree : buddy_trees_) {
    if (tree) {
      tree->Detach();
    }
  }
  // An organization tree's persons drop their contacts with it.
  for (const QPointer<contacts::OrganTree>& tree : organ_trees_) {
    if (tree) {
      tree->Detach();
    }
  }
}

void Client::LoadOrganization() {
  if (!OrganizationConfigured()) {
    return;
  }
  if (!organization_) {
    organization_ = std::make_unique<contacts::Organization>(contacts_client_.get());
  }
  // Also at later sign-ons: a download that failed before is tried again; a loaded directory
  // starts nothing.
  (void)organization_->Request(login_.jid);
  organization_->Reset();
}

void Client::EnterOrganizationRoom() {
  if (organization_ && OrganizationConfigured()) {
    (void)organization_->EnterGroupChat();
  }
}

}  // namespace jwtalk
