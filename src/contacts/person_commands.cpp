// The commands of the organization tree's rows: a person's menu and default action, a section's
// menu.
#include "appdata/translation_catalogue.h"
#include "contacts/buddy_operations.h"
#include "contacts/contact_prompts.h"
#include "contacts/contacts_client.h"
#include "contacts/organ_items.h"
#include "contacts/organization.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"

#include <QPointer>

namespace contacts {

namespace {

using appdata::Translate;

// Activate defers a chat by this item timer, so OpenChat runs 100 ms after the default action and
// not inside its handler.
constexpr int kChatTimer = 0;
constexpr int kChatDelayMs = 100;
constexpr char kFriendRequestSent[] = "已发送加好友申请。对方同意后你们将相互成为好友。";

// The commands outlive the row (a question runs a nested event loop): they keep the jid and
// find the contact again when they run.
std::function<void()> OnJid(ContactsClient* client, const jwtalk::Buddy& buddy,
                            void (*op)(ContactsClient&, const std::string& jid)) {
  // The command holds a copy of the jid and the plain client pointer, so the client must outlive
  // it. The data manager is asked for when the command runs; after a log-out the click does
  // nothing.
  return [client, jid = buddy.jid.Str(), op] {
    if (client != nullptr && client->GetDataManager() != nullptr) op(*client, jid);
  };
}

void ShowHistoryOf(ContactsClient& client, const std::string& jid) { client.ShowHistory(jid); }

// Uses the data manager unchecked. Both ways here, OnJid's command and PersonItem::DeleteHistory,
// test it first, and a new caller must do the same.
void DeleteHistoryOf(ContactsClient& client, const std::string& jid) {
  client.GetDataManager()->RemoveHistory(jid);
}

}  // namespace

void SectionItem::GetMenu(appdata::MenuCmdList& list) {
  AddGroupRowCommands(client_, tree(), list);
}

void PersonItem::OpenOwnProfile() {
  if (client_ != nullptr && person_->buddy != nullptr) {
    OpenProfile(BuddyTarget{*client_, *person_->buddy, nullptr});
  }
}

// The own row opens the profile at once, since there is nobody to chat with. For another person
// OpenChat tests the contact again when the timer fires, because a log-out within the delay may
// have cleared person_->buddy.
void PersonItem::Activate() {
  if (IsSelf()) {
    OpenOwnProfile();
    return;
  }
  SetItemTimer(kChatTimer, kChatDelayMs, [this] { OpenChat(); });
}

void PersonItem::OpenChat() {
  if (client_ != nullptr && person_->buddy != nullptr) client_->OpenChatWith(*person_->buddy);
}

void PersonItem::ShowHistory() {
  if (client_ != nullptr && person_->buddy != nullptr) {
    ShowHistoryOf(*client_, person_->buddy->jid.Str());
  }
}

void PersonItem::DeleteHistory() {
  if (client_ != nullptr && client_->GetDataManager() != nullptr && person_->buddy != nullptr) {
    DeleteHistoryOf(*client_, person_->buddy->jid.Str());
  }
}

void PersonItem::AddFriend() {
  if (client_ != nullptr && person_->buddy != nullptr) {
    contacts::AddFriend(BuddyTarget{*client_, *person_->buddy, nullptr});
  }
}

void PersonItem::RefreshPhoto() {
  if (client_ != nullptr && person_->buddy != nullptr) {
    contacts::RefreshPhoto(BuddyTarget{*client_, *person_->buddy, nullptr});
  }
}

// Works for a person without a linked contact, as it needs just the address. An empty result of
// MailtoUrl means there is nothing to open.
void PersonItem::SendMail() {
  const std::string url = MailtoUrl(person_->email);
  if (client_ != nullptr && !url.empty()) client_->OpenMailto(url);
}

void PersonItem::GetMenu(appdata::MenuCmdList& list) {
  jwtalk::DataManager* model = client_ != nullptr ? client_->GetDataManager() : nullptr;
  jwtalk::Buddy* buddy = person_->buddy;
  // The list stays empty without a data manager or a linked contact, so such a person's row offers
  // not even the mail command.
  if (model == nullptr || buddy == nullptr) {
    return;
  }
  const BuddyHandle handle(client_, *buddy, nullptr);
  if (IsSelf()) {
    list.Add(appdata::SimpleMenuCmd(Translate("To my profile page(&S)"), handle.Bind(OpenProfile),
                                    this));
  } else {
    list.Add(appdata::SimpleMenuCmd(Translate("Send instant messages(&S)"), handle.Bind(StartChat),
                                    this));
  }
  list.Add(appdata::SimpleMenuCmd("Enter Facebook (&I)", handle.Bind(OpenProfile), this));
  list.Add(appdata::SimpleMenuCmd("-", nullptr, nullptr));
  AddHeadSizeCommand(client_, list);
  list.Add(appdata::IterateCallMenuCmd(Translate("Refresh profile photo(&F)"),
                                       handle.Bind(contacts::RefreshPhoto)));
  list.Add(appdata::SimpleMenuCmd(Translate("View the chat log(&L)"),
                                  OnJid(client_, *buddy, ShowHistoryOf), this));
  // The tree may be destroyed before a question is answered or whenDone runs. The QPointer is then
  // null, where a plain pointer would dangle.
  QPointer<QWidget> owner(tree());
  appdata::IterateCallMenuCmd remove("Delete the chat log(&L)",
                                     OnJid(client_, *buddy, DeleteHistoryOf));
  // Two questions are set: one built for this contact, and one built with nullptr, which can name
  // no single contact, for a run over several.
  remove.SetConfirm(owner, DeleteChatLogQuestion(buddy));
  remove.SetMultiConfirm(DeleteChatLogQuestion(nullptr));
  list.Add(remove);
  list.Add(appdata::SimpleMenuCmd("-", nullptr, nullptr));
  // The offer needs both tests: a friend is no stranger, and a blacklisted contact gets no request
  // even when it is one.
  if (!model->IsBlacklisted(buddy) && model->IsStranger(buddy)) {
    appdata::IterateCallMenuCmd add("Add friend(&A)", handle.Bind(contacts::AddFriend));
    add.SetConfirm(owner, BuildBuddyPrompt(buddy, false));
    add.SetMultiConfirm(BuildBuddyPrompt(nullptr, false));
    add.whenDone = [owner] { ShowMessage(owner, kFriendRequestSent); };
    list.Add(add);
  }
  // Computed now and captured by value, so the command needs neither the row nor the person later.
  // With an empty url the entry is still listed but does nothing.
  const std::string url = MailtoUrl(person_->email);
  list.Add(appdata::SimpleMenuCmd(
      "mailto: " + person_->email,
      [client = client_, url] {
        if (client != nullptr && !url.empty()) client->OpenMailto(url);
      },
      this));
}

}  // namespace contacts
