// The contact lists' side of the Client: their interface, and the trees that log-out detaches.
#include "app/client.h"
#include "app/client_contacts_client.h"
#include "contacts/buddy_tree.h"

#include <algorithm>

namespace jwtalk {

contacts::ContactsClient& Client::GetContactsClient() { return *contacts_client_; }

void Client::RegisterBuddyTree(contacts::BuddyTree& tree) {
  std::erase_if(buddy_trees_, [](const QPointer<contacts::BuddyTree>& known) { return !known; });
  const bool known = std::any_of(buddy_trees_.begin(), buddy_trees_.end(),
                                 [&](const auto& entry) { return entry.data() == &tree; });
  if (!known) {
    buddy_trees_.emplace_back(&tree);
  }
}

void Client::DetachBuddyTrees() {
  for (const QPointer<contacts::BuddyTree>& tree : buddy_trees_) {
    if (tree) {
      tree->Detach();
    }
  }
}

}  // namespace jwtalk
