/*
 * Draws a group-chat member's row and builds its menu from the member's state, the affiliation the
 * conversation reports and the user's own rights. The state indexes a table that gives the second
 * line's text, its ink and the sort value; a chat-state text, when set, takes the place of the
 * table's text. SetState and SetChatStateText change what is shown and then ask for a repaint or a
 * new sort. Menu commands run later than GetMenu, so they carry copies and guarded pointers
 * instead of the row.
 */
#include "chat/buddy_item_muc.h"

#include "appdata/menu_cmd.h"
#include "appdata/translation_catalogue.h"
#include "base/conversions.h"
#include "chat/chat_window.h"
#include "chat/conversation.h"
#include "contacts/buddy_operations.h"
#include "contacts/contacts_client.h"
#include "skin/framework_styles.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"
#include "storage/jid_convert.h"

#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <array>

namespace jwtalk {
namespace {

using appdata::Translate;

// Null and empty text differ: null falls back to BuddyItem's text, while "" (state 7) gives an
// empty line, for which Paint draws nothing.
struct StateLook {
  const char* text;  // null: the buddy's status text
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

// Out-of-range states are clamped to the table's ends: -1 reads entry 0 and 9 reads entry 7.
const StateLook& LookOf(int state) {
  return kStates[static_cast<size_t>(std::clamp(state, 0, static_cast<int>(kStates.size()) - 1))];
}

// The ink of a chat-state text in state 1.
const QColor kChatStateInk(0, 0, 128);

}  // namespace

BuddyItemMuc::BuddyItemMuc(Buddy* buddy, Conversation* conversation, int state,
                           contacts::ContactsClient* client)
    : BuddyItem(buddy, nullptr, client, /*order_mode=*/0, /*show_rich_status=*/true,
                /*show_more_button=*/false),
      state_(state),
      conversation_(conversation) {}

bool BuddyItemMuc::IsSelf() const {
  const DataManager* model = client_ != nullptr ? client_->GetDataManager() : nullptr;
  return model != nullptr && model->GetSelf() == buddy_;
}

std::string BuddyItemMuc::GetText() const {
  const std::string name = buddy_->GetDisplayName();
  switch (conversation_->GetMemberAffiliation(buddy_->jid.BareJid().Str())) {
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

std::string BuddyItemMuc::GetSubText() const {
  if (!chat_state_text_.empty()) {
    return chat_state_text_;
  }
  const char* text = LookOf(state_).text;
  return text != nullptr ? text : BuddyItem::GetSubText();
}

QColor BuddyItemMuc::GetSubInk() const {
  if (state_ == kMemberPresent && !chat_state_text_.empty()) {
    return kChatStateInk;
  }
  return LookOf(state_).ink;
}

// The user's own row has 1 in every state, below the table's lowest value of 2, so SetState
// repaints that row but does not re-sort the list for it.
int BuddyItemMuc::GetSortValue() const { return IsSelf() ? 1 : LookOf(state_).sort; }

void BuddyItemMuc::Paint(QPainter& painter, const QRect& content, const contacts::RowStyle& style) {
  BuddyItem::Paint(painter, content, style);
  const QString text = QString::fromStdString(GetSubText());
  if (text.isEmpty()) {
    return;
  }
  // The second line starts under the name and ends at the row's right edge.
  QFont font = skin::StandardFont();
  font.setPixelSize(12);
  const QFontMetrics metrics(font);
  // With a row 200 pixels wide and text_rect.left() at 50 the line gets 146 pixels; a row that is
  // too narrow gets 0 rather than a negative width.
  const QRect line(content.left() + text_rect.left(), content.top() + sub_text_rect.top(),
                   std::max(0, content.width() - text_rect.left() - 4), metrics.height());
  painter.setFont(font);
  painter.setPen(GetSubInk());
  // simplified() turns line breaks in a status text into spaces, which keeps it on one line.
  painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(text.simplified(), Qt::ElideRight, line.width()));
}

void BuddyItemMuc::SetState(int state) {
  if (state == state_) {
    return;
  }
  // Read before state_ changes, because GetSortValue depends on it. For another member's row,
  // going from 0 to 3 changes 8 to 14 and re-sorts; 4 to 5 keeps 200 and only repaints.
  const int old_sort = GetSortValue();
  state_ = state;
  // GetSubText prefers the chat-state text, so one left over would hide the text of the new state.
  if (state != kMemberPresent) {
    chat_state_text_.clear();
  }
  contacts::ItemTree* owner = tree();
  if (owner != nullptr && GetSortValue() != old_sort) {
    owner->SortNow(owner->GetParent(node()));
  } else {
    Refresh();
  }
}

void BuddyItemMuc::SetChatStateText(const std::string& text) {
  chat_state_text_ = text;
  Refresh();
}

void BuddyItemMuc::GetMenu(appdata::MenuCmdList& list) {
  const bool me = IsSelf();
  const std::string jid = buddy_->jid.BareJid().Str();
  const contacts::BuddyHandle handle(client_, *buddy_, nullptr);
  if (!me) {
    list.Add(appdata::IterateCallMenuCmd(Translate("Send instant messages(&S)"),
                                         handle.Bind(contacts::StartChat)));
  }
  contacts::ContactsClient* client = client_;
  list.Add(appdata::SimpleMenuCmd(
      Translate("View my profile page(&P)"),
      [client, jid] {
        if (client != nullptr) client->OpenWebPage(jwbase::ProfileUrl(JidTextToUid(jid)));
      },
      buddy_));
  DataManager* model = client_ != nullptr ? client_->GetDataManager() : nullptr;
  if (!me && model != nullptr && model->IsStranger(buddy_)) {
    list.Add(contacts::AddFriendCommand(handle, tree(), buddy_, model->IsBlacklisted(buddy_)));
  }
  if (conversation_->disabled) {
    return;
  }
  // The commands outlive the row (the menu is open while members come and go): they hold the
  // window and the jid, never the row.
  QPointer<ChatWindow> window(dynamic_cast<ChatWindow*>(conversation_->window.get()));
  // Takes the list by reference, so it may only be called within GetMenu; the command it adds
  // holds copies.
  const auto move_out = [&list, window, jid] {
    list.Add(appdata::IterateCallMenuCmd(Translate("Move out friend(&K)"), [window, jid] {
      if (window) window->GrantMember(false, jid);
    }));
  };
  if (state_ == kMemberPresent) {
    if (me) {
      return;
    }
    if (conversation_->owner) {
      // Fixed while the menu is built, so the label and the later GrantAdmin call agree even if
      // the affiliation changes meanwhile.
      const bool admin = conversation_->GetMemberAffiliation(jid) == 2;
      list.Add(appdata::SimpleMenuCmd(
          Translate(admin ? "Cancel administrator(&M)" : "Set administrator(&M)"),
          [window, jid, admin] {
            if (window) window->GrantAdmin(!admin, jid);
          },
          buddy_));
      move_out();
    } else if (conversation_->admin) {
      move_out();
    }
    return;
  }
  if (conversation_->group_type == kStartedRoom) {
    list.Add(appdata::SimpleMenuCmd(
        Translate("Invite agian(&D)"),
        [window, jid] {
          if (window) window->Invite({jid}, false);
        },
        buddy_));
    QPointer<contacts::ItemTree> owner(tree());
    // The key is copied so that the command can name the row without pointing to it.
    const contacts::BuddyKey key = GetKey();
    list.Add(appdata::SimpleMenuCmd(
        Translate("Delete(&D)"),
        [owner, key] {
          if (owner) (void)owner->RemoveItem(key);
        },
        buddy_));
  } else {
    move_out();
  }
}

}  // namespace jwtalk
