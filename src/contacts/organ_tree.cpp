/*
 * Fills the organization list from the client's directory and keeps it in step with search,
 * settings and contact changes. Load asks the directory; when it is not there yet, a notice row
 * waits for OnLoaded, and both ways end in Populate. Populate links persons to contacts, counts
 * the visible ones and adds rows; Rebuild repeats the last two steps with the current filter.
 * Detach undoes all of this, so a later Load with a new client starts afresh. The rows point into
 * the directory's own tree, which therefore has to stay in place while they exist.
 */
#include "contacts/organ_tree.h"

#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "contacts/buddy_tree.h"
#include "contacts/contacts_client.h"
#include "contacts/info_card_panel.h"
#include "contacts/organ_items.h"
#include "contacts/organization.h"
#include "net/jid.h"
#include "skin/bind/skin_items.h"
#include "storage/buddy.h"
#include "storage/chat_domains.h"

#include <QDrag>
#include <QMimeData>
#include <QScrollBar>

namespace contacts {

namespace {

constexpr int kLevelIndent = 16;

// The one drag of this tree kind in the process, alive while the drag lasts.
std::unique_ptr<OrganTree::DragList> g_organ_drag;

}  // namespace

OrganTree::OrganTree(ContactsClient* client, QWidget* parent)
    : ctrls::TimeAccumulateUserEvent<ItemTree>(parent), client_(client) {
  stat_name = QStringLiteral("100183");
  level_indent = kLevelIndent;
  WhenDrag = [this] { OnDrag(); };
  skin::ApplySkin<QWidget>(verticalScrollBar(), "ScrollBar");
}

OrganTree::~OrganTree() {
  Detach();
  filter = nullptr;
}

Organization* OrganTree::organization() const {
  return client_ != nullptr ? client_->GetOrganization() : nullptr;
}

// Detach comes first because it reaches the old directory through client_. The card is made before
// Load, since AddUnit hands its pointer to the person rows.
void OrganTree::SetClient(ContactsClient* client) {
  Detach();
  client_ = client;
  if (client_ != nullptr) {
    info_card_ = std::make_unique<InfoCardPanel>(this, client_);
  }
}

void OrganTree::Detach() {
  // This also cuts the SignalLoaded connection, so waiting_for_load_ has to be reset with it, or
  // the next Load would not connect again.
  disconnect_all();
  waiting_for_load_ = false;
  g_organ_drag.reset();
  info_card_.reset();  // it shows a buddy of the model that goes
  Clear();
  populated_ = false;
  if (Organization* org = organization()) {
    // The directory may outlive the contacts, so its links to them are cleared. It is found
    // through client_, which is why client_ is nulled last.
    org->ForgetBuddies();
  }
  client_ = nullptr;
}

void OrganTree::Load() {
  Organization* org = organization();
  if (org == nullptr) {
    return;
  }
  // False means the reply is still to come. True can also mean that nothing will be fetched;
  // Populate then stops at the empty root name.
  if (!org->Request(net::Jid(client_->GetOwnJid()).BareJid().Str())) {
    // Load may be called again during the wait; a second connection would run OnLoaded twice for
    // one reply.
    if (!waiting_for_load_) {
      org->SignalLoaded.connect(this, &OrganTree::OnLoaded);
      waiting_for_load_ = true;
    }
    Clear();
    AddItem(0, NoticeItem(kWaitingText));
    return;
  }
  Populate();
}

void OrganTree::OnLoaded(bool ok) {
  if (ok) {
    // Takes away the notice row, which Populate would leave above the units.
    Clear();
    Populate();
  }
}

void OrganTree::Populate() {
  Organization* org = organization();
  // The populated_ test also keeps the signals below from being connected twice; only Detach
  // clears the flag.
  if (org == nullptr || populated_ || org->root().name.empty()) {
    return;
  }
  SetUpdateMode(0);
  populated_ = true;
  // Has to run before AddUnit, which reads the visible flags and counts set here. The total is
  // dropped because the root unit has no row of its own.
  CountVisible(org->root(), /*link=*/true);
  AddUnit(0, org->root());
  search_active = false;
  jwbase::AppConfig().changed.connect(this, &OrganTree::OnConfigChanged);
  jwbase::UserConfig().changed.connect(this, &OrganTree::OnConfigChanged);
  if (jwtalk::DataManager* model = client_->GetDataManager()) {
    model->SignalBuddyChanged.connect(this, &OrganTree::OnBuddyChanged);
  }
}

// Counts from the bottom up: a unit with 2 matching persons and one sub-unit with 3 stores 3 in
// the sub-unit and returns 5. A person without a contact is hidden, and so is everyone when no
// filter is set.
int OrganTree::CountVisible(OrganInfo& unit, bool link) {
  jwtalk::DataManager* model = client_->GetDataManager();
  int visible = 0;
  for (PersonInfo& person : unit.persons) {
    if (link) {
      person.buddy = model != nullptr
                         ? model->GetOrAddBuddy(person.brimlowid + "@" + jwtalk::ChatServerDomain())
                         : nullptr;
    }
    person.visible = person.buddy != nullptr && filter && filter(person.name);
    visible += person.visible ? 1 : 0;
  }
  for (OrganInfo& sub : unit.units) {
    sub.count = CountVisible(sub, link);
    visible += sub.count;
  }
  return visible;
}

// Persons come before the sub-units of the same unit. A sub-unit with count 0 is left out with
// everything below it, so a search leaves no empty sections.
void OrganTree::AddUnit(int parent, OrganInfo& unit) {
  for (PersonInfo& person : unit.persons) {
    if (person.visible) {
      AddItem(parent, PersonItem(&person, &unit, client_, info_card_.get()));
    }
  }
  for (OrganInfo& sub : unit.units) {
    if (sub.count > 0) {
      if (SectionItem* section = AddItem(parent, SectionItem(&sub, client_))) {
        AddUnit(section->node(), sub);
      }
    }
  }
}

void OrganTree::Rebuild() {
  Organization* org = organization();
  if (org == nullptr || !populated_) {
    return;
  }
  Clear();
  // The links made by Populate still hold, so only the filter is applied again.
  CountVisible(org->root(), /*link=*/false);
  AddUnit(0, org->root());
  if (search_active) {
    OpenDeep(0, true);
  }
}

void OrganTree::OnConfigChanged(const std::string& key, const std::string& /*value*/) {
  // MakeKey ties the setting to this user, so other keys do not cause a new layout. Row heights
  // depend on the head size, hence the marking from the top node down.
  if (client_ != nullptr && key == client_->GetUserConfig().MakeKey("buddytree.headsize")) {
    MarkDirty(0);
    viewport()->update();
    SyncItemCtrls();
  }
}

void OrganTree::OnBuddyChanged(jwtalk::Buddy* buddy, jwtalk::DataChangeType change) {
  Organization* org = organization();
  if (change != jwtalk::kDataChanged || org == nullptr) {
    return;
  }
  PersonInfo* person = nullptr;
  OrganInfo* unit = nullptr;
  if (org->FindPersonByBuddy(buddy, person, unit)) {
    // A person hidden by the filter is found in the directory but has no row, so the result may be
    // null.
    if (ItemBase* row = FindItem(PersonKey{person, unit})) {
      row->Refresh();
    }
  }
}

const OrganTree::DragList* OrganTree::CurrentDragList() { return g_organ_drag.get(); }

void OrganTree::OnDrag() {
  const std::vector<ItemBase*> items = GetSelectedItems();
  // A drag list that is already set means a drag is still running, and a second one must not
  // replace its persons.
  if (items.empty() || g_organ_drag) {
    return;
  }
  DragList list;
  for (ItemBase* item : items) {
    const auto* row = dynamic_cast<const PersonItem*>(item);
    if (row == nullptr) {
      return;  // a section in the selection: no drag
    }
    list.emplace_back(row->GetPerson()->brimlowid + "@" + jwtalk::ChatServerDomain(),
                      std::string());
  }
  // The picture is taken before the selection is cleared and the sections are closed, so it shows
  // the rows as they were dragged.
  QPixmap sample = viewport()->grab();
  g_organ_drag = std::make_unique<DragList>(std::move(list));
  ClearSelection();
  SetCursor(0);
  setToolTip(QString());
  const std::vector<int> top = GetChildren(0);
  for (auto it = top.rbegin(); it != top.rend(); ++it) {
    Close(*it);
  }
  auto* data = new QMimeData;
  // The friend tree reads only its own list, so it refuses this drag.
  data->setData(kBuddyTreeDragFormat, QByteArray("organization"));
  if (WhenRunDrag) {
    // The callback only borrows the data, so it is deleted here; in the other branch QDrag takes
    // it over.
    WhenRunDrag(data);
    delete data;
  } else {
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(sample.scaledToWidth(std::min(sample.width(), 200)));
    // exec returns only when the drag is over, so CurrentDragList gives the persons to a drop
    // target until the reset below.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  }
  g_organ_drag.reset();
}

}  // namespace contacts
