#pragma once

#include "chat/chat_client.h"
#include "chat/chat_data.h"
#include "chat/chat_format.h"
#include "chat/chat_views.h"
#include "chat/conversation.h"
#include "chat/face_handle.h"
#include "chat/send_rate_ring.h"
#include "net/sigslot.h"
#include "net/status.h"
#include "storage/message.h"
#include "talk/file_share_handle.h"
#include "talk/file_share_tasks.h"
#include "talk/muc_records.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace jwtalk {

class Buddy;
class TalkPump;

// What starts a group chat.
struct GroupChatParams {
  Conversation* source = nullptr;
  std::string room;  // empty: a new room
  std::set<std::string> invitees;
  std::string topic;
  int type = kStartedRoom;
  bool always_new = false;
};

// A room the user is joining to create it or to invite people.
struct PendingRoom {
  net::Jid jid;  // the room with the user's nick
  std::set<std::string> invitees;
  std::string topic;
  Conversation* conversation = nullptr;
  int type = kStartedRoom;
};

// The one controller of the signed-on account's conversations, one-to-one and group: routes
// the talk pump's messages, group-chat events and file offers to conversations and their
// windows, applies stranger blocking, keeps the history, notifies, counts and plays sounds,
// limits the rate of sends and posts the user's requests to the talk thread. Made at sign-on,
// destroyed at log-out. UI thread only.
class ChatSession : public sigslot::has_slots<> {
 public:
  ChatSession(ChatClient& client, ChatViews& views, SendRateRing::Clock clock = {});
  ~ChatSession() override;
  ChatSession(const ChatSession&) = delete;
  ChatSession& operator=(const ChatSession&) = delete;

  // --- Slots of the talk pump ---
  void OnMessage(const Message& message);
  void OnMucUserPresence(const MucUserPresence& presence);
  void OnMucInvite(const MucInviteRequest& invite);
  // Messages of the user's that a lost session never saw acknowledged: each window shows the
  // failed-send line, and the history does not keep them as sent.
  void OnUndelivered(const std::vector<Message>& messages);
  void OnFileShareOffer(const FileShareOffer& offer);
  void OnFileShareState(FileShareHandle session, FileShareState state);
  void OnFileShareProgress(FileShareHandle session, uint64_t bytes);
  void OnFileShareNextFile(FileShareHandle session, const std::string& name, uint64_t size);
  void OnFileShareRename(FileShareHandle session, const std::string& name);

  // --- Conversations ---
  Conversation* OpenChatWith(const Buddy& buddy);
  // Null while not connected. Opens (or finds) the conversation of the first jid, gives it a
  // window and brings that to the front.
  Conversation* OpenConversation(int kind, const std::vector<net::Jid>& jids);
  Conversation* CreateConversation(int kind, const net::Jid& jid);
  [[nodiscard]] Conversation* FindConversation(const net::Jid& jid) const;
  ChatWindowView* GetWindow(const Buddy& buddy, bool create);
  // A conversation's window is made and attached: the messages queued while it had none are
  // replayed into it.
  ChatWindowView* EnsureWindow(Conversation& conversation);
  void CloseConversation(Conversation& conversation);
  [[nodiscard]] bool NoWindowOpen() const;

  // --- Messages ---
  // False when refused: too fast, or not online. A refused send changes nothing.
  bool SendMessage(Conversation& conversation, Message message);
  void ReplayMessage(const Message& message);
  // The user's requests that the windows make through the session: a room's member lists
  // (17), an affiliation change (31) and leaving a room (32).
  void QueryRoomMembers(const std::string& room_bare_jid);
  void SetMemberAffiliation(const std::string& room, const std::string& member, int value);
  void ExitRoom(const std::string& room_bare_jid);

  void SetConnected(bool up);
  [[nodiscard]] bool IsConnected() const { return connected_; }
  void ShowHistory(const std::string& jid_text);

  // --- Files ---
  void SendFiles(const net::Jid& peer, Conversation* conversation,
                 const std::vector<std::string>& paths, const std::string& key);
  void OnClipImageRequest(const RequestFile& request);
  // Clip pictures asked of `peer` for the conversation; only that peer may send them unasked.
  void RegisterClipRequest(const std::vector<std::string>& names, const net::Jid& peer,
                           Conversation* conversation);
  [[nodiscard]] ChatWindowView* FindTransferWindow(FileShareHandle session) const;
  [[nodiscard]] bool IsTracked(FileShareHandle session) const;

  // --- Group chat ---
  void StartGroupChat(const GroupChatParams& params);
  void JoinRoom(const std::string& room_with_nick);
  void SendPresenceToRooms(net::Status status);
  void SendInvitations(const PendingRoom& room);
  void MarkRoomMembers(const std::string& room, const std::vector<std::string>& members);
  void RetryJoin(const std::string& refused);
  void AddPendingRoom(const std::string& room, std::unique_ptr<PendingRoom> pending);
  // Conflicting nicks are retried this often per room before giving up.
  static constexpr int kMaxNickRetries = 10;

  // --- Accessors ---
  [[nodiscard]] ChatData& GetChatData() { return renderer_; }
  [[nodiscard]] FaceHandle& GetFaceManager() { return faces_; }
  [[nodiscard]] Buddy* GetSelfBuddy() const;
  [[nodiscard]] std::string DisplayName(const net::Jid& jid) const;
  [[nodiscard]] ChatClient& client() { return client_; }

  const ChatFormat& GetFontFormat() { return Format(font_, kFontFormat); }
  // The user changed the chat font: the next GetFontFormat reads it again.
  void ReloadFontFormat() { font_.loaded = false; }
  const ChatFormat& GetSelfNameFormat() { return Format(self_name_, kSelfNameFormat); }
  const ChatFormat& GetTimeFormat() { return Format(time_, kTimeFormat); }
  const ChatFormat& GetOtherNameFormat() { return Format(other_name_, kOtherNameFormat); }
  const ChatFormat& GetDefaultFormat() { return Format(default_, kDefaultFormat); }
  const ChatFormat& GetLinkFormat() { return Format(link_, kLinkFormat); }
  const ChatFormat& GetErrFormat() { return Format(err_, kErrFormat); }
  const ChatFormat& GetInfoFormat() { return Format(info_, kInfoFormat); }
  const ChatFormat& GetSeparatorLineFormat() { return Format(separator_, kSeparatorLineFormat); }
  const ChatFormat& GetAwakeFormat() { return Format(awake_, kAwakeFormat); }

 private:
  struct TransferRecord {
    net::Jid peer;
    bool clip = false;
    std::string file;
    bool is_sender = false;
    Conversation* conversation = nullptr;
  };

  const ChatFormat& Format(ChatFormat& format, const ChatFormatDefaults& defaults);
  // Steps shared by OnMessage and ReplayMessage: the conversation of the message, made when
  // missing; null when the message goes no further.
  Conversation* RouteMessage(const Message& message, bool live, bool& notify);
  // The subject step; true when the message was a subject.
  bool ApplySubject(Conversation& conversation, const Message& message);
  // True when the message was written to the history.
  bool SaveIncoming(Conversation& conversation, const Message& message, bool count_room);
  void PlayMessageSound(bool respect_quiet);
  void QueueAndNotify(Conversation& conversation, const Message& message);
  void Post(uint32_t id, std::unique_ptr<net::MessageData> data);
  [[nodiscard]] bool UserBool(const std::string& key);
  [[nodiscard]] std::string SelfUid() const;
  [[nodiscard]] net::Jid SelfJid() const;
  [[nodiscard]] std::string SelfDisplayName() const;
  void DisableGroup(Conversation& conversation, const std::string& notice);
  void OnMemberGone(const MucUserPresence& presence, const std::string& member);
  void OnMemberAvailable(const MucUserPresence& presence, const std::string& member);
  void ForgetHistoryWindow(const std::string& jid_text);
  [[nodiscard]] const TransferRecord* FindTransfer(FileShareHandle session) const;
  [[nodiscard]] bool IsClipOffer(const FileShareOffer& offer, Conversation*& requester) const;

  ChatClient& client_;
  ChatViews& views_;
  std::map<std::string, std::unique_ptr<Conversation>> conversations_;
  std::map<std::string, std::unique_ptr<HistoryWindowView>> history_windows_;
  ChatData renderer_;
  FaceHandle faces_;
  ChatFormat time_, self_name_, other_name_, font_, default_, link_, err_, info_, separator_,
      awake_;
  SendRateRing ring_;
  bool connected_ = true;
  // Clip pictures asked of peers: the names of one request, and who asked.
  struct ClipRequest {
    std::set<std::string> names;
    net::Jid peer;
    Conversation* conversation = nullptr;
  };
  std::vector<ClipRequest> clip_requests_;
  std::map<FileShareHandle, TransferRecord> transfers_;
  std::map<std::string, std::unique_ptr<PendingRoom>> pending_rooms_;
  std::map<std::string, std::string> joins_;  // room bare jid → nick being tried
  std::map<std::string, int> nick_retries_;   // room bare jid → conflicts so far
};

// Connects the talk pump's signals of messages, group chat and the five transfer signals to
// the session's slots, once. The Client routes the peers' clip requests itself.
void ConnectToPump(TalkPump& pump, ChatSession& session);

}  // namespace jwtalk
