// The chat window's side panes: the group-chat member list with its divider row, the toggle
// that hides and shows it, the member rows' role requests, and the stored history beside a
// one-to-one conversation.

#include "appdata/translation_catalogue.h"
#include "chat/buddy_item_muc.h"
#include "chat/chat_session.h"
#include "chat/chat_window.h"
#include "chat/conversation.h"
#include "chat/muc_list_splitter.h"
#include "skin/bind/skin_items.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"

#include <QScreen>
#include <QScrollBar>

#include <algorithm>

namespace jwtalk {
namespace {

constexpr int kLeastListWidth = 150;
constexpr int kSideHistoryWidth = 300;

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

}  // namespace

void ChatWindow::SetupMemberList() {
  // The friend tree's look: its scroll bar.
  skin::ApplySkin<QWidget>(members_.verticalScrollBar(), "ScrollBar");
  if (!conversation_.IsGroup()) {
    return;
  }
  (void)members_.AddItem(0, MucListSplitter());  // refused once the list has it
  for (const auto& [jid, member] : conversation_.members) {
    (void)SetMember(jid, kMemberPresent);
  }
  for (const auto& [jid, state] : conversation_.member_states) {
    (void)SetMember(jid, state);
  }
}

int ChatWindow::SetMember(const std::string& member_jid, int state) {
  Buddy* buddy = session_.client().GetDataManager().GetOrAddBuddy(member_jid);
  if (buddy == nullptr) {
    return -1;
  }
  if (BuddyItemMuc* row = FindMember(buddy)) {
    row->SetState(state);
    return 0;
  }
  const BuddyItemMuc row(buddy, &conversation_, state, &session_.client().GetContactsClient());
  return members_.AddItem(0, row) != nullptr ? 0 : -1;
}

int ChatWindow::SetMemberChatState(const std::string& member_jid, const std::string& text) {
  const net::Jid jid(member_jid);
  if (jid.BareEquals(session_.GetSelfBuddy()->jid)) {
    return 0;
  }
  BuddyItemMuc* row = FindMember(session_.client().GetDataManager().FindBuddy(jid));
  if (row == nullptr) {
    return -1;
  }
  row->SetChatStateText(text);
  return 0;
}

BuddyItemMuc* ChatWindow::FindMember(const Buddy* buddy) const {
  if (buddy == nullptr) {
    return nullptr;
  }
  return dynamic_cast<BuddyItemMuc*>(members_.FindItem(contacts::BuddyKey{buddy, nullptr}));
}

void ChatWindow::ClearMembers() {
  members_.Clear();
  if (conversation_.IsGroup()) {
    (void)members_.AddItem(0, MucListSplitter());
  }
}

void ChatWindow::ToggleMemberList() {
  if (!members_.isHidden()) {
    member_list_width_ = members_.width();
    members_.hide();
    member_toggle_.setObjectName("chat_muc_list_toggle_toshow");
    member_toggle_.setText(QString(QChar(0x25C2)));
    member_toggle_.setToolTip(Tr("Display the list of participants"));
    return;
  }
  member_list_width_ = std::max(member_list_width_, kLeastListWidth);
  members_.show();
  side_splitter_.setSizes({side_splitter_.width() - member_list_width_, member_list_width_, 0});
  member_toggle_.setObjectName("chat_muc_list_toggle");
  member_toggle_.setText(QString(QChar(0x25B8)));
  member_toggle_.setToolTip(Tr("Hide the list of participants"));
}

void ChatWindow::GrantAdmin(bool admin, const std::string& member_jid) {
  session_.SetMemberAffiliation(conversation_.GetJidText(), member_jid, admin ? 2 : 3);
}

void ChatWindow::GrantMember(bool member, const std::string& member_jid) {
  session_.SetMemberAffiliation(conversation_.GetJidText(), member_jid, member ? 3 : 0);
}

void ChatWindow::ToggleSideHistory() {
  if (conversation_.IsGroup()) {
    return;
  }
  QWidget* top = window();
  if (!side_history_.isHidden()) {
    side_history_.hide();
    if (side_history_growth_ > 0 && top != this) {
      top->resize(top->width() - side_history_growth_, top->height());
    }
    side_history_growth_ = 0;
    return;
  }
  side_history_.GoToPage(0);  // the newest page, with what was said since the window opened
  side_history_.show();
  side_splitter_.setSizes({side_splitter_.width() - kSideHistoryWidth, 0, kSideHistoryWidth});
  // The window widens by the history's width where the screen has the room, so that the
  // conversation keeps its own; the splitter gives what the window gains to the conversation.
  const QScreen* screen = top->screen();
  if (top == this || top->isMaximized() || top->isFullScreen() || screen == nullptr) {
    return;
  }
  const QRect area = screen->availableGeometry();
  QRect wider = top->geometry();
  wider.setWidth(std::min(wider.width() + kSideHistoryWidth, area.width()));
  if (wider.right() > area.right()) {
    wider.moveRight(area.right());
  }
  side_history_growth_ = wider.width() - top->width();
  top->setGeometry(wider);
}

}  // namespace jwtalk
