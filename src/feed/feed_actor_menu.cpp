// The actor menu of a story item's head picture: chat, profile, gift page, history, picture,
// the actor's news feed and the friendship, as the friend list offers them.
#include "appdata/menu_cmd.h"
#include "appdata/translation_catalogue.h"
#include "base/service_settings.h"
#include "contacts/buddy_operations.h"
#include "contacts/contacts_client.h"
#include "ctrls/popup_menu.h"
#include "ctrls/prompt.h"
#include "feed/feed_ctrl_base.h"
#include "feed/feed_views_client.h"
#include "social/feed_session.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"
#include "storage/jid_convert.h"
#include "ui/qtf.h"

#include <QCursor>
#include <QMenu>

namespace jwtalk {

namespace {

// The values travel as plain ints from the menu entries through the run helper to OnActorMenu. The
// profile and gift entries have no value here, because they open a web page straight from the
// menu.
enum ActorCommand : int {
  kSendMessage = 1,
  kChatHistory = 2,
  kRefreshPhoto = 3,
  kToggleFeedBlock = 4,
  kUnfriend = 5,
  kAddFriend = 6,
};

std::string Tr(const char* key) { return appdata::Translate(key); }

// The catalogue's question (rich text) with "%s" replaced by the name as it is written.
std::string Formatted(const char* key, const std::string& name) {
  // Only the first "%s" is filled in, and a translation without one comes back unchanged. The name
  // is encoded because the question is rich text, where markup characters in a name would
  // otherwise take effect.
  std::string text = Tr(key);
  if (const size_t at = text.find("%s"); at != std::string::npos) {
    text.replace(at, 2, ui::QtfEncode(name));
  }
  return text;
}

}  // namespace

// Leaves the list empty when there is no client, data manager, session or contact for the actor,
// or when the actor is the user's own account. ShowActorMenu takes an empty list to mean that no
// menu opens.
void FeedCtrlBase::BuildActorMenu(appdata::MenuCmdList& list) {
  FeedViewsClient* views = client();
  DataManager* model = views != nullptr ? views->GetContactsClient().GetDataManager() : nullptr;
  if (model == nullptr || session_ == nullptr) {
    return;
  }
  Buddy* buddy = model->GetBuddy(UidToJidText(std::to_string(feed_.actor)));
  contacts::ContactsClient& contacts = views->GetContactsClient();
  if (buddy == nullptr || BareJidText(buddy->jid) == BareJidText(net::Jid(contacts.GetOwnJid()))) {
    return;
  }
  // Contacts carry the negated user id while web pages want the positive one, so an id of -1234
  // becomes "1234" in the addresses below.
  const std::string uid = std::to_string(-JidTextToUid(buddy->jid.Str()));
  const jwbase::ServiceSettings settings = jwbase::GetServiceSettings();
  // Captures only the item and the command number, not the buddy pointer found above; OnActorMenu
  // looks the contact up again when the entry is chosen.
  auto run = [this](int command) { return [this, command] { OnActorMenu(command); }; };
  // The address is copied into the inner function, since the string passed in is gone by the time
  // the entry is clicked.
  auto open = [&contacts](std::string url) {
    return [&contacts, url] { contacts.OpenWebPage(url); };
  };

  list.Add(appdata::SimpleMenuCmd(Tr("Send Message(&S)"), run(kSendMessage), this));
  list.Add(appdata::SimpleMenuCmd(Tr("View profile(&I)"), open(settings.web_root + uid), this));
  list.Add(appdata::SimpleMenuCmd(Tr("Give gifts to him/her(&T)"),
                                  open(settings.gift_page + "?fid=" + uid), this));
  list.Add(appdata::SimpleMenuCmd(Tr("View chat logs(L)"), run(kChatHistory), this));
  list.Add(appdata::IterateCallMenuCmd(Tr("Refresh profile photo(&F)"), run(kRefreshPhoto)));
  const bool blocked = session_->IsBuddyBlocked(BareJidText(buddy->jid));
  list.Add(appdata::IterateCallMenuCmd(
      Tr(blocked ? "Unblock his news feed(&N)" : "Block his news feed(&K)"),
      run(kToggleFeedBlock)));
  const std::string name = buddy->GetDisplayName();
  if (!model->IsStranger(buddy)) {
    appdata::IterateCallMenuCmd remove(Tr("Remove from friends list(&D)"), run(kUnfriend));
    remove.SetMultiConfirm(Tr("Unfriend with these people?"));
    remove.SetConfirm(this, Formatted("Unfriend with %s?", name));
    list.Add(remove);
  } else {
    appdata::IterateCallMenuCmd add(Tr("Add friend(&A)"), run(kAddFriend));
    add.SetMultiConfirm(Tr("Add these people as friends?"));
    add.SetConfirm(this, Formatted("Add %s as a friend?", name));
    // A QPointer turns null when the item is deleted, so a late whenDone passes a null owner to
    // the prompt and not a dangling pointer.
    QPointer<QWidget> owner(this);
    add.whenDone = [owner] {
      ctrls::ShowPromptOK(
          owner, QString::fromStdString(
                     Tr("Friend request was sent. You will be friends if he/she accpets.")));
    };
    list.Add(add);
  }
}

void FeedCtrlBase::ShowActorMenu() {
  appdata::MenuCmdList list;
  BuildActorMenu(list);
  if (list.commands().empty()) {
    return;
  }
  // The callback refers to the local list, so it may run only while this call lasts.
  ctrls::ExecPopupMenu(*this, QCursor::pos(), [&](QMenu& menu) { list.ShowMenu(menu); });
}

// Finds the client, session and contact afresh and does nothing if one of them has gone since the
// menu was built.
void FeedCtrlBase::OnActorMenu(int command) {
  FeedViewsClient* views = client();
  DataManager* model = views != nullptr ? views->GetContactsClient().GetDataManager() : nullptr;
  if (model == nullptr || session_ == nullptr) {
    return;
  }
  Buddy* buddy = model->GetBuddy(UidToJidText(std::to_string(feed_.actor)));
  if (buddy == nullptr) {
    return;
  }
  contacts::ContactsClient& contacts = views->GetContactsClient();
  const contacts::BuddyTarget target{contacts, *buddy, nullptr};
  const std::string bare = BareJidText(buddy->jid);
  switch (command) {
    case kSendMessage:
      contacts.OpenChatWith(*buddy);
      break;
    case kChatHistory:
      contacts.ShowHistory(bare);
      break;
    case kRefreshPhoto:
      contacts.RequestVCard(*buddy);
      break;
    case kToggleFeedBlock: {
      const bool blocked = session_->IsBuddyBlocked(bare);
      // Unblocking skips the question, because the first operand already decides the condition.
      // Blocking goes ahead only on the answer 1. The block state is read again here, so it may
      // differ from the one the menu label was built from.
      if (blocked || ctrls::ShowPromptYesNo(
                         this, QString::fromStdString(
                                   Tr("[+75 [+75 [* Shield and remove friends' news "
                                      "feed&]you can cancel it in the system settings&]"))) == 1) {
        session_->SetBuddyBlocked(bare, !blocked);
      }
      break;
    }
    case kUnfriend:
      contacts::Unfriend(target);
      break;
    case kAddFriend:
      contacts::AddFriend(target);
      break;
    default:
      break;
  }
}

}  // namespace jwtalk
