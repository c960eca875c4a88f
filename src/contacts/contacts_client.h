#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jwbase {
class CachedHeadDownloader;
}  // namespace jwbase

namespace jwtalk {
class Buddy;
class DataManager;
class UserConfigManager;
}  // namespace jwtalk

namespace contacts {

class Organization;

// The talk pump's state while signed on.
inline constexpr int kPumpOnline = 1;
// The group type of the organization's own room.
inline constexpr int kOrganizationRoomType = 1;

// The talk-thread message ids of the contact commands' requests.
inline constexpr int kRosterSetMessage = 19;  // operations 1 (set groups) and 2 (remove)
inline constexpr int kRosterAskMessage = 21;  // operation 3 (ask for friendship)
inline constexpr int kBlacklistMessage = 26;  // the whole blacklist as a list of jids

// One roster change a contact command asks the talk thread for.
struct RosterRequest {
  enum Operation : int { kSetGroups = 1, kRemove = 2, kAskFriendship = 3 };

  std::string jid;
  std::string name;
  std::vector<std::string> groups;
  int operation = 0;

  friend bool operator==(const RosterRequest&, const RosterRequest&) = default;
};

// What the contact lists need of the application core. The Client implements it; the lists
// hold it for as long as they are attached (BuddyTree::SetClient .. BuddyTree::Detach).
class ContactsClient {
 public:
  virtual ~ContactsClient() = default;

  // The signed-in account's contact model; null while nobody is signed in.
  [[nodiscard]] virtual jwtalk::DataManager* GetDataManager() = 0;
  [[nodiscard]] virtual jwtalk::UserConfigManager& GetUserConfig() = 0;
  // The head pictures at one size; null when there are none to fetch (no sign-on).
  [[nodiscard]] virtual jwbase::CachedHeadDownloader* GetHeadDownloader(int size) = 0;

  // Opens an address in the user's browser (through the ticket redirect while online).
  virtual void OpenWebPage(const std::string& url) = 0;
  // The social network's web site, to which a user id is appended for a profile page.
  [[nodiscard]] virtual std::string GetWebSite() = 0;
  virtual void RequestVCard(jwtalk::Buddy& buddy) = 0;
  // Renames a group: a roster change for each member, or the model's rename when empty.
  virtual void SendRosterUpdate(const std::string& group, const std::string& new_name) = 0;
  // Posts `request` to the talk thread with `message_id` (kRosterSetMessage or
  // kRosterAskMessage).
  virtual void PostRoster(int message_id, const RosterRequest& request) = 0;
  // Posts the blacklist (kBlacklistMessage).
  virtual void PostBlacklist(const std::vector<std::string>& jids) = 0;

  // Opens, or brings forward, the chat with the buddy.
  virtual void OpenChatWith(const jwtalk::Buddy& buddy) = 0;
  // Opens the news feed of one user.
  virtual void ShowUserFeeds(int64_t uid, const std::string& name) = 0;

  // The information card's needs. The user directory's picture address for a uid (empty when
  // the record has none), or nothing when the directory has no record of the user. `uid` is a
  // jid node read as a number, as the head pictures look users up.
  [[nodiscard]] virtual std::optional<std::string> LookupUserPicture(int64_t /*uid*/) {
    return std::nullopt;
  }
  // The signed-in user's full jid; empty while nobody is signed in.
  [[nodiscard]] virtual std::string GetOwnJid() { return {}; }
  // An address of the social network wrapped in the ticket redirect that signs the user in.
  [[nodiscard]] virtual std::string MakeTicketRedirectUrl(const std::string& url) { return url; }

  // The organization directory's needs; the Client supplies them once it owns an Organization.
  // The directory, created at the first sign-on when "main.organization" is set; else null.
  [[nodiscard]] virtual Organization* GetOrganization() { return nullptr; }
  // The talk pump's state: kPumpOnline while signed on.
  [[nodiscard]] virtual int GetPumpState() { return 0; }
  // Enters a room through the chat session: no source conversation, nobody invited, not
  // forced new.
  virtual void StartGroupChat(const std::string& /*room_jid*/, const std::string& /*topic*/,
                              int /*group_type*/) {}
  // Opens the history window of one jid.
  virtual void ShowHistory(const std::string& /*jid*/) {}
  // Hands a checked "mailto:" address to the desktop's mail program.
  virtual void OpenMailto(const std::string& mailto_url);
};

}  // namespace contacts
