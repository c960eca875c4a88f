/*
 * Shows a conversation's members as a sorted two-line list with a divider row and a context menu
 * per member. The rows_ vector is the model: the calls that change it end in Rebuild, which sorts
 * it and recreates the widget items, and the delegate paints from the data stored in those items.
 * Attach only stores the conversation and the name lookup, so Fill must follow it to bring the
 * members in. Menu actions report through the When... callbacks, except for Delete, which edits
 * rows_ itself.
 */
#include "chat/chat_member_list.h"

#include "appdata/translation_catalogue.h"
#include "chat/conversation.h"
#include "chat/muc_list_splitter.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <array>

namespace jwtalk {
namespace {

constexpr int kRowHeight = 40;
// The item data that marks the divider row.
constexpr int kDividerRole = Qt::UserRole + 3;

// Lower sort values come first; states that share a value, such as the three with 200, are ordered
// among themselves by name.
struct StateLook {
  const char* text;  // null: the status or chat-state text
  QColor ink;
  int sort;
};

// By member state 0 to 7.
const std::array<StateLook, 8> kStates{{
    {"已经邀请，等待加入", QColor(0, 128, 0), 8},
    {nullptr, QColor(128, 128, 128), 2},
    {"被发起人移出", QColor(128, 0, 0), 13},
    {"已退出多人聊天", QColor(128, 0, 0), 14},
    {"网页在线，无法加入", QColor(128, 0, 0), 200},
    {"离线", QColor(128, 0, 0), 200},
    {"客户端版本不支持", QColor(128, 0, 0), 200},
    {"", QColor(128, 128, 128), 150},
}};

// States outside the table are clamped to its ends: -1 looks like 0, and 9 looks like 7.
const StateLook& LookOf(int state) {
  return kStates[static_cast<size_t>(std::clamp(state, 0, static_cast<int>(kStates.size()) - 1))];
}

// Draws a row's two lines: the name, and the second line in its colour.
class MemberDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    if (index.data(kDividerRole).toBool()) {
      // No hover or selection background: only the picture.
      MucListSplitter::Paint(*painter, option.rect, ViewWidth(option));
      return;
    }
    // The view paints other rows with the same painter, so the pens set below must not leak out.
    painter->save();
    if (option.state & QStyle::State_Selected) {
      painter->fillRect(option.rect, option.palette.color(QPalette::Highlight).lighter(170));
    }
    // A 40-pixel row leaves 34 after the margins, so each line gets 17 and the second starts 20
    // below the row's top.
    const QRect r = option.rect.adjusted(6, 3, -2, -3);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(QRect(r.left(), r.top(), r.width(), r.height() / 2),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                    Qt::ElideRight, r.width()));
    painter->setPen(index.data(Qt::UserRole + 1).value<QColor>());
    painter->drawText(QRect(r.left(), r.top() + r.height() / 2, r.width(), r.height() / 2),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(index.data(Qt::UserRole + 2).toString(),
                                                    Qt::ElideRight, r.width()));
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (index.data(kDividerRole).toBool()) {
      return MucListSplitter::GetSize(ViewWidth(option));
    }
    return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
  }

 private:
  // The divider is measured and painted against the viewport's width, so both uses agree; an
  // option without a view falls back to its own rectangle.
  static int ViewWidth(const QStyleOptionViewItem& option) {
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    return view != nullptr ? view->viewport()->width() : option.rect.width();
  }
};

}  // namespace

ChatMemberList::ChatMemberList(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new MemberDelegate(this));
  setSelectionMode(QAbstractItemView::ExtendedSelection);
}

// Keeps a plain pointer that NameOf and BuildMenu read later, so the conversation must stay valid
// until another Attach replaces it. Rows already listed stay until Fill.
void ChatMemberList::Attach(Conversation* conversation, std::string self_jid,
                            std::function<std::string(const std::string&)> display_name) {
  conversation_ = conversation;
  self_jid_ = std::move(self_jid);
  display_name_ = std::move(display_name);
}

void ChatMemberList::Fill() {
  rows_.clear();
  (void)AddDivider();
  if (conversation_ != nullptr) {
    for (const auto& [jid, member] : conversation_->members) {
      rows_.push_back({jid, kMemberPresent, {}});
    }
    for (const auto& [jid, state] : conversation_->member_states) {
      // A jid found in both maps gets one row, as present; its stored state is skipped.
      if (conversation_->members.count(jid) == 0) {
        rows_.push_back({jid, state, {}});
      }
    }
  }
  Rebuild();
}

void ChatMemberList::SetMember(const std::string& jid, int state) {
  const auto it =
      std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.jid == jid; });
  if (it == rows_.end()) {
    rows_.push_back({jid, state, {}});
  } else {
    it->state = state;
    // SecondLineOf prefers the chat text to the state's text, so a leftover would hide the new
    // state.
    if (state != kMemberPresent) {
      it->chat_text.clear();
    }
  }
  Rebuild();
}

// True when a row took the text; the user's own jid and unlisted jids are refused. An empty text
// brings the state's own text back.
bool ChatMemberList::SetMemberChatState(const std::string& jid, const std::string& text) {
  if (jid == self_jid_) {
    return false;
  }
  const auto it =
      std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.jid == jid; });
  if (it == rows_.end()) {
    return false;
  }
  it->chat_text = text;
  Rebuild();
  return true;
}

// The divider survives this: has_divider_ stays set, and Rebuild places the divider even without
// rows.
void ChatMemberList::ClearRows() {
  rows_.clear();
  Rebuild();
}

bool ChatMemberList::AddDivider() {
  if (has_divider_) {
    return false;  // one key, one row
  }
  has_divider_ = true;
  Rebuild();
  return true;
}

// The user's own row gets 1, below the smallest value in kStates (2), so it comes first whatever
// its state.
int ChatMemberList::SortValue(const Row& row) const {
  return row.jid == self_jid_ ? 1 : LookOf(row.state).sort;
}

// The suffix is part of the returned name, so it takes part in the sorting too. Without a lookup
// function the jid serves as the name.
std::string ChatMemberList::NameOf(const Row& row) const {
  std::string name = display_name_ ? display_name_(row.jid) : row.jid;
  switch (conversation_ != nullptr ? conversation_->GetMemberAffiliation(row.jid) : 0) {
    case 1:
      return name + "(群主)";
    case 2:
      return name + "(群管理员)";
    case 4:
      return name + "(被逐出)";
    default:
      return name;
  }
}

std::string ChatMemberList::SecondLineOf(const Row& row) const {
  if (!row.chat_text.empty()) {
    return row.chat_text;
  }
  const char* text = LookOf(row.state).text;
  return text != nullptr ? text : std::string();
}

// Chat text of a member who is not present is still shown, but in the ink of the state.
QColor ChatMemberList::SecondLineInk(const Row& row) {
  if (row.state == kMemberPresent && !row.chat_text.empty()) {
    return {0, 0, 128};
  }
  return LookOf(row.state).ink;
}

// Deletes and recreates the items, so item pointers and the selection do not outlive a call. The
// comparison asks display_name_ again and again, so that function must give the same name for a
// jid throughout the sort.
void ChatMemberList::Rebuild() {
  std::stable_sort(rows_.begin(), rows_.end(), [this](const Row& a, const Row& b) {
    const int sa = SortValue(a);
    const int sb = SortValue(b);
    return sa != sb ? sa < sb : NameOf(a) < NameOf(b);
  });
  clear();
  bool divider_placed = !has_divider_;
  const auto place_divider = [this, &divider_placed] {
    auto* divider = new QListWidgetItem(this);
    divider->setFlags(Qt::NoItemFlags);
    divider->setData(kDividerRole, true);
    divider_placed = true;
  };
  for (const Row& row : rows_) {
    // The divider goes before the first row that sorts after it; when there is none, the check
    // after the loop appends it.
    if (!divider_placed && SortValue(row) > MucListSplitter::kSortValue) {
      place_divider();
    }
    auto* item = new QListWidgetItem(QString::fromStdString(NameOf(row)), this);
    item->setData(Qt::UserRole, QString::fromStdString(row.jid));
    item->setData(Qt::UserRole + 1, SecondLineInk(row));
    item->setData(Qt::UserRole + 2, QString::fromStdString(SecondLineOf(row)));
  }
  if (!divider_placed) {
    place_divider();
  }
}

// The row is a reference into rows_, which can be reordered or shortened while the menu is open,
// so the actions hold a copy of the jid instead.
void ChatMemberList::BuildMenu(QMenu& menu, const Row& row) {
  const auto tr = [](const char* key) { return QString::fromStdString(appdata::Translate(key)); };
  const std::string jid = row.jid;
  const bool me = jid == self_jid_;
  const auto call = [](const std::function<void(const std::string&)>& f, const std::string& j) {
    if (f) f(j);
  };
  if (!me) {
    menu.addAction(tr("Send instant messages(&S)"), [this, jid, call] { call(WhenOpenChat, jid); });
  }
  menu.addAction(tr("View my profile page(&P)"), [this, jid, call] { call(WhenViewPage, jid); });
  if (!me && IsStranger && IsStranger(jid)) {
    menu.addAction(tr("Add friend(&A)"), [this, jid, call] { call(WhenAddFriend, jid); });
  }
  // Without a usable conversation the menu ends with the entries that concern the person, not the
  // membership.
  if (conversation_ == nullptr || conversation_->disabled) {
    return;
  }
  const auto move_out = [this, jid] {
    if (WhenGrantMember) WhenGrantMember(false, jid);
  };
  if (row.state == kMemberPresent) {
    if (conversation_->owner && !me) {
      // Affiliation 2 is an administrator: the entry then reads "Cancel" and passes false to
      // WhenGrantAdmin, otherwise "Set" and true.
      const bool admin = conversation_->GetMemberAffiliation(jid) == 2;
      menu.addAction(tr(admin ? "Cancel administrator(&M)" : "Set administrator(&M)"),
                     [this, jid, admin] {
                       if (WhenGrantAdmin) WhenGrantAdmin(!admin, jid);
                     });
      menu.addAction(tr("Move out friend(&K)"), move_out);
    } else if (conversation_->admin && !me) {
      menu.addAction(tr("Move out friend(&K)"), move_out);
    }
    return;
  }
  if (conversation_->group_type == kStartedRoom) {
    menu.addAction(tr("Invite agian(&D)"), [this, jid, call] { call(WhenInvite, jid); });
    // Takes out the row but not the entry in conversation_, so a later Fill lists the member again
    // if member_states still holds it.
    menu.addAction(tr("Delete(&D)"), [this, jid] {
      std::erase_if(rows_, [&](const Row& r) { return r.jid == jid; });
      Rebuild();
    });
  } else {
    menu.addAction(tr("Move out friend(&K)"), move_out);
  }
}

void ChatMemberList::contextMenuEvent(QContextMenuEvent* event) {
  const QListWidgetItem* item = itemAt(event->pos());
  if (item == nullptr) {
    return;
  }
  // Copied as a string because a Rebuild while the menu is open deletes the item.
  const std::string jid = item->data(Qt::UserRole).toString().toStdString();
  const auto it =
      std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.jid == jid; });
  // The divider carries no jid in its data, so a click on it matches no member's row and opens no
  // menu.
  if (it == rows_.end()) {
    return;
  }
  QMenu menu(this);
  BuildMenu(menu, *it);
  menu.exec(event->globalPos());
}

}  // namespace jwtalk
