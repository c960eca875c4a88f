/*
 * Draws a group's row in the contact tree, opens and closes it on a click, and runs its menu and
 * the small editor for new names. The row keeps only a pointer to the group's name and looks the
 * group up in the data manager whenever it needs the members. A menu command finds the row again
 * and opens the editor; the accepted text is trimmed and checked, then a rename goes out through
 * the client and a new group goes to the data manager. A row has at most one editor, and
 * CloseNameEdit ends both it and the timer that watches it.
 */
#include "contacts/group_item.h"

#include "appdata/translation_catalogue.h"
#include "config/user_config_manager.h"
#include "contacts/contact_prompts.h"
#include "contacts/contacts_client.h"
#include "contacts/group_name_edit.h"
#include "contacts/row_images.h"
#include "ctrls/animator.h"
#include "skin/data_loader.h"
#include "skin/framework_styles.h"
#include "storage/data_manager.h"
#include "storage/group.h"

#include <QPainter>
#include <QPointer>
#include <QScrollBar>

namespace contacts {

namespace {

using appdata::Translate;

constexpr int kEditCheckTimer = 2;

// Names the user gave are shown as typed: escaped, or inside a raw block without its
// delimiter byte.
std::string WithoutRawDelimiter(std::string text) {
  std::erase(text, '\x01');
  return text;
}

}  // namespace

// The name is not copied, so the string must outlive the row. The kind is worked out once here and
// does not follow later changes.
GroupItem::GroupItem(const std::string* group, ContactsClient* client)
    : group_(group), kind_(GroupKindOf(*group)), client_(client) {}

// The copy shares the name and the client but starts without an editor, because edit_ has a single
// owner.
GroupItem::GroupItem(const GroupItem& other)
    : Item<GroupKey>(other),
      BuddyOrGroupItem(other),
      group_(other.group_),
      kind_(other.kind_),
      client_(other.client_) {}

GroupItem::~GroupItem() {
  // CloseNameEdit only schedules the editor's deletion, so the widget can outlive this row for a
  // while.
  if (edit_) {
    edit_->WhenAccept = nullptr;  // they reach this row
    edit_->WhenCancel = nullptr;
  }
  CloseNameEdit();
}

QImage GroupItem::GetImage() const {
  return GroupMark(tree() != nullptr && tree()->IsOpen(node()));
}

QSize GroupItem::GetImageSize() const { return GetImage().size(); }

// A group "Work" with 12 members, 3 of them online, reads "Work  (3/12)". Without a client, data
// manager or matching group both counts are 0.
std::string GroupItem::GetText() const {
  jwtalk::DataManager* model = client_ != nullptr ? client_->GetDataManager() : nullptr;
  const jwtalk::Group* group = model != nullptr ? model->FindGroup(*group_) : nullptr;
  const int online = group != nullptr ? group->CountOnline() : 0;
  const int members = group != nullptr ? int(group->members.size()) : 0;
  return *group_ + "  (" + std::to_string(online) + "/" + std::to_string(members) + ")";
}

std::string GroupItem::GetTip() const {
  return Translate(tree() != nullptr && tree()->IsOpen(node()) ? "Hide the group"
                                                               : "Expand the group");
}

QFont GroupItem::GetFont() const {
  QFont font = skin::StandardFont();
  font.setBold(true);
  font.setPixelSize(12);
  return font;
}

void GroupItem::Paint(QPainter& painter, const QRect& content, const RowStyle& style) {
  PaintContent(painter, content, CountsSelected(style) ? GetInk() : QColor(168, 168, 168));
}

void GroupItem::MouseEvent(ItemMouse event, QPoint pos, Qt::KeyboardModifiers keys) {
  ItemBase::MouseEvent(event, pos, keys);
  if ((event == ItemMouse::kLeftUp || event == ItemMouse::kLeftDouble) && tree() != nullptr) {
    tree()->Open(node(), !tree()->IsOpen(node()));
    // The tip depends on the open state that has just changed, so it is set again.
    tree()->setToolTip(QString::fromStdString(GetTip()));
    ApplySingleGroup();
  }
}

void GroupItem::ApplySingleGroup() {
  ItemTree* owner = tree();
  if (owner == nullptr || client_ == nullptr ||
      !client_->GetUserConfig().GetBool("buddytree.single-group")) {
    return;
  }
  const int cursor = owner->GetCursor();
  const int y0 = owner->GetLineRect(owner->GetNodeLine(cursor)).top();
  for (int child : owner->GetChildren(0)) {
    if (child != cursor) {
      owner->Close(child);
    }
  }
  // Closing groups above the cursor row moves it up in the list, and the scroll position follows
  // by the same amount. If its top goes from 300 to 180, the scroll changes by -120 and the row
  // stays in place on screen.
  const int y1 = owner->GetLineRect(owner->GetNodeLine(cursor)).top();
  owner->ScrollTo(owner->GetScroll() + y1 - y0);
}

// --- commands ---

void GroupItem::GetMenu(appdata::MenuCmdList& list) {
  AddGroupRowCommands(client_, tree(), list);
  QPointer<ItemTree> owner(tree());
  list.Add(appdata::SimpleMenuCmd("-", nullptr, nullptr));
  // The row is looked up again by its group's name when a command runs.
  const std::string name = *group_;
  ContactsClient* client = client_;
  // Wraps a method of this class as a menu action. The action captures copies and never `this`, as
  // the row may be gone by the time the user picks a command; the QPointer turns null if the tree
  // is destroyed.
  auto on_row = [owner, client, name](void (GroupItem::*op)()) {
    return [owner, client, name, op] {
      jwtalk::DataManager* model = client != nullptr ? client->GetDataManager() : nullptr;
      const jwtalk::Group* group = model != nullptr ? model->FindGroup(name) : nullptr;
      if (!owner || group == nullptr) {
        return;
      }
      // GroupKey holds a pointer to a name, so it gets the model's own string. If no group row is
      // found, the command does nothing.
      if (auto* row = dynamic_cast<GroupItem*>(owner->FindItem(GroupKey{&group->name}))) {
        (row->*op)();
      }
    };
  };
  list.Add(
      appdata::SimpleMenuCmd(Translate("Add group(&C)"), on_row(&GroupItem::BeginCreate), nullptr));
  // Only ordinary groups can be renamed or deleted. The recent and stranger groups can be emptied
  // instead, through the client alone, so those actions need no row.
  if (kind_ == kOrdinaryGroup) {
    list.Add(
        appdata::SimpleMenuCmd(Translate("Rename(&R)"), on_row(&GroupItem::BeginRename), group_));
    list.Add(
        appdata::SimpleMenuCmd(Translate("Delete group(&D)"), on_row(&GroupItem::Delete), group_));
  }
  // "Empty list" has no catalogue entry with its access key: the key is added to the text.
  const std::string empty_list = Translate("Empty list") + "(&C)";
  if (kind_ == kRecent) {
    list.Add(appdata::SimpleMenuCmd(
        empty_list,
        [client] {
          if (client && client->GetDataManager()) client->GetDataManager()->ClearRecentContacts();
        },
        group_));
  } else if (kind_ == kStrangers) {
    list.Add(appdata::SimpleMenuCmd(
        empty_list,
        [client] {
          if (client && client->GetDataManager()) client->GetDataManager()->ClearStrangers();
        },
        group_));
  }
}

void GroupItem::Delete() {
  jwtalk::DataManager* model = client_ != nullptr ? client_->GetDataManager() : nullptr;
  const jwtalk::Group* group = model != nullptr ? model->FindGroup(*group_) : nullptr;
  if (group == nullptr) {
    return;
  }
  if (!group->members.empty()) {
    // The \1 bytes in the two texts open and close a raw block, so a \1 inside the name would end
    // it early.
    ShowMessage(tree(), Translate("\1Group\"") + WithoutRawDelimiter(*group_) +
                            Translate("\" is not an empty group, you can not delete it\1"));
    return;
  }
  // The name is passed as a copy because the string behind group_ may go away with the group.
  model->RemoveGroup(std::string(*group_));  // the row goes with the group's signal
}

void GroupItem::BeginRename() {
  OpenNameEdit(Translate("Modify group\"") + *group_ + Translate("\" as"), *group_,
               [this](const std::string& text) { OnRenameAccepted(text); });
}

void GroupItem::BeginCreate() {
  OpenNameEdit(Translate("Create a new group:"), "",
               [this](const std::string& text) { OnCreateAccepted(text); });
}

void GroupItem::OpenNameEdit(const std::string& prompt, const std::string& initial,
                             std::function<void(const std::string&)> accept) {
  // Ends an editor that is still open, together with its timer, before a new one takes its place.
  CloseNameEdit();
  ItemTree* owner = tree();
  if (owner == nullptr) {
    return;
  }
  edit_ = std::make_unique<GroupNameEdit>(owner, prompt, initial);
  GroupNameEdit* edit = edit_.get();
  // This callback is stored in the editor itself. CloseNameEdit defers the deletion and empties
  // edit_, so `accept` stays valid here, even if it destroys the row: the destructor then finds no
  // editor whose callbacks it would clear.
  edit->WhenAccept = [this, edit, accept] {
    const std::string name = edit->Name();
    CloseNameEdit();  // first: the callback may remove this row
    accept(name);
  };
  edit->WhenCancel = [this] { CloseNameEdit(); };
  const QRect top = owner->window()->frameGeometry();
  // Centres the editor on the top-level window: with left 100 and width 800, x is 100 + (800 -
  // 200) / 2 = 400.
  const QRect target(top.left() + (top.width() - 200) / 2, top.top() + (top.height() - 90) / 2, 200,
                     90);
  // Starts as a 10 by 10 square in the middle of the target, from which the animation grows it.
  edit->setGeometry(QRect(target.center() - QPoint(5, 5), QSize(10, 10)));
  edit->show();
  edit->activateWindow();
  edit->field().setFocus();
  auto* grow = new ctrls::MotionAnimator(edit, ctrls::EaseInOut);
  grow->from = edit->geometry();
  grow->target = target;
  grow->SetParams(30, 8);
  // The steps stop short of the target; the finish puts the editor there.
  QPointer<GroupNameEdit> grown(edit);
  grow->WhenFinish = [grown, target] {
    if (grown) grown->setGeometry(target);
  };
  grow->Start();
  // Closes the editor once its window is no longer the active one. CloseNameEdit then kills this
  // timer from inside its own callback.
  SetItemTimer(kEditCheckTimer, -200, [this] {
    if (edit_ && !edit_->isActiveWindow()) {
      CloseNameEdit();
    }
  });
}

// Can be called when no editor is open; it then only kills the timer.
void GroupItem::CloseNameEdit() {
  KillItemTimer(kEditCheckTimer);
  if (edit_) {
    // Later: this may run inside one of the editor's callbacks. Hidden, it takes no input.
    GroupNameEdit* edit = edit_.release();
    edit->hide();
    edit->deleteLater();
  }
}

// Shows why `name` cannot name a group, or answers true. `reserved` refuses "我的好友" too.
bool GroupItem::AcceptsNewName(const std::string& name, bool reserved) {
  // The first failed test shows its message and ends the check. The client and data manager are
  // used without a null test, so both callers must check them first.
  if (name.empty()) {
    ShowMessage(tree(), Translate("Failed to rename the group, a blank name is not acceptable!"));
  } else if (reserved ? IsReservedGroupName(name) : jwtalk::IsSystemGroup(name)) {
    ShowMessage(tree(),
                Translate("Failed to rename the group, the name you entered can't be used!"));
  } else if (client_->GetDataManager()->FindGroup(name) != nullptr) {
    ShowMessage(tree(), Translate("Failed to rename the group, a group with the same name is "
                                  "already existed!"));
  } else {
    return true;
  }
  return false;
}

void GroupItem::OnRenameAccepted(const std::string& text) {
  const std::string name = TrimBlanks(text);
  // An unchanged name ends quietly here; otherwise the duplicate test would find this very group
  // and show an error.
  if (name == *group_ || client_ == nullptr || client_->GetDataManager() == nullptr) {
    return;
  }
  if (AcceptsNewName(name, false)) {
    // The model is not touched here; the old and new names go out as a roster update.
    client_->SendRosterUpdate(*group_, name);
  }
}

void GroupItem::OnCreateAccepted(const std::string& text) {
  const std::string name = TrimBlanks(text);
  if (client_ == nullptr || client_->GetDataManager() == nullptr) {
    return;
  }
  if (AcceptsNewName(name, true)) {
    // Unlike a rename, a new group is added to the data manager directly, with no roster update
    // from here.
    client_->GetDataManager()->AddGroup(name);
  }
}

}  // namespace contacts
