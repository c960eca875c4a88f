#pragma once

#include "contacts/buddy_tree.h"

namespace contacts {

// The result list under the friend search box: a BuddyTree in list and search mode whose rows
// are search rows. It has no context menu and ignores right clicks. UI thread only.
class SearchTree : public BuddyTree {
 public:
  using BuddyTree::BuddyTree;

 protected:
  bool SwallowMouse(ItemMouse event) override;
};

}  // namespace contacts
