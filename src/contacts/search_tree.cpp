/*
 * Keeps right presses and releases from the result rows, leaving other events to BuddyTree.
 */
#include "contacts/search_tree.h"

namespace contacts {

bool SearchTree::SwallowMouse(ItemMouse event) {
  return event == ItemMouse::kRightDown || event == ItemMouse::kRightUp ||
         BuddyTree::SwallowMouse(event);
}

}  // namespace contacts
