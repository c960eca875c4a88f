#pragma once

#include <functional>
#include <string>

class QWidget;

namespace jwtalk {
class Buddy;
}  // namespace jwtalk

namespace contacts {

// The questions of the contact commands, as QTF: the head, the buddy's display name in “ ”
// (or " these contacts" without a buddy), the tail; every piece translated.
[[nodiscard]] std::string DeleteChatLogQuestion(const jwtalk::Buddy* buddy);
[[nodiscard]] std::string BuildBuddyPrompt(const jwtalk::Buddy* buddy, bool blacklisted);
[[nodiscard]] std::string UnfriendQuestion(const jwtalk::Buddy* buddy);
[[nodiscard]] std::string BlacklistQuestion(const jwtalk::Buddy* buddy);
[[nodiscard]] std::string UnblacklistQuestion(const jwtalk::Buddy* buddy);

// The prompts of the contact lists: a yes/no question (true for yes) or a message, both QTF,
// owned by `owner`; both run a nested event loop. The default shows the control library's
// prompts; SetContactPrompts replaces them (empty functions restore the default). UI thread.
bool AskYesNo(QWidget* owner, const std::string& qtf);
void ShowMessage(QWidget* owner, const std::string& qtf);
void SetContactPrompts(std::function<bool(QWidget*, const std::string&)> ask,
                       std::function<void(QWidget*, const std::string&)> tell);

}  // namespace contacts
