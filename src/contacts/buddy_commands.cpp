// The commands of a buddy row: its context menu, the more button's menu and its delete action.
#include "appdata/translation_catalogue.h"
#include "config/user_config_manager.h"
#include "contacts/buddy_item.h"
#include "contacts/buddy_operations.h"
#include "contacts/buddy_tree.h"
#include "contacts/contact_prompts.h"
#include "contacts/contacts_client.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"

#include <QPointer>

namespace contacts {

namespace {

using appdata::Translate;

// Answers 0 for a null tree or one that is not a BuddyTree; Delete then goes by the group alone.
int ListKindOf(const ItemTree* tree) {
  const auto* buddy_tree = dynamic_cast<const BuddyTree*>(tree);
  return buddy_tree != nullptr ? buddy_tree->list_kind() : 0;
}

}  // namespace

// The high-definition switch of both row kinds.
void AddHeadSizeCommand(ContactsClient* client, appdata::MenuCmdList& list) {
  int size = 30;
  // Reading can also write: a signed-in user without this setting gets the default stored. When
  // the read fails, 30 stands, so the entry shows unchecked.
  if (client == nullptr || !client->GetUserConfig().GetUserValue("buddytree.headsize", size)) {
    size = 30;
  }
  appdata::SimpleMenuCmd cmd(
      Translate("Show the high defination picture(&H)"),
      [client] {
        // The client is held as a bare pointer, so it has to outlive the menu.
        if (client != nullptr) ToggleHeadSize(*client);
      },
      nullptr);
  cmd.check = size > 30 ? 1 : 0;
  list.Add(cmd);
}

appdata::IterateCallMenuCmd AddFriendCommand(const BuddyHandle& handle, QWidget* owner,
                                             const jwtalk::Buddy* buddy, bool blacklisted) {
  appdata::IterateCallMenuCmd add(Translate("Add friend(&A)"), handle.Bind(AddFriend));
  // Turns null when the widget is destroyed, so the message sent after the request never gets a
  // dangling parent.
  QPointer<QWidget> parent(owner);
  add.SetConfirm(parent, BuildBuddyPrompt(buddy, blacklisted));
  // Several rows share one question, so it is built without a particular buddy.
  add.SetMultiConfirm(BuildBuddyPrompt(nullptr, blacklisted));
  add.whenDone = [parent] {
    ShowMessage(parent,
                Translate("Friend request was sent. You will be friends if he/she accpets."));
  };
  return add;
}

void AddGroupRowCommands(ContactsClient* client, ItemTree* tree, appdata::MenuCmdList& list) {
  AddHeadSizeCommand(client, list);
  list.Add(appdata::SimpleMenuCmd("-", nullptr, nullptr));
  // The tree may be destroyed while the menu is open; both commands then do nothing.
  QPointer<ItemTree> owner(tree);
  list.Add(appdata::SimpleMenuCmd(
      Translate("Expand all groups"),
      [owner] {
        if (owner) owner->OpenDeep(0, true);
      },
      nullptr));
  list.Add(appdata::SimpleMenuCmd(
      Translate("Hide all groups"),
      [owner] {
        if (owner) owner->OpenDeep(0, false);
      },
      nullptr));
}

void BuddyItem::GetMenu(appdata::MenuCmdList& list) {
  // The actions are bound to this handle and not to the row. The buddy must not be null, while a
  // null client is accepted by the head size command.
  const BuddyHandle handle(client_, *buddy_, group_);
  list.Add(appdata::SimpleMenuCmd(Translate("Send instant messages(&S)"), handle.Bind(StartChat),
                                  buddy_));
  list.Add(
      appdata::SimpleMenuCmd(Translate("Enter Facebook (&I)"), handle.Bind(OpenProfile), buddy_));
  list.Add(appdata::SimpleMenuCmd("-", nullptr, nullptr));
  AddHeadSizeCommand(client_, list);
  list.Add(appdata::IterateCallMenuCmd(Translate("Refresh profile photo(&F)"),
                                       handle.Bind(RefreshPhoto)));
}

void BuddyItem::BuildOperationMenu(appdata::MenuCmdList& list) {
  jwtalk::DataManager* model = client_ != nullptr ? client_->GetDataManager() : nullptr;
  // Adds nothing without a client or data manager, or for a blacklisted buddy. That is why the
  // friend command below can pass false for blacklisted.
  if (model == nullptr || model->IsBlacklisted(buddy_)) {
    return;
  }
  const BuddyHandle handle(client_, *buddy_, group_);
  list.Add(appdata::SimpleMenuCmd(Translate("Send instant messages(&S)"), handle.Bind(StartChat),
                                  buddy_));
  if (model->IsStranger(buddy_)) {
    list.Add(AddFriendCommand(handle, tree(), buddy_, false));
  } else {
    list.Add(appdata::SimpleMenuCmd(Translate("View newsfeed"), handle.Bind(ViewNewsfeed), buddy_));
  }
}

// A row's group decides first, and the kind of list counts only for a row without one. A row with
// no group in a list of kind 1 is cleared from the recent contacts; in a list of kind 0 nothing
// happens.
void BuddyItem::Delete() {
  if (client_ == nullptr) {
    return;
  }
  const BuddyHandle handle(client_, *buddy_, group_);
  const int kind = ListKindOf(tree());
  // A missing group becomes an empty name here, so the last branch tests the pointer to tell it
  // from a real group.
  const std::string group = group_ != nullptr ? *group_ : std::string();
  if (group == jwtalk::kStrangersGroup || (group_ == nullptr && kind == 2)) {
    // The operation may take this row away, so it runs from the local handle and no member is used
    // after it.
    handle.Run(ClearFromStrangers);
  } else if (group == jwtalk::kRecentContactsGroup || (group_ == nullptr && kind == 1)) {
    handle.Run(ClearFromRecent);
  } else if (group == jwtalk::kBlacklistGroup) {
    handle.Run(RemoveFromBlacklist);
  } else if (group_ != nullptr) {
    handle.Run(RemoveFromGroup);
  }
}

}  // namespace contacts
