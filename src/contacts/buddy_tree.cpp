/*
 * Fills a contact tree from the data manager and keeps the two in step, either as groups with
 * their buddies or as one flat list. SetClient connects the signals of model and configuration and
 * starts a delayed first fill; Detach undoes all of it. ResetAll builds the rows, and from then on
 * the signal handlers add, refresh or remove single ones, with Accepts deciding which buddies get
 * in. SaveOpenedGroups and RestoreOpenedGroups carry open groups, cursor and scroll position
 * across a refill. Drags go through one process-wide list, which Drop tests while hovering and
 * acts on at release.
 */
#include "contacts/buddy_tree.h"

#include "appdata/translation_catalogue.h"
#include "base/event_trace.h"
#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "contacts/buddy_item.h"
#include "contacts/buddy_operations.h"
#include "contacts/contact_groups.h"
#include "contacts/contact_prompts.h"
#include "contacts/contacts_client.h"
#include "contacts/group_item.h"
#include "contacts/info_card_panel.h"
#include "ctrls/animator.h"
#include "net/logging.h"
#include "skin/bind/skin_items.h"
#include "storage/buddy.h"
#include "storage/group.h"
#include "ui/time_callback.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QScrollBar>

namespace contacts {

namespace {

using appdata::Translate;

constexpr int kFillTimer = 2;
constexpr int kScrollTimer = 3;
constexpr char kOpenedGroupsKey[] = "main-buddytree-opened-groups-";
constexpr char kScrollKey[] = "run.main-buddytree-scroll-pos";

// The one drag of the process, and the number that its clip carries: a clip with another
// number (or one made outside this process) is no drag of ours.
std::unique_ptr<BuddyTree::DragList> g_drag_list;
uint64_t g_drag_serial = 0;

const jwtalk::Group* GroupOf(jwtalk::DataManager& model, const std::string* name) {
  return name != nullptr ? model.FindGroup(*name) : nullptr;
}

}  // namespace

BuddyTree::BuddyTree(QWidget* parent) : ctrls::TimeAccumulateUserEvent<ItemTree>(parent) {
  stat_name = QStringLiteral("100187");
  SetUpdateMode(2);
  WhenCursor = [this] { RememberCursor(); };
  WhenDrag = [this] { StartDrag(); };
  viewport()->setAcceptDrops(true);
  glide_ = new ctrls::ScrollBarPosAnimator(verticalScrollBar(), ctrls::EaseInOut);
  glide_->SetParams(30, 8);
  glide_->SetAutoDelete(false);
  glide_->Bind();
  skin::ApplySkin<QWidget>(verticalScrollBar(), "ScrollBar");
}

BuddyTree::~BuddyTree() {
  Detach();
  WhenFilter = nullptr;
  WhenBuddyChosen = nullptr;
  WhenWheel = nullptr;
  WhenResetDone = nullptr;
}

jwtalk::DataManager* BuddyTree::model() const {
  return client_ != nullptr ? client_->GetDataManager() : nullptr;
}

void BuddyTree::SetClient(ContactsClient* client) {
  // Detaching first keeps a change of client from leaving the old one's signals connected; a null
  // client leaves the tree empty.
  Detach();
  client_ = client;
  if (client_ == nullptr) {
    return;
  }
  info_card_ = std::make_unique<InfoCardPanel>(this, client_);
  jwbase::AppConfig().changed.connect(this, &BuddyTree::OnConfigChanged);
  jwbase::UserConfig().changed.connect(this, &BuddyTree::OnConfigChanged);
  if (jwtalk::DataManager* data = model()) {
    data->SignalBuddyChanged.connect(this, &BuddyTree::OnBuddyChanged);
    data->SignalGroupChanged.connect(this, &BuddyTree::OnGroupChanged);
    // Both handlers hear the same signal: the first returns at once in list mode, the second
    // outside it.
    data->SignalBuddyGroupChanged.connect(this, &BuddyTree::OnBuddyGroupChanged);
    data->SignalBuddyGroupChanged.connect(this, &BuddyTree::OnListGroupChanged);
  }
  // The first fill waits 500 ms under its own timer id, so Detach can still cancel it.
  ui::SetTimeCallback(
      this, 500,
      [this] {
        ResetAll();
        RestoreOpenedGroups();
      },
      kFillTimer);
}

// Timers and signals stop before anything is freed, so no handler meets a half-cleared tree. The
// remembered cursor, the card and the rows point into the client's model, and all of them go
// before client_ does.
void BuddyTree::Detach() {
  ui::KillTimeCallback(this, kFillTimer);
  ui::KillTimeCallback(this, kScrollTimer);
  disconnect_all();
  if (g_drag_list && client_ != nullptr) {
    g_drag_list.reset();
  }
  remembered_ = {nullptr, nullptr};
  info_card_.reset();  // it shows a buddy of the model that goes
  Clear();
  client_ = nullptr;
}

bool BuddyTree::Accepts(const jwtalk::Buddy* buddy, const std::string* group) const {
  // Without a filter no buddy is accepted and the tree shows none, so WhenFilter must be set
  // before the first fill.
  return WhenFilter && WhenFilter(buddy, group);
}

void BuddyTree::AddListRow(jwtalk::Buddy* buddy) {
  if (search_mode_) {
    AddItem(0, SearchBuddyItem(buddy, nullptr, client_, 0, false, false));
  } else {
    // The recent list, kind 1, is the one ordered by time; the search rows above have neither rich
    // status nor more button.
    AddItem(0, BuddyItem(buddy, nullptr, client_, list_kind_ == 1 ? 1 : 0, true, true));
  }
}

void BuddyTree::AddRow(int parent, jwtalk::Buddy* buddy, const std::string* group) {
  if (group == nullptr) {
    AddListRow(buddy);
  } else {
    AddItem(parent, BuddyItem(buddy, group, client_, 0, true, true));
  }
}

void BuddyTree::AddGroupRow(const std::string* group) { AddItem(0, GroupItem(group, client_)); }

void BuddyTree::ResetAll() {
  net::LogLine(net::LogSeverity::kInfo) << "BuddyTree: reset all.";
  // The search list is refilled at every keystroke: the rows of buddies that still match stay.
  const bool keep_rows = list_mode_ && search_mode_;
  if (keep_rows) {
    BeginRefill();
  } else {
    Clear();
  }
  // The update mode is 0 while rows are added in bulk; the fill sorts with SortNow itself, and the
  // former mode is put back at the end.
  const int mode = update_mode();
  SetUpdateMode(0);
  jwtalk::DataManager* data = model();
  if (data != nullptr && list_mode_) {
    for (jwtalk::Buddy* buddy : ListCandidates()) {
      if (Accepts(buddy, nullptr) &&
          (!keep_rows || KeepItem(BuddyKey{buddy, nullptr}) == nullptr)) {
        AddRow(0, buddy, nullptr);
      }
    }
    if (keep_rows) {
      EndRefill(0);
    }
    SortNow(0);
  } else if (data != nullptr) {
    for (jwtalk::Group* group : data->GetUserGroups()) {
      AddGroupRow(&group->name);
    }
    SortNow(0);
    // Walks a copy of the child list, as the rows added and opened in the loop belong to the same
    // tree. Every group filled here ends up open; RestoreOpenedGroups, where it is called next,
    // sets each to its saved state.
    for (int node : std::vector<int>(GetChildren(0))) {
      const GroupItem* row = GetGroupItem(node);
      const jwtalk::Group* group = row != nullptr ? GroupOf(*data, row->GetGroupName()) : nullptr;
      if (group == nullptr) {
        continue;
      }
      for (jwtalk::Buddy* buddy : group->GetMembers()) {
        if (Accepts(buddy, &group->name)) {
          AddRow(node, buddy, &group->name);
        }
      }
      Open(node);
      SortNow(node);
    }
  }
  SetUpdateMode(mode);
  net::LogLine(net::LogSeverity::kInfo) << "BuddyTree: reset all done.";
}

// A search takes the members of the user groups, where a buddy in two groups comes up twice. Kind
// 1 lists recent contacts, kind 2 strangers, and any other kind what GetBuddies returns.
std::vector<jwtalk::Buddy*> BuddyTree::ListCandidates() const {
  jwtalk::DataManager* data = model();
  std::vector<jwtalk::Buddy*> buddies;
  if (data == nullptr) {
    return buddies;
  }
  if (search_mode_) {
    const std::vector<jwtalk::Group*> groups = data->GetUserGroups();
    size_t count = 0;
    for (const jwtalk::Group* group : groups) {
      count += group->members.size();
    }
    buddies.reserve(count);
    // One walk over each member set: they are trees, and inserting their range walks it twice.
    for (const jwtalk::Group* group : groups) {
      for (jwtalk::Buddy* buddy : group->members) {
        buddies.push_back(buddy);
      }
    }
  } else if (list_kind_ == 1) {
    buddies = data->GetRecentContactsGroup()->GetMembers();
  } else if (list_kind_ == 2) {
    buddies = data->GetStrangersGroup()->GetMembers();
  } else {
    buddies = data->GetBuddies();
  }
  return buddies;
}

GroupItem* BuddyTree::GetGroupItem(int node) const {
  return dynamic_cast<GroupItem*>(GetItem(node));
}

BuddyItem* BuddyTree::GetBuddyItem(int node) const {
  return dynamic_cast<BuddyItem*>(GetItem(node));
}

// --- the model's signals ---

void BuddyTree::UpdateRow(int parent, jwtalk::Buddy* buddy, const std::string* group) {
  // Brings one row into line with the filter: a row still accepted is refreshed and sorted again,
  // one no longer accepted is removed, and an accepted buddy without a row gets one. If the filter
  // hides offline buddies, one who comes online thus appears here. A parent of -1, meaning a group
  // without a row, adds nothing.
  ItemBase* row = FindItem(BuddyKey{buddy, group});
  const bool accepted = Accepts(buddy, group);
  if (row != nullptr && accepted) {
    row->Refresh();
    QueueSort(GetParent(row->node()), 100);
  } else if (row != nullptr) {
    RemoveItem(row->node());
  } else if (accepted && IsValid(parent)) {
    AddRow(parent, buddy, group);
    QueueSort(parent, 100);
  }
}

void BuddyTree::OnGroupChanged(jwtalk::Group* group, jwtalk::DataChangeType change) {
  if (list_mode_ || group == nullptr) {
    return;
  }
  const GroupKey key{&group->name};
  switch (change) {
    case jwtalk::kDataAdded:
      AddGroupRow(&group->name);
      break;
    case jwtalk::kDataRemoved:
      RemoveItem(key);
      break;
    case jwtalk::kDataChanged:
      if (ItemBase* row = FindItem(key)) {
        row->Refresh();
        QueueSort(row->node(), 100);
      }
      break;
  }
}

void BuddyTree::OnBuddyGroupChanged(jwtalk::Buddy* buddy, jwtalk::Group* group,
                                    jwtalk::DataChangeType change) {
  if (list_mode_ || group == nullptr) {
    return;
  }
  ItemBase* group_row = FindItem(GroupKey{&group->name});
  const int parent = group_row != nullptr ? group_row->node() : -1;
  switch (change) {
    case jwtalk::kDataAdded:
      if (parent > 0 && Accepts(buddy, &group->name)) {
        AddRow(parent, buddy, &group->name);
      }
      break;
    case jwtalk::kDataRemoved:
      if (ItemBase* row = FindItem(BuddyKey{buddy, &group->name})) {
        if (GetCursor() == row->node()) {
          SetCursor(-1);
        }
        RemoveItem(row->node());
      }
      break;
    case jwtalk::kDataChanged:
      UpdateRow(parent, buddy, &group->name);
      break;
  }
  if (group_row != nullptr) {
    group_row->Refresh();  // the counts beside the name
  }
}

void BuddyTree::OnBuddyChanged(jwtalk::Buddy* buddy, jwtalk::DataChangeType change) {
  if (!list_mode_ || buddy == nullptr) {
    return;
  }
  switch (change) {
    case jwtalk::kDataAdded:
      if (Accepts(buddy, nullptr)) {
        AddRow(0, buddy, nullptr);
      }
      break;
    case jwtalk::kDataRemoved:
      RemoveItem(BuddyKey{buddy, nullptr});
      break;
    case jwtalk::kDataChanged:
      UpdateRow(0, buddy, nullptr);
      break;
  }
}

void BuddyTree::OnListGroupChanged(jwtalk::Buddy* buddy, jwtalk::Group* group,
                                   jwtalk::DataChangeType change) {
  if (!list_mode_ || group == nullptr) {
    return;
  }
  if ((list_kind_ == 1 && group->name == jwtalk::kRecentContactsGroup) ||
      (list_kind_ == 2 && group->name == jwtalk::kStrangersGroup)) {
    OnBuddyChanged(buddy, change);
    ResetAll();
  }
}

void BuddyTree::OnConfigChanged(const std::string& key, const std::string& /*value*/) {
  if (client_ == nullptr) {
    return;
  }
  jwtalk::UserConfigManager& config = client_->GetUserConfig();
  if (key == config.MakeKey("buddytree.show-offline")) {
    // Saved before the reset, since ResetAll opens every group and would lose which ones were
    // closed.
    SaveOpenedGroups();
    ResetAll();
    RestoreOpenedGroups();
  } else if (key == config.MakeKey("buddytree.headsize")) {
    // Row heights depend on the head size, so the lines are brought up to date before each row is
    // refreshed. The loop starts at 1, past the root's line.
    MarkDirty(0);
    UpdateLines();
    for (int line = 1; line < GetLineCount(); ++line) {
      if (ItemBase* item = GetItem(GetLineNode(line))) {
        item->Refresh();
      }
    }
  } else if (!list_mode_ && key == "buddytree.single-group") {
    if (GroupItem* row = GetGroupItem(GetCursor())) {
      row->ApplySingleGroup();
    }
  }
}

// --- open groups, cursor and scroll ---

void BuddyTree::RememberCursor() {
  if (list_mode_) {
    return;
  }
  const int cursor = GetCursor();
  // A group row is kept as {null, name}, a buddy row as {buddy, name}, and no row as two nulls;
  // RestoreOpenedGroups tells them apart by this.
  remembered_ = {nullptr, nullptr};
  if (cursor <= 0) {
    return;
  }
  if (const GroupItem* group = GetGroupItem(cursor)) {
    remembered_ = {nullptr, group->GetGroupName()};
  } else if (const BuddyItem* row = GetBuddyItem(cursor)) {
    remembered_ = {row->GetBuddy(), row->GetGroupName()};
  }
}

void BuddyTree::SaveOpenedGroups() {
  if (list_mode_ || client_ == nullptr) {
    return;
  }
  RememberCursor();
  jwtalk::UserConfigManager& config = client_->GetUserConfig();
  // By text prefix: a group name is no dotted step of the key.
  std::vector<std::string> recorded;
  const std::string prefix = config.MakeKey(kOpenedGroupsKey);
  // The keys are collected first and removed afterwards, because removing while walking the
  // entries would disturb the walk. Dropping all old marks also forgets groups that are now closed
  // or gone, as a missing mark reads as closed.
  for (const auto& [key, value] : jwbase::UserConfig().Entries()) {
    if (key.compare(0, prefix.size(), prefix) == 0) {
      recorded.push_back(key);
    }
  }
  for (const std::string& key : recorded) {
    jwbase::UserConfig().RemoveBranch(key);
  }
  for (int node : GetChildren(0)) {
    const GroupItem* row = GetGroupItem(node);
    if (row != nullptr && IsOpen(node)) {
      config.SetUserValue(kOpenedGroupsKey + *row->GetGroupName(), true);
    }
  }
  jwbase::AppConfig().SetValue(kScrollKey, GetScroll());
}

void BuddyTree::RestoreOpenedGroups() {
  if (list_mode_ || client_ == nullptr) {
    return;
  }
  jwtalk::UserConfigManager& config = client_->GetUserConfig();
  for (int node : GetChildren(0)) {
    if (const GroupItem* row = GetGroupItem(node)) {
      const std::string key = kOpenedGroupsKey + *row->GetGroupName();
      Open(node, config.Has(key) && config.GetBool(key));
    }
  }
  // Rows may have been made anew since the cursor was remembered, so it is found again by key, not
  // by node.
  const auto [buddy, group] = remembered_;
  if (buddy == nullptr && group != nullptr) {
    if (const ItemBase* row = FindItem(GroupKey{group})) {
      SetCursor(row->node());
    }
  } else if (buddy != nullptr && group != nullptr) {
    if (const ItemBase* row = FindItem(BuddyKey{buddy, group})) {
      SetCursor(row->node());
    }
  } else if (buddy != nullptr) {
    SetCursor(-1);
  }
  int scroll = 0;
  if (jwbase::AppConfig().GetValue(kScrollKey, scroll)) {
    ui::SetTimeCallback(
        this, 0, [this, scroll] { ScrollTo(scroll); }, kScrollTimer);
  }
}

// --- menu and mouse ---

void BuddyTree::GetSelectionMenu(appdata::MenuCmdList& list) {
  ItemTree::GetSelectionMenu(list);
  if (list.commands().empty() || GetSelectedItems().empty() || client_ == nullptr) {
    return;
  }
  list.Add(appdata::SimpleMenuCmd("-", nullptr, nullptr));
  ContactsClient* client = client_;
  // The state is read when the menu is built, and the command sets its opposite. OnConfigChanged
  // hears of it and refills the tree, so nothing else is done here.
  const bool show_offline = client->GetUserConfig().GetBool("buddytree.show-offline");
  appdata::SimpleMenuCmd online_only(
      Translate("Only show online friends(&O)"),
      [client, show_offline] {
        client->GetUserConfig().SetUserValue("buddytree.show-offline",
                                             std::string(show_offline ? "0" : "1"));
      },
      nullptr);
  online_only.check = show_offline ? 0 : 1;
  list.Add(online_only);
}

void BuddyTree::HoldScrollGlide(bool hold) {
  if (glide_) {
    glide_->SetHold(hold);
  }
}

void BuddyTree::paintEvent(QPaintEvent* event) {
  TimeAccumulateUserEvent<ItemTree>::paintEvent(event);
  if (jwbase::EventTraceOn() && !list_mode_ && !search_mode_) {
    jwbase::TraceEvent("friend-list-painted", static_cast<int64_t>(CountItems<BuddyKey>()));
  }
}

bool BuddyTree::SwallowMouse(ItemMouse event) {
  return event == ItemMouse::kWheel && WhenWheel && WhenWheel();
}

// --- drag and drop ---

const BuddyTree::DragList* BuddyTree::CurrentDragList() { return g_drag_list.get(); }

// Rows drag together only if all are buddies of one class. A system group's name is its own class,
// while ordinary groups and flat lists count as the friends group. Rows from two ordinary groups
// thus go together, but mixing in a row of another system group starts no drag.
void BuddyTree::StartDrag() {
  const std::vector<ItemBase*> rows = GetSelectedItems();
  if (rows.empty() || g_drag_list) {
    return;
  }
  DragList list;
  std::string drag_class;
  for (ItemBase* item : rows) {
    const auto* row = dynamic_cast<BuddyItem*>(item);
    if (row == nullptr) {
      return;
    }
    const std::string* group = row->GetGroupName();
    const std::string cls =
        group != nullptr && jwtalk::IsSystemGroup(*group) ? *group : jwtalk::kMyFriendsGroup;
    if (!drag_class.empty() && cls != drag_class) {
      return;
    }
    drag_class = cls;
    // Jid and group name are kept as text, because rows and buddies may go while the drag runs.
    list.emplace_back(row->GetBuddy()->jid.Str(), group != nullptr ? *group : std::string());
  }
  g_drag_list = std::make_unique<DragList>(std::move(list));
  const uint64_t serial = ++g_drag_serial;

  // Saved before the groups are closed for the drag, so that RestoreOpenedGroups can open the same
  // ones again.
  SaveOpenedGroups();
  ClearSelection();
  SetCursor(0);
  setToolTip(QString());
  if (!list_mode_) {
    for (int node : GetChildren(0)) {
      Close(node);
    }
  }
  auto* data = new QMimeData;
  data->setData(kBuddyTreeDragFormat, QByteArray::number(qulonglong(serial)));
  // exec() runs an event loop in which the tree itself may be destroyed, so members are touched
  // afterwards only if it is still there.
  QPointer<BuddyTree> alive(this);
  if (WhenRunDrag) {
    WhenRunDrag(data);
    delete data;
  } else {
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  }
  // Must be cleared: StartDrag refuses to start while a list exists.
  g_drag_list.reset();
  if (alive) {
    remembered_ = {nullptr, nullptr};
    RestoreOpenedGroups();
  }
}

// Works in two passes. The first checks the drag and counts the entries that may go to the target,
// and one forbidden entry refuses the whole drop; with paste false the count is the answer, which
// serves the hover test. The second pass carries the entries out. The result stays the count of
// the first pass, even when the user says no to a question.
int BuddyTree::Drop(int target, const QMimeData* data, bool copy, bool paste) {
  jwtalk::DataManager* model_now = model();
  // An empty group name means the drag began in a flat list, which cannot be dropped on a group.
  // The serial must match the latest drag, so an old clip is refused.
  if (list_mode_ || model_now == nullptr || !g_drag_list || g_drag_list->empty() ||
      g_drag_list->front().second.empty() || data == nullptr ||
      data->data(kBuddyTreeDragFormat) != QByteArray::number(qulonglong(g_drag_serial))) {
    return 0;
  }
  const GroupItem* target_row = GetGroupItem(target);
  if (target <= 0 || target_row == nullptr) {
    return 0;
  }
  const std::string target_name = *target_row->GetGroupName();
  const GroupKind target_kind = GroupKindOf(target_name);
  if (target_kind == kRecent) {
    return 0;
  }
  if (copy &&
      (target_kind == kStrangers || target_kind == kBlacklist || target_kind == kMyFriends)) {
    return 0;
  }
  int passed = 0;
  // A copy, because Detach can drop the shared list while a question is open.
  const DragList entries = *g_drag_list;
  for (const auto& [jid, group_name] : entries) {
    jwtalk::Buddy* buddy = model_now->GetBuddy(jid);
    const jwtalk::Group* source = model_now->FindGroup(group_name);
    if (buddy == nullptr || source == nullptr) {
      continue;
    }
    const GroupKind source_kind = GroupKindOf(group_name);
    if (source_kind == kRecent) {
      return 0;
    }
    if (copy &&
        (source_kind == kStrangers || source_kind == kBlacklist || source_kind == kMyFriends)) {
      return 0;
    }
    // Going to the friends group posts an empty group list, which would take the buddy out of all
    // other groups, so a buddy in more than one is refused.
    if (target_kind == kMyFriends && model_now->GetGroupsOfBuddy(buddy).size() > 1) {
      return 0;
    }
    ++passed;
  }
  if (!paste || passed == 0) {
    return passed;
  }

  // The questions name the buddy when one entry passed, else " these contacts".
  bool asked = false;
  // One question covers the whole drop: after a yes the later entries pass without asking, and a
  // no ends the loop at every caller.
  auto ask_once = [&](const std::string& question) {
    if (asked) {
      return true;
    }
    asked = true;
    return AskYesNo(this, question);
  };
  for (const auto& [jid, group_name] : entries) {
    // A question lets events run, so model, buddy, group and row are all looked up again for each
    // entry.
    jwtalk::DataManager* data_now = model();
    if (data_now == nullptr) {
      break;  // logged out during a question
    }
    jwtalk::Buddy* buddy = data_now->GetBuddy(jid);
    const jwtalk::Group* source = data_now->FindGroup(group_name);
    if (buddy == nullptr || source == nullptr ||
        FindItem(BuddyKey{buddy, &source->name}) == nullptr) {
      continue;
    }
    const jwtalk::Buddy* named = passed == 1 ? buddy : nullptr;
    const BuddyHandle handle(client_, *buddy, &source->name);
    if (target_kind == kBlacklist) {
      if (data_now->IsBlacklisted(buddy)) {
        continue;
      }
      if (!ask_once(BlacklistQuestion(named))) {
        break;
      }
      handle.Run(MoveToBlacklist);
    } else if (target_kind == kStrangers) {
      // On the strangers group a blacklisted buddy is released and a friend is unfriended; anyone
      // else is left as is.
      if (data_now->IsBlacklisted(buddy)) {
        if (!ask_once(UnblacklistQuestion(named))) {
          break;
        }
        handle.Run(RemoveFromBlacklist);
      } else if (data_now->IsFriend(buddy)) {
        if (!ask_once(UnfriendQuestion(named))) {
          break;
        }
        handle.Run(Unfriend);
      }
    } else if (data_now->IsFriend(buddy)) {
      handle.Run(
          [&target_name, copy](const BuddyTarget& t) { CopyOrMoveToGroup(t, target_name, copy); });
    } else {
      // Someone who is not a friend gets a friend request instead of a move; a friend, above, is
      // moved or copied without a question.
      if (!ask_once(BuildBuddyPrompt(named, data_now->IsBlacklisted(buddy)))) {
        break;
      }
      handle.Run(AddFriend);
    }
  }
  return passed;
}

void BuddyTree::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasFormat(kBuddyTreeDragFormat) && g_drag_list) {
    event->acceptProposedAction();
  }
}

void BuddyTree::dragMoveEvent(QDragMoveEvent* event) {
  const int line = FindLineAt(event->position().toPoint().y());
  // Ctrl asks for a copy. The trial call with paste false changes nothing and shows the user
  // beforehand whether a drop here would be taken.
  const bool copy = event->modifiers() & Qt::ControlModifier;
  if (line > 0 && Drop(GetLineNode(line), event->mimeData(), copy, false) > 0) {
    event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void BuddyTree::dropEvent(QDropEvent* event) {
  const int line = FindLineAt(event->position().toPoint().y());
  const bool copy = event->modifiers() & Qt::ControlModifier;
  if (line > 0 && Drop(GetLineNode(line), event->mimeData(), copy, true) > 0) {
    event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

// --- options ---

void BuddyTree::SetListMode(bool list_mode) {
  const bool changed = list_mode_ != list_mode;
  list_mode_ = list_mode;
  // Before a client is set only the option is stored; the first fill uses it.
  if (changed && client_ != nullptr) {
    Rebuild();
  }
}

void BuddyTree::SetListKind(int kind) {
  const bool changed = list_kind_ != kind;
  list_kind_ = kind;
  if (changed && client_ != nullptr) {
    Rebuild();
  }
}

void BuddyTree::SetSearchMode(bool search_mode) {
  const bool changed = search_mode_ != search_mode;
  search_mode_ = search_mode;
  if (changed && client_ != nullptr) {
    Rebuild();
  }
}

// ResetAll alone would keep matching rows in a search list, and a kept row has the rich status,
// more button and order it was made with.
void BuddyTree::Rebuild() {
  Clear();  // rows made for the other options must not be kept
  ResetAll();
}

}  // namespace contacts
