/*
 * Builds the questions of the contact commands and shows them, or plain messages, to the user.
 * Each question function hands its fixed pieces to one shared builder, and the caller passes the
 * resulting text to the yes/no prompt. Two process-wide hooks decide who shows a prompt: a set
 * hook takes the call, an empty one leaves it to the control library.
 */
#include "contacts/contact_prompts.h"

#include "appdata/translation_catalogue.h"
#include "ctrls/prompt.h"
#include "storage/buddy.h"
#include "ui/qtf.h"

#include <QString>

namespace contacts {

namespace {

using appdata::Translate;

// Returned by reference so that SetContactPrompts can assign to it; the static starts empty, which
// selects the default prompt.
std::function<bool(QWidget*, const std::string&)>& AskHook() {
  static std::function<bool(QWidget*, const std::string&)> hook;  // UI thread only
  return hook;
}

std::function<void(QWidget*, const std::string&)>& TellHook() {
  static std::function<void(QWidget*, const std::string&)> hook;  // UI thread only
  return hook;
}

// The catalogue's pieces are QTF already; the name is the user's text and is escaped (which
// also drops the control bytes, the raw-text delimiter among them).
std::string Question(const char* head, const jwtalk::Buddy* buddy, const char* tail) {
  const std::string middle =
      buddy != nullptr ? "\xE2\x80\x9C" + ui::QtfEncode(buddy->GetDisplayName()) + "\xE2\x80\x9D"
                       : Translate(" these contacts");
  // With a buddy shown as Ann, the chat log question joins to: Do you want to delete “Ann”'s chat
  // log?
  return Translate(head) + middle + Translate(tail);
}

}  // namespace

std::string DeleteChatLogQuestion(const jwtalk::Buddy* buddy) {
  return Question("Do you want to delete ", buddy, "'s chat log?");
}

std::string BuildBuddyPrompt(const jwtalk::Buddy* buddy, bool blacklisted) {
  return Question("Do you want ", buddy,
                  blacklisted ? " be removed from the blacklist?" : " add as a friend?");
}

std::string UnfriendQuestion(const jwtalk::Buddy* buddy) {
  return Question("Do you want with ", buddy, " be unfriend?");
}

std::string BlacklistQuestion(const jwtalk::Buddy* buddy) {
  return Question("Do you want put ", buddy, " in black list?");
}

std::string UnblacklistQuestion(const jwtalk::Buddy* buddy) {
  return Question("Do you want ", buddy, " removed from the blacklist?");
}

bool AskYesNo(QWidget* owner, const std::string& qtf) {
  if (AskHook()) {
    return AskHook()(owner, qtf);
  }
  // Only a result of 1 counts as yes; any other answer gives false.
  return ctrls::ShowPromptYesNo(owner, QString::fromStdString(qtf)) == 1;
}

void ShowMessage(QWidget* owner, const std::string& qtf) {
  if (TellHook()) {
    TellHook()(owner, qtf);
    return;
  }
  ctrls::ShowPromptOK(owner, QString::fromStdString(qtf));
}

void SetContactPrompts(std::function<bool(QWidget*, const std::string&)> ask,
                       std::function<void(QWidget*, const std::string&)> tell) {
  // Both hooks are replaced on each call, so an empty argument resets its own prompt even when the
  // other is set.
  AskHook() = std::move(ask);
  TellHook() = std::move(tell);
}

}  // namespace contacts
