/*
 * Runs the user's chats between the talk thread and the windows. Events from the pump are matched
 * to a conversation, kept in a map by bare jid, and are then shown in its window or, without one,
 * queued with a notification. EnsureWindow creates a window and replays the queue; live and
 * replayed messages both pass through RouteMessage, so one set of rules decides what is dropped.
 * Requests go the other way as payloads posted to the talk thread, with sends held to the rate
 * ring. The map owns the conversations and, through them, their windows.
 */
#include "chat/chat_session.h"

#include "appdata/translation_catalogue.h"
#include "chat/chat_jids.h"
#include "chat/chat_payloads.h"
#include "config/config_impl.h"
#include "config/stat_config.h"
#include "config/user_config_manager.h"
#include "net/logging.h"
#include "skin/font_faces.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"
#include "talk/talk_pump.h"

#include <utility>

namespace jwtalk {

ChatSession::ChatSession(ChatClient& client, ChatViews& views, SendRateRing::Clock clock)
    : client_(client), views_(views), ring_(std::move(clock)) {
  ring_.Record();
  renderer_.SetRenderer(this, &client_, &faces_);
  renderer_.SetFaceOwner(GetSelfBuddy());
  faces_.SetOwner(GetSelfBuddy());
  // The current format starts as a copy of the default, so the default has to be set first.
  renderer_.default_format = GetDefaultFormat();
  renderer_.format = renderer_.default_format;
}

ChatSession::~ChatSession() {
  for (auto& [key, conversation] : conversations_) {
    if (conversation->window) {
      // OnClosing runs while the conversation and the session are still whole; after the reset the
      // window could no longer reach them.
      conversation->window->OnClosing();
      conversation->window.reset();
    }
  }
  conversations_.clear();
  // The loop walks transfers_ itself, so CancelFileShare must not erase entries from it during the
  // call.
  for (const auto& [session, record] : transfers_) {
    client_.CancelFileShare(session);
  }
}

// The constructor connects nothing, so a new session hears the pump once this has run.
void ConnectToPump(TalkPump& pump, ChatSession& session) {
  pump.SignalMessage.connect(&session, &ChatSession::OnMessage);
  pump.SignalMucUserPresence.connect(&session, &ChatSession::OnMucUserPresence);
  pump.SignalMucInvite.connect(&session, &ChatSession::OnMucInvite);
  pump.SignalUndelivered.connect(&session, &ChatSession::OnUndelivered);
  pump.SignalFileShareOffer.connect(&session, &ChatSession::OnFileShareOffer);
  pump.SignalFileShareState.connect(&session, &ChatSession::OnFileShareState);
  pump.SignalFileShareRename.connect(&session, &ChatSession::OnFileShareRename);
  pump.SignalFileShareProgress.connect(&session, &ChatSession::OnFileShareProgress);
  pump.SignalFileShareNextFile.connect(&session, &ChatSession::OnFileShareNextFile);
}

// Loads the configuration into the caller's object at each call and answers that same object, so a
// reference kept from an earlier call shows the new values too.
const ChatFormat& ChatSession::Format(ChatFormat& format, const ChatFormatDefaults& defaults) {
  LoadFormat(client_.GetUserConfig(), format, defaults);
  return format;
}

bool ChatSession::UserBool(const std::string& key) { return client_.GetUserConfig().GetBool(key); }

void ChatSession::Post(uint32_t id, std::unique_ptr<net::MessageData> data) {
  client_.PostToTalkThread(id, std::move(data));
}

Buddy* ChatSession::GetSelfBuddy() const { return client_.GetDataManager().GetSelf(); }

// Gives an empty jid as long as there is no own buddy; callers have to allow for that.
net::Jid ChatSession::SelfJid() const {
  const Buddy* self = GetSelfBuddy();
  return self != nullptr ? self->jid.BareJid() : net::Jid();
}

std::string ChatSession::SelfUid() const { return SelfJid().node(); }

std::string ChatSession::SelfDisplayName() const {
  const Buddy* self = GetSelfBuddy();
  return self != nullptr ? self->GetDisplayName() : std::string();
}

// Looks up the bare jid, so the resource plays no part; a jid without a buddy is shown by its
// node.
std::string ChatSession::DisplayName(const net::Jid& jid) const {
  const Buddy* buddy = client_.GetDataManager().GetBuddy(jid.BareJid().Str());
  return buddy != nullptr ? buddy->GetDisplayName() : jid.node();
}

// --- Conversations ---

Conversation* ChatSession::CreateConversation(int kind, const net::Jid& jid) {
  // The user's own jid gets no conversation, whatever its resource.
  if (!jid.IsValid() || jid.BareEquals(SelfJid())) {
    return nullptr;
  }
  // The index operator adds an empty slot for a new key, and it is filled at once because loops
  // over the map use each conversation without a null test. An existing conversation comes back
  // unchanged, even when `kind` differs.
  auto& slot = conversations_[jid.BareJid().Str()];
  if (!slot) {
    slot = std::make_unique<Conversation>(kind, jid);
  }
  return slot.get();
}

Conversation* ChatSession::FindConversation(const net::Jid& jid) const {
  const auto found = conversations_.find(jid.BareJid().Str());
  return found == conversations_.end() ? nullptr : found->second.get();
}

// Answers the open window or makes one; null when the views give none, and then the queue and the
// unread flag stay as they are.
ChatWindowView* ChatSession::EnsureWindow(Conversation& conversation) {
  if (conversation.window) {
    return conversation.window.get();
  }
  // The window is stored in the conversation before the replay, since ReplayMessage drops a
  // message whose conversation has no window.
  conversation.window = views_.CreateChatWindow(conversation);
  if (!conversation.window) {
    return nullptr;
  }
  // The window takes over what arrived while it was closed.
  std::vector<Message> queued;
  const std::string node = conversation.jid.node();
  if (client_.TakePendingMessages(node, queued)) {
    for (const Message& message : queued) {
      ReplayMessage(message);
    }
    // The window took them; a queue left behind would stay waiting and be flushed again at
    // log-out.
    client_.DropPendingMessages(node);
  }
  DataManager& data = client_.GetDataManager();
  // Undoes the unread flag that QueueAndNotify sets. The change is made on a copy and handed to
  // UpdateBuddy, so the data manager learns of it.
  if (Buddy* buddy = data.FindBuddy(conversation.jid); buddy != nullptr && buddy->flag) {
    Buddy cleared = *buddy;
    cleared.flag = false;
    data.UpdateBuddy(cleared);
  }
  return conversation.window.get();
}

// Uses the first jid of the list. Offline it answers null even for a conversation that exists;
// online the conversation is returned even if no window could be made.
Conversation* ChatSession::OpenConversation(int kind, const std::vector<net::Jid>& jids) {
  if (!connected_ || jids.empty()) {
    return nullptr;
  }
  const net::Jid bare = jids.front().BareJid();
  Conversation* conversation = FindConversation(bare);
  if (conversation == nullptr) {
    conversation = CreateConversation(kind, bare);
  }
  if (conversation == nullptr) {
    return nullptr;
  }
  if (ChatWindowView* window = EnsureWindow(*conversation)) {
    window->Activate(true);
  }
  return conversation;
}

Conversation* ChatSession::OpenChatWith(const Buddy& buddy) {
  client_.GetDataManager().GetOrCreateBuddy(buddy.jid);
  return OpenConversation(Conversation::kOneToOne, {buddy.jid.BareJid()});
}

// Unlike OpenConversation this neither asks for a connection nor activates the window. Without
// `create` it changes nothing and answers null when no window is open.
ChatWindowView* ChatSession::GetWindow(const Buddy& buddy, bool create) {
  Conversation* conversation = FindConversation(buddy.jid);
  if (conversation == nullptr && create) {
    conversation = CreateConversation(Conversation::kOneToOne, buddy.jid.BareJid());
  }
  if (conversation == nullptr) {
    return nullptr;
  }
  return create ? EnsureWindow(*conversation) : conversation->window.get();
}

// The conversation itself stays in the map, so a later message finds it with its state. A started
// room loses its member list here; other rooms keep theirs.
void ChatSession::CloseConversation(Conversation& conversation) {
  if (conversation.window) {
    conversation.window->OnClosing();
    conversation.window.reset();
  }
  if (conversation.IsGroup() && conversation.group_type == kStartedRoom) {
    conversation.ClearMembers();
  }
}

bool ChatSession::NoWindowOpen() const {
  for (const auto& [key, conversation] : conversations_) {
    if (conversation->window) {
      return false;
    }
  }
  return true;
}

// --- Incoming messages ---

bool ChatSession::ApplySubject(Conversation& conversation, const Message& message) {
  // True means that the message is used up as a topic: both callers stop there, so it is neither
  // shown as a message nor saved. Without a window the answer is false and the caller goes on.
  if (!conversation.window || message.subject.empty()) {
    return false;
  }
  if (conversation.window->SetTopic(message.subject)) {
    const std::string member = conversation.MemberJidForNick(message.from.resource());
    if (!member.empty()) {
      conversation.window->ShowInfoLine(DisplayName(net::Jid(member)) +
                                        appdata::Translate(" Session theme:") + message.subject);
    }
  }
  return true;
}

bool ChatSession::SaveIncoming(Conversation& conversation, const Message& message,
                               bool count_room) {
  // The answer tells whether the message went into the history; QueueAndNotify keeps it in
  // `stored` so that the replay does not write it twice.
  if (message.body.empty() || UserBool("chat.no-save-history")) {
    return false;
  }
  DataManager& data = client_.GetDataManager();
  if (message.type == Message::kChat) {
    data.AddHistory(message);
    return true;
  }
  // A group message is kept under its member: the real jid the room gave for the nick, else
  // the uid of the nick.
  Message stored = message;
  const std::string nick = message.from.resource();
  const std::string member = conversation.MemberJidForNick(nick);
  if (!member.empty()) {
    stored.from = net::Jid(member).BareJid();
  } else if (const auto parts = ParseNick(nick); parts && !parts->uid.empty()) {
    // When the nick gives no uid either, the message keeps the room's jid as its sender.
    stored.from = net::Jid(MakeChatJid(parts->uid));
  }
  data.AddHistory(stored);
  const std::string room = message.from.node();
  // Counts unseen messages per room in the application's configuration, a stored 4 becoming 5.
  // Queued and replayed messages pass false for `count_room`; from OnMessage a room without a
  // window gets here just when it is a counted room, since the others were queued before.
  if (count_room && !conversation.window && jwbase::AppConfig().GetBool("muc.ismsgnumb-" + room)) {
    int64_t unseen = 0;
    (void)jwbase::AppConfig().GetInt64("muc.msgnumb-" + room, unseen);
    jwbase::AppConfig().SetValue("muc.msgnumb-" + room, unseen + 1);
  }
  return true;
}

// With quiet mode and sound both on, the call from OnMessage plays nothing and the one from
// QueueAndNotify plays. With "sound.enable" off both are silent.
void ChatSession::PlayMessageSound(bool respect_quiet) {
  UserConfigManager& config = client_.GetUserConfig();
  if ((respect_quiet && config.GetBool("quiet.enable")) || !config.GetBool("sound.enable")) {
    return;
  }
  client_.PlaySound(config.GetString("sound.message"));
}

void ChatSession::QueueAndNotify(Conversation& conversation, const Message& message) {
  const std::string node = message.from.node();
  // A waiting message is in the history from its arrival, so that a crash loses none; the
  // window's replay and the log-out's flush do not write it again. The room's echo of the
  // user's own message is not kept.
  Message queued = message;
  const bool echo =
      message.type != Message::kChat && message.from.resource() == conversation.jid.resource();
  // The replay does not save the echo either, because RouteMessage drops it once the window
  // exists.
  queued.stored = !echo && SaveIncoming(conversation, message, false);
  client_.QueuePendingMessage(node, queued);
  // RaiseChatNotify is the fallback for a false answer, so a message is not handed to both.
  if (!client_.AddToChatNotify(node, message)) {
    client_.RaiseChatNotify(node, message.from, message);
  }
  DataManager& data = client_.GetDataManager();
  if (const Buddy* buddy = data.FindBuddy(message.from)) {
    Buddy unread = *buddy;
    unread.flag = true;
    data.UpdateBuddy(unread);
  }
  // Quiet mode is the notification's business: it keeps the pop-up away, not the sound.
  PlayMessageSound(false);
}

// Finds the conversation that a message belongs to, or null when the message is to be dropped.
// `live` is false for a replay, which neither saves blocked messages nor creates conversations.
// `notify` comes back false for a counted room, whose messages are saved and counted without being
// queued.
Conversation* ChatSession::RouteMessage(const Message& message, bool live, bool& notify) {
  const bool one_to_one = message.type == Message::kChat;
  DataManager& data = client_.GetDataManager();
  Conversation* conversation = FindConversation(message.from);
  notify = true;
  if (one_to_one && !message.body.empty() && data.IsStrangerJid(message.from) &&
      UserBool("chat.block-stranger")) {
    // The history setting and the one for blocked messages must both agree before a blocked
    // message is kept.
    if (live && !UserBool("chat.no-save-history") && UserBool("chat.save-block-message")) {
      data.AddHistory(message);
    }
    return nullptr;
  }
  if (!one_to_one) {
    // Only rooms the user is in may write group messages; what a room wrote while the user was
    // in it is replayed also after the user left it.
    if (conversation == nullptr || !conversation->IsGroup() || (live && conversation->disabled)) {
      return nullptr;
    }
    if (conversation->group_type == kOrganizationRoom) {
      return nullptr;
    }
    if (live && conversation->group_type == kCountedRoom) {
      notify = false;
    }
  }
  const bool has_window = conversation != nullptr && conversation->window;
  // A typing notice has neither body nor subject, so it stops here when no window is open and
  // creates no conversation.
  if (!has_window && (!live || (message.body.empty() && message.subject.empty()))) {
    return nullptr;
  }
  if (conversation == nullptr) {
    // Just one-to-one messages get this far without a conversation; a group message without one
    // was dropped above.
    conversation = CreateConversation(message.type, message.from);
    if (conversation == nullptr) {
      return nullptr;
    }
  }
  if (one_to_one) {
    Buddy* buddy = data.GetOrCreateBuddy(message.from);
    if (buddy->active_time != 0) {
      data.AddRecentContact(buddy);
    }
    // The conversation follows the resource that wrote last. The map is keyed by the bare jid, so
    // the change does not disturb the lookup.
    if (conversation->jid != message.from) {
      conversation->jid = message.from;
    }
  } else if (message.from.resource() == conversation->jid.resource() &&
             (conversation->window || !notify)) {
    // Without a window and with `notify` still true the echo passes on, and QueueAndNotify queues
    // it unsaved.
    return nullptr;  // the room echoes the user's own message
  }
  return conversation;
}

void ChatSession::OnMessage(const Message& message) {
  const bool one_to_one = message.type == Message::kChat;
  if (!one_to_one) {
    net::LogLine(net::LogSeverity::kVerbose) << "groupchat message : " << message.body;
  }
  bool notify = true;
  Conversation* conversation = RouteMessage(message, true, notify);
  if (conversation == nullptr) {
    return;
  }
  // This comes before the subject is looked at, so a topic that arrives without a window waits in
  // the queue and is applied by the replay. The queue is keyed by node, hence nothing is queued
  // for an empty one.
  if (!conversation->window && notify) {
    if (!message.from.node().empty()) {
      QueueAndNotify(*conversation, message);
    }
    return;
  }
  if (ApplySubject(*conversation, message)) {
    return;
  }
  // A counted room gets here without a window; its message skips the display but is still saved
  // below.
  if (conversation->window) {
    if (!message.body.empty()) {
      conversation->window->Activate(false);
    }
    conversation->window->ShowMessage(message);
  }
  SaveIncoming(*conversation, message, true);
  // Queued messages returned earlier and are counted when they are replayed, so each is counted
  // once.
  jwbase::StatConfig().Add(one_to_one ? "100110" : "100111", 1);
  if (!message.body.empty()) {
    PlayMessageSound(true);
  }
}

// Treats a queued message as OnMessage would with an open window, but without sound, notification
// or room count, all of which belong to the arrival.
void ChatSession::ReplayMessage(const Message& message) {
  bool notify = true;
  Conversation* conversation = RouteMessage(message, false, notify);
  if (conversation == nullptr || !conversation->window) {
    return;
  }
  if (ApplySubject(*conversation, message)) {
    return;
  }
  if (!message.body.empty()) {
    conversation->window->Activate(false);
  }
  conversation->window->ShowMessage(message);
  // An unstored message is offered again, and SaveIncoming reads the history setting anew.
  if (!message.stored) {
    SaveIncoming(*conversation, message, false);
  }
  jwbase::StatConfig().Add(message.type == Message::kChat ? "100110" : "100111", 1);
}

// --- Sending ---

void ChatSession::OnUndelivered(const std::vector<Message>& messages) {
  DataManager& data = client_.GetDataManager();
  for (const Message& message : messages) {
    Conversation* conversation = FindConversation(message.to);
    // A one-to-one conversation is made again when it is gone; a group message without its
    // conversation is passed over.
    if (conversation == nullptr && message.type == Message::kChat) {
      conversation = CreateConversation(Message::kChat, message.to);
    }
    if (conversation == nullptr) {
      continue;
    }
    if (ChatWindowView* window = EnsureWindow(*conversation)) {
      window->ShowUndelivered(message.body);
    }
    // SendMessage writes to the history as soon as it has posted, so a message that did not get
    // through is taken out again here, under the user's own jid as sender.
    Message sent = message;
    sent.from = SelfJid();
    data.RemoveSentMessage(sent);
  }
}

bool ChatSession::SendMessage(Conversation& conversation, Message message) {
  // Typing notices neither count against the limit nor are held back by it.
  const bool counted = message.state == 0 || message.state > 5;
  // States 1 to 5 bypass the ring; a state of 0 or 6 is held to it.
  if (counted && !ring_.MaySend()) {
    return false;
  }
  // `message` is the method's own copy, so the format filled in here reaches the talk thread and
  // the history but not the caller's object.
  if (message.state == 0) {
    const ChatFormat& font = GetFontFormat();
    message.face =
        font.face_name.empty() ? skin::FaceFamily(font.face).toStdString() : font.face_name;
    message.ink = static_cast<int32_t>(font.ink);
    message.height = PixelsToPoints(font.height);
    message.bold = font.bold;
    message.italic = font.italic;
    message.has_format = true;
  }
  // Leaving here comes before the ring records anything, so an attempt while offline does not use
  // up the limit.
  if (client_.GetPumpState() != PUMP_ONLINE) {
    return false;
  }
  Post(MSG_MESSAGE, NewMessageData(message));
  if (counted) {
    ring_.Record();
  }
  // Notices without a body leave no trace in the history or the recent contacts.
  if (!message.body.empty()) {
    DataManager& data = client_.GetDataManager();
    if (!UserBool("chat.no-save-history")) {
      data.AddHistory(message);
    }
    if (Buddy* buddy = data.FindBuddy(conversation.jid)) {
      data.AddRecentContact(buddy);
    }
  }
  return true;
}

// Like the two methods below, this posts a request and returns at once; nothing here reports the
// outcome.
void ChatSession::QueryRoomMembers(const std::string& room_bare_jid) {
  Post(MSG_ROOM_ROSTER, NewStringMessageData(room_bare_jid));
}

void ChatSession::SetMemberAffiliation(const std::string& room, const std::string& member,
                                       int value) {
  Post(MSG_MUC_SET_AFFILIATION, NewTypedData(MucManagerInfo{room, member, value}));
}

void ChatSession::ExitRoom(const std::string& room_bare_jid) {
  Post(MSG_MUC_EXIT, NewStringMessageData(room_bare_jid));
  // The user is out from now on: an invitation back re-joins, a show change stays away.
  if (Conversation* conversation = FindConversation(net::Jid(room_bare_jid))) {
    // The flag makes RouteMessage drop live messages of the room. It also makes DisableGroup
    // return at once, so a connection lost later shows no notice of an unexpected exit in a room
    // the user left on purpose.
    conversation->disabled = true;
    conversation->ClearMembers();
  }
}

// --- Connection and history ---

void ChatSession::SetConnected(bool up) {
  // A repeated report of the same state ends here, so notices and cancellations happen once per
  // change.
  if (up == connected_) {
    return;
  }
  connected_ = up;
  const std::string lost = appdata::Translate("You quit group chat unexpectedly");
  for (auto& [key, conversation] : conversations_) {
    if (!conversation->IsGroup()) {
      // Equal values mean that the flag is out of step: coming up with `disabled` true, or going
      // down with it false. Otherwise there is nothing to tell the window.
      if (conversation->disabled == up) {
        conversation->disabled = !up;
        if (conversation->window) {
          conversation->window->SetAvailable(up, std::string());
        }
        if (conversation->disabled) {
          conversation->ClearMembers();
        }
      }
    } else if (!up) {
      // Groups are handled on the way down alone; coming up leaves them disabled here, as being
      // online does not yet mean being in the room.
      DisableGroup(*conversation, lost);
    }
  }
  if (!up) {
    for (const auto& [session, record] : transfers_) {
      client_.CancelFileShare(session);
    }
  }
}

void ChatSession::DisableGroup(Conversation& conversation, const std::string& notice) {
  // A room that is already disabled shows no second notice.
  if (conversation.disabled) {
    return;
  }
  conversation.disabled = true;
  if (conversation.window) {
    conversation.window->SetAvailable(false, notice);
  }
  conversation.ClearMembers();
}

void ChatSession::ShowHistory(const std::string& jid_text) {
  // There is one history window per jid text; asking again raises it without loading the messages
  // anew.
  const auto open = history_windows_.find(jid_text);
  if (open != history_windows_.end()) {
    open->second->Raise();
    return;
  }
  std::vector<Message> messages;
  client_.GetDataManager().LoadHistory(jid_text, messages, Message::kChat, 0, 0);
  if (messages.empty()) {
    views_.ShowPromptOK(appdata::Translate("Chat logs not found!"));
    return;
  }
  // The callback outlives this call, so it takes its own copy of the jid text. It captures `this`
  // as well and must not run after the session is gone.
  auto window = views_.CreateHistoryWindow(jid_text, messages,
                                           [this, jid_text] { ForgetHistoryWindow(jid_text); });
  if (!window) {
    return;
  }
  QRect rect(0, 0, 300, 500);
  // The rectangle is centred on the top window and set before Show, so the window appears in its
  // place.
  rect.moveCenter(client_.GetTopWindowRect().center());
  window->SetRect(rect);
  window->Show();
  history_windows_[jid_text] = std::move(window);
}

void ChatSession::ForgetHistoryWindow(const std::string& jid_text) {
  // Erasing the entry gives up the session's hold on the window, and the next ShowHistory for this
  // jid loads and creates a new one.
  history_windows_.erase(jid_text);
}

}  // namespace jwtalk
